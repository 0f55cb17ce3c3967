#include "paymentdetailsviewcontroller.h"

#include "paymentmetadataviewcontroller.h"
#include "paymentviewmodel.h"

#include <model/basepayment.h>
#include <ui/localizedstrings.h>

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tarnwick {

QString paymentTitle(const PaymentViewModel *model)
{
    const BasePayment *entity = model ? model->value().entity() : nullptr;
    if (entity)
        return entity->displayTitle();
    return LocalizedStrings::lookup(u"payment_details.title.payment.new"_s);
}

PaymentDetailsViewController::PaymentDetailsViewController(QWidget *parent)
    : QWidget(parent)
    , m_title(new QLabel(this))
    , m_metadata(new PaymentMetadataViewController(this))
    , m_saveButton(new QPushButton(LocalizedStrings::lookup(u"general.button.save"_s), this))
    , m_submitTimer(new QTimer(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_title);
    layout->addWidget(m_metadata);
    layout->addStretch(1);
    layout->addWidget(m_saveButton, 0, Qt::AlignRight);
    m_submitTimer->setSingleShot(true);
    connect(m_submitTimer, &QTimer::timeout, this, [this] { m_saveButton->setEnabled(true); });
    m_title->setText(paymentTitle(nullptr));
}

PaymentViewModel *PaymentDetailsViewController::paymentViewModel() const
{
    return m_paymentViewModel;
}

void PaymentDetailsViewController::setPaymentViewModel(PaymentViewModel *model)
{
    if (m_paymentViewModel && m_paymentViewModel != model && m_paymentViewModel->parent() == this)
        m_paymentViewModel->deleteLater();
    m_paymentViewModel = model;
    if (model)
        model->setParent(this);
    m_title->setText(paymentTitle(model));
}

void PaymentDetailsViewController::disableSubmit(std::chrono::milliseconds duration)
{
    m_saveButton->setVisible(true);
    m_saveButton->setEnabled(false);
    m_submitTimer->start(duration);
}

} // namespace tarnwick
