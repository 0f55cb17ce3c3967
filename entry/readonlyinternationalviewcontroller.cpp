#include "readonlyinternationalviewcontroller.h"

#include <rules/paymentviewmodel.h>

#include <resources/imageasset.h>
#include <resources/localizedstrings.h>

#include <QGridLayout>
#include <QLabel>

using namespace Qt::StringLiterals;

namespace tarnwick {

ReadonlyInternationalViewController::ReadonlyInternationalViewController(QWidget *parent)
    : ReadonlyPaymentTypeViewController(parent)
    , m_sepaChecker(std::make_unique<SEPAViewModelChecker>())
{
    setAddressTitles(LocalizedStrings::lookup(u"create_payments.national.creditor"_s),
                     LocalizedStrings::lookup(u"create_payments.national.creditor_agent"_s));
    QGridLayout *grid = extraLayout();
    m_accountLabel = addField(LocalizedStrings::lookup(u"create_payments.account"_s), 0, 0, grid);
    m_bicLabel = addField(
        LocalizedStrings::lookup(u"create_payments.international.identification"_s), 0, 1, grid);
    m_feesLabel =
        addField(LocalizedStrings::lookup(u"create_payments.international.payment_information"_s),
                 1, 0, grid);
    m_isUrgentLabel =
        new QLabel(LocalizedStrings::lookup(u"create_payments.international.is_urgent"_s), this);
    grid->addWidget(m_isUrgentLabel, 1, 1);
    m_isUrgentLabel->hide();
    m_sepaImageView = new QLabel(this);
    grid->addWidget(m_sepaImageView, 1, 2, Qt::AlignRight);
}

ReadonlyInternationalViewController::~ReadonlyInternationalViewController() = default;

void ReadonlyInternationalViewController::reload()
{
    ReadonlyPaymentTypeViewController::reload();
    PaymentViewModel *model = paymentViewModel();
    if (!model)
        return;
    m_isUrgentLabel->setVisible(model->isUrgent());
    m_bicLabel->setText(model->creditorAgentID());
    m_accountLabel->setText(model->firstNumber());

    // The mark follows the model from here on, as long as this view shows it.
    m_sepaChecker->setViewModel(model);
    m_sepaChecker->checkAll();
    m_sepaChecker->observeViewModel();
    const bool isSEPA = m_sepaChecker->isSEPA().value();
    m_sepaImageView->setPixmap(ImageAsset{isSEPA ? u"SEPAValid"_s : u"SEPAInvalid"_s}.image());

    m_feesLabel->clear();
    switch (model->fee()) {
    case 1:
        m_feesLabel->setText(
            LocalizedStrings::lookup(u"create_payments.international.fees.debtor"_s));
        break;
    case 2:
        m_feesLabel->setText(
            LocalizedStrings::lookup(u"create_payments.international.fees.creditor"_s));
        break;
    case 3:
        m_feesLabel->setText(
            LocalizedStrings::lookup(u"create_payments.international.fees.shared"_s));
        break;
    default:
        break;
    }
}

} // namespace tarnwick
