#include "invoicedatefieldcontroller.h"

#include <resources/localizedstrings.h>
#include <rules/paymentviewmodel.h>
#include <ui/datepickerpopover.h>
#include <ui/errortextfield.h>

#include <QToolButton>

using namespace Qt::StringLiterals;

namespace tarnwick {

InvoiceDateFieldController::InvoiceDateFieldController(QWidget *parent)
    : QObject(parent)
    , m_field(new ErrorTextField(parent))
    , m_calendarButton(new QToolButton(parent))
    , m_modelScope(new QObject(this))
{
    // The form the date is typed in, in the user's words ("TT.MM.JJJJ"), not Qt's pattern.
    m_field->setPlaceholderText(
        LocalizedStrings::lookup(u"payment_details.metadata.invoice_date_placeholder"_s));
    m_calendarButton->setText(u"\u2026"_s);
    connect(m_field, &QLineEdit::editingFinished, this, &InvoiceDateFieldController::didEndEditing);
    connect(m_calendarButton, &QToolButton::clicked, this,
            &InvoiceDateFieldController::showCalendar);
}

QString InvoiceDateFieldController::invoiceDateFormat()
{
    return u"dd.MM.yyyy"_s;
}

void InvoiceDateFieldController::setViewModel(PaymentViewModel *model)
{
    delete m_modelScope;
    m_modelScope = new QObject(this);
    m_model = model;
    if (!model)
        return;
    model->invoiceDateChanged()->add(m_modelScope, [this](const auto &) { showInvoiceDate(); });
    showInvoiceDate();
}

void InvoiceDateFieldController::changeInvoiceDate(std::optional<QDate> date, bool updateField)
{
    if (PaymentViewModel *model = m_model; model && model->invoiceDate() != date) {
        const std::optional<QDate> previous = model->invoiceDate();
        if (model->undoManager()) {
            QPointer<InvoiceDateFieldController> self(this);
            model->undoManager()->registerUndo(this, [self, previous] {
                if (self)
                    self->changeInvoiceDate(previous, true);
            });
        }
        model->setInvoiceDate(date);
    }
    if (updateField)
        showInvoiceDate();
}

void InvoiceDateFieldController::chooseInvoiceDate(QDate date)
{
    m_field->setText(date.toString(invoiceDateFormat()));
    didEndEditing();
}

void InvoiceDateFieldController::showInvoiceDate()
{
    const std::optional<QDate> date = m_model ? m_model->invoiceDate() : std::nullopt;
    m_field->setText(date ? date->toString(invoiceDateFormat()) : QString());
    m_field->setHint(std::nullopt);
}

void InvoiceDateFieldController::didEndEditing()
{
    const QString text = m_field->text().trimmed();
    if (text.isEmpty()) {
        changeInvoiceDate(std::nullopt, false);
        m_field->setHint(std::nullopt);
        return;
    }
    const QDate date = QDate::fromString(text, invoiceDateFormat());
    if (!date.isValid()) {
        // Refused: the model keeps its date and the field its text until it is corrected.
        m_field->setHint(Hint{
            Hint::State::error,
            LocalizedStrings::lookup(u"payment_details.metadata.invoice_date"_s) + u' ' +
                LocalizedStrings::lookup(u"payment_details.metadata.invoice_date_placeholder"_s)});
        return;
    }
    m_field->setHint(std::nullopt);
    changeInvoiceDate(date, false);
}

void InvoiceDateFieldController::showCalendar()
{
    auto *popover = new DatePickerPopover(m_calendarButton);
    popover->setDidSelectDate([self = QPointer(this)](const QDate &date) {
        if (self)
            self->chooseInvoiceDate(date);
    });
    popover->show(m_calendarButton, m_model ? m_model->invoiceDate() : std::nullopt);
}

} // namespace tarnwick
