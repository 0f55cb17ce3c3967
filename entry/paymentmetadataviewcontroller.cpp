#include "paymentmetadataviewcontroller.h"

#include <model/basepayment.h>
#include <ui/localizedstrings.h>

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>

using namespace Qt::StringLiterals;

namespace tarnwick {

PaymentMetadataViewController::PaymentMetadataViewController(QWidget *parent)
    : QWidget(parent)
    , m_amountField(new QLineEdit(this))
    , m_checkboxButton(new QCheckBox(this))
{
    auto *layout = new QFormLayout(this);
    layout->addRow(LocalizedStrings::lookup(u"payment_details.metadata.amount"_s), m_amountField);
    layout->addRow(m_checkboxButton);
    updateTemplateCheckbox();
}

void PaymentMetadataViewController::updateTemplateCheckbox()
{
    QString text = LocalizedStrings::lookup(u"payment_details.metadata.save_template_checkbox"_s);
    if (m_selectedTemplate)
        text += u" (%1)"_s.arg(m_selectedTemplate->displayTitle());
    m_checkboxButton->setText(text);
}

} // namespace tarnwick
