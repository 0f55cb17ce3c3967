#include "readonlypaymentdetailsviewcontroller.h"

#include "paymentdetailsviewcontroller.h"
#include "paymentviewmodel.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tarnwick {

ReadonlyPaymentDetailsViewController::ReadonlyPaymentDetailsViewController(QWidget *parent)
    : QWidget(parent)
    , m_title(new QLabel(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_title);
    layout->addStretch(1);
}

PaymentViewModel *ReadonlyPaymentDetailsViewController::paymentViewModel() const
{
    return m_paymentViewModel;
}

void ReadonlyPaymentDetailsViewController::setPaymentViewModel(PaymentViewModel *model)
{
    if (m_paymentViewModel && m_paymentViewModel != model && m_paymentViewModel->parent() == this)
        m_paymentViewModel->deleteLater();
    m_paymentViewModel = model;
    if (model)
        model->setParent(this);
    m_title->setText(paymentTitle(model));
}

} // namespace tarnwick
