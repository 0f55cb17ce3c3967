#pragma once

#include "mainpagealertfactory.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace tarnwick {

namespace platform {
class ObjectContext;
}

class ChooseDateViewController;
class Payment;

/// Gives payments of the main window the execution date the user chooses in a sheet, as one
/// undoable step; payments in payment orders only after the user agrees, and their orders are
/// then made anew.
class ChangeDateStep final : public QObject {
    Q_OBJECT

public:
    /// \a window shows the sheets, the alert through \a presentAlert.
    ChangeDateStep(QWidget *window, MainPageAlertFactory::Presenter presentAlert);

    /// The document of the payments.
    void setContext(platform::ObjectContext *context) { m_context = context; }
    /// What runs once new dates are in (the list sorts by date).
    void setDatesChanged(std::function<void()> changed) { m_datesChanged = std::move(changed); }

    /// Gives the active ones of \a payments the date the user chooses in a sheet; asks first
    /// when some lie in payment orders, which then are regrouped in one undo step.
    void changeDate(const QList<Payment *> &payments);
    /// The date sheet while it is open.
    ChooseDateViewController *sheet() const { return m_sheet; }

private:
    /// Shows the date sheet for \a payments; \a completion gets the date.
    void showSheet(const QList<Payment *> &payments, bool allowDateInPast,
                   std::function<void(const QDateTime &)> completion);
    void setDate(const QList<Payment *> &payments, const QDateTime &date);
    /// Dates \a payments that lie in orders and makes their orders anew, as one undo step.
    void setDateInOrders(const QList<Payment *> &payments, const QDateTime &date);

    QWidget *m_window = nullptr;
    MainPageAlertFactory::Presenter m_presentAlert;
    QPointer<platform::ObjectContext> m_context;
    std::function<void()> m_datesChanged;
    QPointer<ChooseDateViewController> m_sheet;
};

} // namespace tarnwick
