/*
 * Builds the form of an orange slip around one reference number field, bound both ways to the
 * payment, and a euro sign that follows the payment's currency. The constructor makes the widgets
 * once; bind connects them to a model, and update refreshes what depends on its present state. A
 * failed check arrives through showError as a hint on the reference field, and clearErrors takes
 * it away.
 */
#include "orangepaymenttypeviewcontroller.h"

#include <rules/paymentviewmodel.h>
#include "referencenumberborder.h"

#include <resources/localizedstrings.h>
#include <rules/bankpaymentrules.h>
#include <rules/referencenumberformatter.h>
#include <ui/errortextfield.h>
#include <ui/fieldbinding.h>
#include <ui/formattervalidator.h>

#include <QGridLayout>
#include <QLabel>
#include <QLayout>

using namespace Qt::StringLiterals;

namespace tarnwick {

// Members are initialised in the order the header declares them: the border has to stay ahead of
// the field, which takes it as its parent.
OrangePaymentTypeViewController::OrangePaymentTypeViewController(QWidget *parent)
    : PaymentTypeViewController(parent)
    , m_referenceBorder(new ReferenceNumberBorder(this))
    , m_referenceField(new ErrorTextField(m_referenceBorder))
    , m_euroSignView(new QLabel(u"\u20AC"_s, this))
{
    setAddressTitles(LocalizedStrings::lookup(u"create_payments.first_address"_s),
                     LocalizedStrings::lookup(u"create_payments.second_address"_s));
    setAddressParties(LocalizedStrings::lookup(u"import_csv.party.creditor"_s),
                      LocalizedStrings::lookup(u"import_csv.party.final_beneficiary"_s));
    m_referenceBorder->setTitle(LocalizedStrings::lookup(u"create_payments.reference"_s));
    m_referenceBorder->layout()->addWidget(m_referenceField);
    FormatterValidator::attach(m_referenceField, std::make_unique<ReferenceNumberFormatter>());
    QGridLayout *grid = extraLayout();
    // The frame spans both columns of row 0; the note about the missing message and the euro sign
    // share row 1.
    grid->addWidget(m_referenceBorder, 0, 0, 1, 2);
    grid->addWidget(new QLabel(LocalizedStrings::lookup(u"create_payments.no_message"_s), this), 1,
                    0);
    grid->addWidget(m_euroSignView, 1, 1, Qt::AlignRight);
    m_euroSignView->hide();
    clearMarkWhenRight(m_referenceField, [](const QString &reference) {
        return BankPaymentRules::isISRReference(reference);
    });
}

QWidget *OrangePaymentTypeViewController::lastKeyView() const
{
    return m_referenceField;
}

// The details pane calls this before each validation and then showError for each error found, so a
// mended reference loses its mark.
void OrangePaymentTypeViewController::clearErrors()
{
    PaymentTypeViewController::clearErrors();
    m_referenceField->setHint(std::nullopt);
}

void OrangePaymentTypeViewController::showError(PaymentValidator::Error error)
{
    PaymentTypeViewController::showError(error);
    if (error == PaymentValidator::Error::referenceNumber)
        m_referenceField->setHint(
            Hint{Hint::State::error,
                 LocalizedStrings::lookup(u"create_payments.error.orange.reference_invalid"_s)});
}

void OrangePaymentTypeViewController::bind(PaymentViewModel &model)
{
    PaymentTypeViewController::bind(model);
    // The binding's functions hold the model weakly: once it is deleted, reading gives an invalid
    // value and writing does nothing.
    QPointer<PaymentViewModel> held(&model);
    FieldBinding::bind(
        m_referenceField, model.referenceNumberChanged(),
        [held] { return held ? QVariant(held->referenceNumber()) : QVariant(); },
        [held](const QVariant &value) {
            // An invalid value is stored as a null string, which clears the reference.
            if (held)
                held->setReferenceNumber(value.isValid() ? value.toString() : QString());
        });
    model.currencyCodeChanged()->add(modelScope(), [this](const auto &) { updateEuroSign(); });
}

void OrangePaymentTypeViewController::update(PaymentViewModel &model)
{
    PaymentTypeViewController::update(model);
    updateEuroSign();
}

void OrangePaymentTypeViewController::updateEuroSign()
{
    const PaymentViewModel *model = paymentViewModel();
    // The comparison ignores case, so "EUR" and "eur" both show the sign. Without a model it is
    // hidden.
    m_euroSignView->setVisible(model && model->currencyCode().toLower() == u"eur"_s);
}

} // namespace tarnwick
