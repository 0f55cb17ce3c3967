#pragma once

#include <QDate>
#include <QObject>
#include <QPointer>

#include <optional>

class QToolButton;
class QWidget;

namespace tarnwick {

class ErrorTextField;
class PaymentViewModel;

/// The invoice date of a payment: a text field in one fixed format, a calendar button beside
/// it, and undoable changes. A text that is no date stays in the field with an error hint, and
/// the payment keeps its date.
class InvoiceDateFieldController final : public QObject {
    Q_OBJECT

public:
    /// Makes the field and its button as children of \a parent.
    explicit InvoiceDateFieldController(QWidget *parent);

    /// The format the field shows and reads.
    static QString invoiceDateFormat();

    ErrorTextField *field() const { return m_field; }
    QToolButton *calendarButton() const { return m_calendarButton; }

    /// Shows the invoice date of \a model and writes the user's changes to it; none unbinds.
    void setViewModel(PaymentViewModel *model);
    /// Makes \a date the model's invoice date; undoable. \a updateField shows it in the field.
    void changeInvoiceDate(std::optional<QDate> date, bool updateField);
    /// The calendar's choice: reaches the model as a typed date does.
    void chooseInvoiceDate(QDate date);

private:
    void showInvoiceDate();
    void didEndEditing();
    void showCalendar();

    ErrorTextField *m_field = nullptr;
    QToolButton *m_calendarButton = nullptr;
    QPointer<PaymentViewModel> m_model;
    /// Parent of the subscriptions to the model, replaced with it.
    QObject *m_modelScope = nullptr;
};

} // namespace tarnwick
