#include "readonlynationalviewcontroller.h"

#include <rules/paymentviewmodel.h>

#include <resources/localizedstrings.h>
#include <rules/externaldataibanformatsprovider.h>
#include <rules/ibanformatter.h>
#include <rules/ibanvalidator.h>

#include <QGridLayout>
#include <QLabel>

using namespace Qt::StringLiterals;

namespace tarnwick {

ReadonlyNationalViewController::ReadonlyNationalViewController(QWidget *parent)
    : ReadonlyPaymentTypeViewController(parent)
{
    setAddressTitles(LocalizedStrings::lookup(u"create_payments.national.creditor"_s),
                     LocalizedStrings::lookup(u"create_payments.national.creditor_agent"_s));
    m_ibanAccountLabel =
        addField(LocalizedStrings::lookup(u"create_payments.account"_s), 0, 0, extraLayout());
}

void ReadonlyNationalViewController::reload()
{
    ReadonlyPaymentTypeViewController::reload();
    PaymentViewModel *model = paymentViewModel();
    if (!model)
        return;
    const IBANFormatter formatter{QStringList()};
    m_ibanAccountLabel->setText(formattedText(formatter, QVariant(model->secondNumber())));
    const QString account = model->firstNumber();
    if (account.isEmpty() || !m_ibanAccountLabel->text().isEmpty())
        return;
    const IBANValidator validator(QStringList(), ExternalDataIBANFormatsProvider::shared());
    if (validator.isValid(account)) {
        m_ibanAccountLabel->setText(formattedText(formatter, QVariant(account)));
        return;
    }
    // An account that is no IBAN goes with the clearing number of its bank.
    bool isNumber = false;
    const qlonglong clearing = model->creditorAgentID().toLongLong(&isNumber, 10);
    m_ibanAccountLabel->setText(account + u"    "_s +
                                (isNumber ? QString::number(clearing) : QString()));
}

} // namespace tarnwick
