#include "readonlyorangeviewcontroller.h"

#include <rules/paymentviewmodel.h>

#include <resources/localizedstrings.h>
#include <rules/referencenumberformatter.h>

#include <QGridLayout>
#include <QLabel>

using namespace Qt::StringLiterals;

namespace tarnwick {

ReadonlyOrangeViewController::ReadonlyOrangeViewController(QWidget *parent)
    : ReadonlyPaymentTypeViewController(parent)
{
    useLightAppearance();
    QGridLayout *grid = extraLayout();
    m_postAccountLabel =
        addField(LocalizedStrings::lookup(u"create_payments.account"_s), 0, 0, grid);
    m_referenceNumberLabel =
        addField(LocalizedStrings::lookup(u"create_payments.reference"_s), 0, 1, grid);
    m_euroSignView = new QLabel(u"\u20AC"_s, this);
    grid->addWidget(m_euroSignView, 0, 2, Qt::AlignRight);
    m_euroSignView->hide();
}

void ReadonlyOrangeViewController::reload()
{
    ReadonlyPaymentTypeViewController::reload();
    PaymentViewModel *model = paymentViewModel();
    if (!model)
        return;
    m_referenceNumberLabel->setText(
        formattedText(ReferenceNumberFormatter(), QVariant(model->referenceNumber())));
    m_postAccountLabel->setText(postAccountText(model->firstNumber()));
    m_euroSignView->setVisible(model->currencyCode().toLower() == u"eur"_s);
}

} // namespace tarnwick
