#include "readonlyredviewcontroller.h"

#include <rules/paymentviewmodel.h>

#include <resources/localizedstrings.h>
#include <rules/ibanformatter.h>

#include <QGridLayout>
#include <QLabel>

using namespace Qt::StringLiterals;

namespace tarnwick {

ReadonlyRedViewController::ReadonlyRedViewController(QWidget *parent)
    : ReadonlyPaymentTypeViewController(parent)
{
    useLightAppearance();
    QGridLayout *grid = extraLayout();
    m_postalAccountLabel =
        addField(LocalizedStrings::lookup(u"create_payments.account"_s), 0, 0, grid);
    m_ibanAccountLabel = addField(u"IBAN"_s, 0, 1, grid);
    m_euroSignView = new QLabel(u"\u20AC"_s, this);
    grid->addWidget(m_euroSignView, 0, 2, Qt::AlignRight);
    m_euroSignView->hide();
}

void ReadonlyRedViewController::reload()
{
    ReadonlyPaymentTypeViewController::reload();
    PaymentViewModel *model = paymentViewModel();
    if (!model)
        return;
    m_postalAccountLabel->setText(postAccountText(model->firstNumber()));
    m_euroSignView->setVisible(model->currencyCode().toLower() == u"eur"_s);
    const QString iban = model->secondNumber();
    m_ibanAccountLabel->setText(formattedText(IBANFormatter(QStringList()), QVariant(iban)));
    // A bank account that is no IBAN is shown as stored, next to the bank's number.
    if (!iban.isEmpty() && m_ibanAccountLabel->text().isEmpty())
        m_ibanAccountLabel->setText(iban + u"    "_s + model->creditorAgentID());
}

} // namespace tarnwick
