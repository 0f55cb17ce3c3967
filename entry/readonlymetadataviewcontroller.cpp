#include "readonlymetadataviewcontroller.h"

#include <model/accountingtexttransformer.h>
#include <rules/paymentviewmodel.h>
#include "readonlypaymenttypeviewcontroller.h"

#include <model/dateformatters.h>
#include <model/debitaccount.h>
#include <resources/localizedstrings.h>
#include <rules/ibanformatter.h>

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

/// A caption and its field side by side in a box of their own.
QWidget *makeRow(QWidget *parent, const QString &caption, QLabel *field)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(caption, row));
    layout->addWidget(field, 1);
    field->setParent(row);
    return row;
}

} // namespace

ReadonlyMetadataViewController::ReadonlyMetadataViewController(QWidget *parent)
    : QWidget(parent)
    , m_debitAccountLabel(makeReadonlyField(this))
    , m_executionDateLabel(makeReadonlyField(this))
    , m_accountingText(makeReadonlyField(this))
    , m_accountingNumber(makeReadonlyField(this))
    , m_invoiceLabel(makeReadonlyField(this))
    , m_tagsLabel(makeReadonlyField(this))
{
    auto *form = new QFormLayout(this);
    form->addRow(LocalizedStrings::lookup(u"payment_details.metadata.debit_account"_s),
                 m_debitAccountLabel);
    form->addRow(LocalizedStrings::lookup(u"payment_details.metadata.execution_date"_s),
                 m_executionDateLabel);

    m_accountingContainer = new QWidget(this);
    auto *accounting = new QHBoxLayout(m_accountingContainer);
    accounting->setContentsMargins(0, 0, 0, 0);
    accounting->addWidget(
        makeRow(m_accountingContainer,
                LocalizedStrings::lookup(u"payment_details.metadata.accounting_text"_s),
                m_accountingText),
        2);
    accounting->addWidget(
        makeRow(m_accountingContainer,
                LocalizedStrings::lookup(u"payment_details.metadata.accounting_number"_s),
                m_accountingNumber),
        1);
    form->addRow(m_accountingContainer);

    m_invoiceContainer =
        makeRow(this, LocalizedStrings::lookup(u"payment_details.metadata.readonly.invoice"_s),
                m_invoiceLabel);
    form->addRow(m_invoiceContainer);
    form->addRow(LocalizedStrings::lookup(u"payment_details.metadata.tags"_s), m_tagsLabel);
}

PaymentViewModel *ReadonlyMetadataViewController::paymentViewModel() const
{
    return m_paymentViewModel;
}

void ReadonlyMetadataViewController::setPaymentViewModel(PaymentViewModel *model)
{
    m_paymentViewModel = model;
}

void ReadonlyMetadataViewController::reload()
{
    PaymentViewModel *model = m_paymentViewModel;
    if (!model)
        return;
    DebitAccount *account = model->debitAccount();
    const QString number = account ? account->number().value_or(QString()) : QString();
    m_debitAccountLabel->setText(
        (account ? account->name().value_or(QString()) : QString()) + u" \u2013 "_s +
        (number.isEmpty() ? QString()
                          : formattedText(IBANFormatter(QStringList()), QVariant(number))));

    // One style reads both the execution date and the invoice date.
    const DateFormatter &dates = mediumDateFormatter();
    const QDateTime executionDate = model->executionDate();
    m_executionDateLabel->setText(executionDate.isValid() ? dates.string(executionDate)
                                                          : QString());
    m_accountingText->setText(
        AccountingTextTransformer::expandWildcards(model->accountingText(), executionDate));
    m_accountingNumber->setText(model->accountingNumber());

    const std::optional<QDate> invoiceDate = model->invoiceDate();
    QString invoice = model->invoiceNumber();
    if (invoiceDate && invoiceDate->isValid()) {
        const QString dateText = dates.string(*invoiceDate);
        if (invoice.isEmpty()) {
            invoice = dateText;
        } else {
            // The date goes in first: an invoice number may itself hold "${DATE}", and it is
            // shown as the creditor wrote it.
            invoice =
                LocalizedStrings::lookup(u"payment_details.metadata.readonly.invoice_template"_s)
                    .replace(u"${DATE}"_s, dateText)
                    .replace(u"${INVOICE}"_s, invoice);
        }
    }
    m_invoiceLabel->setText(invoice);
    m_tagsLabel->setText(model->tags().join(u", "_s));
    m_invoiceContainer->setHidden(m_invoiceLabel->text().isEmpty());
    m_accountingContainer->setHidden(model->accountingText().isEmpty() &&
                                     model->accountingNumber().isEmpty());
}

void ReadonlyMetadataViewController::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace tarnwick
