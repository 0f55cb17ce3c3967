#include "readonlyqrviewcontroller.h"

#include <rules/addressviewmodel.h>
#include <rules/paymentviewmodel.h>

#include <resources/localizedstrings.h>
#include <rules/lightibanformatter.h>
#include <rules/qrreferencenumberformatter.h>

#include <QGridLayout>
#include <QLabel>

using namespace Qt::StringLiterals;

namespace tarnwick {

ReadonlyQRViewController::ReadonlyQRViewController(QWidget *parent)
    : ReadonlyPaymentTypeViewController(parent)
{
    // The currency stands in its own field.
    setAmountShowsCurrency(false);
    setAddressTitles(LocalizedStrings::lookup(u"create_payments.qr.payable_to"_s),
                     LocalizedStrings::lookup(u"create_payments.qr.payable_from"_s));
    captionOf(messageLabel())->setText(LocalizedStrings::lookup(u"create_payments.qr.add_info"_s));
    QGridLayout *grid = extraLayout();
    m_currencyField =
        addField(LocalizedStrings::lookup(u"create_payments.qr.currency"_s), 0, 0, grid);
    m_referenceField =
        addField(LocalizedStrings::lookup(u"create_payments.qr.ref_num"_s), 0, 1, grid);
    m_messageStackView = fieldBox(messageLabel());
    m_referenceStackView = fieldBox(m_referenceField);
    m_ultimateDebtorStackView = fieldBox(secondAddressLabel());
}

void ReadonlyQRViewController::reload()
{
    ReadonlyPaymentTypeViewController::reload();
    PaymentViewModel *model = paymentViewModel();
    if (!model)
        return;
    m_currencyField->setText(model->currencyCode().toUpper());
    firstAddressLabel()->setText(
        formattedText(LightIBANFormatter(), QVariant(model->firstNumber())) + u'\n' +
        firstAddressLabel()->text());
    const QString reference =
        formattedText(QRReferenceNumberFormatter(), QVariant(model->referenceNumber()));
    m_referenceField->setText(reference.isEmpty() ? model->referenceNumber() : reference);
    m_messageStackView->setHidden(model->message().isEmpty());
    m_referenceStackView->setHidden(model->referenceNumber().isEmpty());
    const AddressViewModel *debtor = model->secondAddress();
    m_ultimateDebtorStackView->setHidden(!debtor || !debtor->hasContent());
}

} // namespace tarnwick
