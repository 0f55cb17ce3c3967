#include "qrpaymenttypeviewcotroller.h"

#include <rules/paymentviewmodel.h>

#include <resources/localizedstrings.h>
#include <rules/bankpaymentrules.h>
#include <rules/qrreferencenumberformatter.h>
#include <ui/baseformatter.h>
#include <ui/errortextfield.h>
#include <ui/fieldbinding.h>
#include <ui/formattervalidator.h>

#include <QGridLayout>
#include <QLabel>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

QString text(const QVariant &value)
{
    return value.isValid() ? value.toString() : QString();
}

} // namespace

QRPaymentTypeViewCotroller::QRPaymentTypeViewCotroller(QWidget *parent)
    : PaymentTypeViewController(parent)
    , m_currencyField(new QLineEdit(this))
    , m_referenceField(new ErrorTextField(this))
    , m_messageField(new ErrorTextField(this))
{
    setAddressTitles(LocalizedStrings::lookup(u"create_payments.qr.payable_to"_s),
                     LocalizedStrings::lookup(u"create_payments.qr.payable_from"_s));
    setAddressParties(LocalizedStrings::lookup(u"import_csv.party.creditor"_s),
                      LocalizedStrings::lookup(u"import_csv.party.ultimate_debtor"_s));
    // The bill's own "Payable by" is the debtor; a second one for the account's holder, under
    // the same title, would leave the user guessing which is which.
    hideFromAddress();
    FormatterValidator::attach(m_referenceField, std::make_unique<QRReferenceNumberFormatter>());
    // A currency code: three letters, kept in capitals.
    FormatterValidator::attach(
        m_currencyField,
        std::make_unique<BaseFormatter>(3, true, BaseFormatter::CaseSensitive::uppercased,
                                        [](char32_t c) { return c < 128 && QChar::isLetter(c); }));
    QGridLayout *grid = extraLayout();
    grid->addWidget(new QLabel(LocalizedStrings::lookup(u"create_payments.qr.currency"_s), this), 0,
                    0);
    grid->addWidget(m_currencyField, 0, 1);
    grid->addWidget(new QLabel(LocalizedStrings::lookup(u"create_payments.qr.ref_num"_s), this), 1,
                    0);
    grid->addWidget(m_referenceField, 1, 1);
    grid->addWidget(new QLabel(LocalizedStrings::lookup(u"create_payments.qr.add_info"_s), this), 2,
                    0);
    grid->addWidget(m_messageField, 2, 1);
    watchMessageLength({m_messageField}, m_messageField, [this] { return m_messageField->text(); });
    // The checks of the whole form, for the reference alone: its own digits, and the kind the
    // account takes (a QR-IBAN a QR reference, any other IBAN a creditor reference or none).
    clearMarkWhenRight(m_referenceField, [this](const QString &reference) {
        const PaymentViewModel *model = paymentViewModel();
        const bool isCreditorReference = reference.left(2).toUpper() == u"RF"_s;
        const bool isValid = reference.isEmpty() ||
                             (isCreditorReference ? BankPaymentRules::isCreditorReference(reference)
                                                  : BankPaymentRules::isQRReference(reference));
        const bool isQRIBAN = model && BankPaymentRules::isQRIBAN(model->firstNumber());
        return isValid && isQRIBAN == (!reference.isEmpty() && !isCreditorReference);
    });
}

void QRPaymentTypeViewCotroller::clearErrors()
{
    PaymentTypeViewController::clearErrors();
    m_referenceField->setHint(std::nullopt);
}

void QRPaymentTypeViewCotroller::showError(PaymentValidator::Error error)
{
    PaymentTypeViewController::showError(error);
    if (error == PaymentValidator::Error::referenceNumber)
        m_referenceField->setHint(
            Hint{Hint::State::error,
                 LocalizedStrings::lookup(u"create_payments.error.orange.reference_invalid"_s)});
    if (error == PaymentValidator::Error::referenceTypeMismatch)
        m_referenceField->setHint(
            Hint{Hint::State::error,
                 LocalizedStrings::lookup(u"create_payments.error.qr.reference_type"_s)});
}

void QRPaymentTypeViewCotroller::bind(PaymentViewModel &model)
{
    PaymentTypeViewController::bind(model);
    QPointer<PaymentViewModel> held(&model);
    FieldBinding::bind(
        m_currencyField, model.currencyCodeChanged(),
        [held] { return held ? QVariant(held->currencyCode()) : QVariant(); },
        [held](const QVariant &value) {
            if (held)
                held->setCurrencyCode(text(value));
        });
    FieldBinding::bind(
        m_referenceField, model.referenceNumberChanged(),
        [held] { return held ? QVariant(held->referenceNumber()) : QVariant(); },
        [held](const QVariant &value) {
            if (held)
                held->setReferenceNumber(text(value));
        });
    FieldBinding::bind(
        m_messageField, model.messageChanged(),
        [held] { return held ? QVariant(held->message()) : QVariant(); },
        [held](const QVariant &value) {
            if (held)
                held->setMessage(text(value));
        });
}

} // namespace tarnwick
