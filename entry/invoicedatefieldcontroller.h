#pragma once

#include <QDate>
#include <QObject>
#include <QPointer>

#include <optional>

class QToolButton;
class QWidget;

namespace tarnwick {

class ErrorTextField;
class FieldBinding;
class PaymentViewModel;

/// The invoice date of a payment: a text field in one fixed format, a calendar button beside
/// it, and undoable changes. A text that is no date stays in the field with the reason as its
/// error hint, the payment keeps its date, and the window does not save until it is mended.
class InvoiceDateFieldController final : public QObject {
    Q_OBJECT

public:
    /// Makes the field and its button as children of \a parent.
    explicit InvoiceDateFieldController(QWidget *parent);

    /// The format the field shows.
    static QString invoiceDateFormat();
    /// The date of a typed text, as the execution date's field takes one typed: day, month and
    /// year apart ("1.12.2026", "01.12.26", "1/12/2026") or the digits alone ("01122026",
    /// "011226"); two-digit years are of this century. None for anything else or no such day.
    static std::optional<QDate> dateFromText(const QString &text);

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
    void showCalendar();

    ErrorTextField *m_field = nullptr;
    /// Writes what the field reads to the model, and keeps a text that is no date with its
    /// reason; made for each model.
    QPointer<FieldBinding> m_binding;
    QToolButton *m_calendarButton = nullptr;
    QPointer<PaymentViewModel> m_model;
    /// Parent of the subscriptions to the model, replaced with it.
    QObject *m_modelScope = nullptr;
};

} // namespace tarnwick
