#pragma once

#include <QDate>
#include <QObject>
#include <QPointer>

class QWidget;

namespace tarnwick {

class ErrorDatePicker;
class PaymentViewModel;

/// The execution date of a payment: a date picker bound to the payment's date, with a warning
/// for a date the payment's bank may not take as it is (a weekend, a bank holiday, too far
/// ahead). The warning never blocks saving.
class ExecutionDateFieldController final : public QObject {
    Q_OBJECT

public:
    /// Makes the picker as a child of \a parent.
    explicit ExecutionDateFieldController(QWidget *parent);

    ErrorDatePicker *picker() const { return m_picker; }

    /// Shows the execution date of \a model and writes the user's choice to it; none unbinds.
    void setViewModel(PaymentViewModel *model);
    /// Puts the warning the shown date deserves on the picker, or takes it away; a template,
    /// which has no date, gets none.
    void checkDate();

private:
    void showDate();
    void dateEdited(QDate date);

    ErrorDatePicker *m_picker = nullptr;
    QPointer<PaymentViewModel> m_model;
    /// Parent of the subscriptions to the model, replaced with it.
    QObject *m_modelScope = nullptr;
    bool m_showingDate = false;
};

} // namespace tarnwick
