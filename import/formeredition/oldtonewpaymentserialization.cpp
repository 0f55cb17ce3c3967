#include "oldtonewpaymentserialization.h"

#include "oldtonewutils.h"
#include <rules/sepachecker.h>

#include <rules/paymentviewmodel.h>
#include <model/basepayment.h>
#include <model/debitaccount.h>
#include <model/storedcodes.h>
#include <platform/calendarday.h>
#include <platform/store/objectcontext.h>
#include <rules/masterdatacontext.h>
#include <rules/paymentvalidator.h>
#include <yorvel/debitaccount.h>
#include <yorvel/dtapayments.h>
#include <yorvel/ezagpayments.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

template<class T>
bool isKindOf(const yorvel::Payment &payment)
{
    return dynamic_cast<const T *>(&payment) != nullptr;
}

bool currencyIs(const std::optional<QString> &currency, std::initializer_list<QStringView> codes)
{
    if (!currency)
        return false;
    const QString lower = currency->toLower();
    return std::any_of(codes.begin(), codes.end(),
                       [&lower](QStringView code) { return lower == code; });
}

OldToNewPaymentSerialization::Types redSlip(std::int32_t legacyType, const yorvel::Payment &old)
{
    return {legacyType, old.hasBeneficiary() ? 22 : 21, 1};
}

OldToNewPaymentSerialization::Types dta830(const yorvel::Payment &old)
{
    const auto *clearing = dynamic_cast<const yorvel::HasClearingID *>(&old);
    const std::optional<QString> clearingText =
        clearing ? OldToNewUtils::withoutSpaces(clearing->clearingIDString()) : std::nullopt;
    bool domestic = false;
    const auto *bic = dynamic_cast<const yorvel::HasIsBIC *>(&old);
    if (bic && bic->isBIC()) {
        // A BIC names the bank's country in its fifth and sixth characters.
        domestic = clearingText && clearingText->size() >= 6 &&
                   currencyIs(clearingText->mid(4, 2), {u"ch", u"li"});
    } else {
        const std::optional<yorvel::Address> address = old.recipientAddress();
        const std::optional<QString> country = address ? address->countryCode() : std::nullopt;
        domestic = country && (country->isEmpty() || currencyIs(country, {u"ch", u"li"}));
    }
    if (domestic)
        return {13, currencyIs(old.currency(), {u"chf"}) ? 3 : 4, 2};
    return {13, 6, 3};
}

OldToNewPaymentSerialization::Types dta836(const yorvel::Payment &old, const Payment &payment,
                                           platform::ObjectContext *masterData)
{
    const QString account = old.recipientAccountIdString().value_or(QString()).toLower();
    if (account.startsWith(u"ch") || account.startsWith(u"li"))
        return {14, 3, 2};
    SEPAChecker reach(masterData);
    reach.accountNumber = payment.creditorAccountID().value_or(QString());
    reach.currency = payment.currency().value_or(QString());
    reach.isBic = payment.isCreditorAgentBIC();
    reach.clearingID = payment.creditorAgentID();
    return {14, reach.isSEPA() ? 5 : 6, 3};
}

} // namespace

OldToNewPaymentSerialization::OldToNewPaymentSerialization(platform::ObjectContext &context)
    : m_context(context)
{}

OldToNewPaymentSerialization::Types
OldToNewPaymentSerialization::types(const yorvel::Payment &old, const Payment &payment,
                                    platform::ObjectContext *masterData)
{
    // Subclasses come before their base class.
    if (isKindOf<yorvel::EZAG22Payment>(old))
        return redSlip(1, old);
    if (isKindOf<yorvel::EZAG24Payment>(old))
        return {2, 7, -1};
    if (isKindOf<yorvel::EZAG27Payment>(old))
        return {3, currencyIs(old.currency(), {u"chf", u"eur"}) ? 3 : 4, 2};
    if (isKindOf<yorvel::EZAG28Payment>(old))
        return {4, 1, 0};
    if (isKindOf<yorvel::EZAG32Payment>(old))
        return {5, 6, 3};
    if (isKindOf<yorvel::EZAG34Payment>(old))
        return {6, 8, 4};
    if (isKindOf<yorvel::EZAG37Payment>(old))
        return {7, 6, 3};
    if (isKindOf<yorvel::EZAGIPIPayment>(old))
        return {8, 6, 3};
    if (isKindOf<yorvel::DTA826Payment>(old))
        return {9, 1, 0};
    if (isKindOf<yorvel::DTA827BzPayment>(old))
        return {12, 3, 2};
    if (isKindOf<yorvel::DTA827PzPayment>(old))
        return redSlip(11, old);
    if (isKindOf<yorvel::DTA827Payment>(old))
        return {10, 3, 2};
    if (isKindOf<yorvel::DTA830Payment>(old))
        return dta830(old);
    if (isKindOf<yorvel::DTA836Payment>(old))
        return dta836(old, payment, masterData);
    return {};
}

Payment *OldToNewPaymentSerialization::convert(const yorvel::Payment &old) const
{
    Payment *payment = Payment::insertNew(m_context);
    OldToNewUtils::fillPaymentData(*payment, old, m_context);
    copyInformation(*payment, old);
    const Types types = OldToNewPaymentSerialization::types(old, *payment, masterDataViewContext());
    payment->setRawLegacyType(types.legacyType);
    OldToNewUtils::convertAccountingText(old.accountingText(), *payment);
    payment->setAccountingCreditID(old.accountingCreditId());
    payment->setInArchive(old.inArchive());
    // The former edition kept a day as a moment of it where it ran: read as a file of an earlier
    // version is, its start of a day stays on its day also in a zone west of where it was made.
    payment->setExecutionDate(platform::startOfKeptDay(old.dueDate()));
    payment->setMessage(old.messageString());
    payment->setIsSalaryPayment(old.isSalaryPayment());
    const std::shared_ptr<yorvel::DebitAccount> oldAccount = old.debitAccount();
    payment->setSenderCurrencyISO(oldAccount ? oldAccount->currency() : std::nullopt);
    payment->setIsActive(old.active());
    if (payment->referenceNumber().value_or(QString()).isEmpty())
        payment->setReferenceNumber(old.referenceNumberString());
    if (const auto *tax = dynamic_cast<const yorvel::HasTaxCode *>(&old))
        payment->setRawChargeBearer(tax->taxCode() <= 3 ? std::int32_t(tax->taxCode()) + 1 : 0);
    if (const auto *urgent = dynamic_cast<const yorvel::HasUrgent *>(&old);
        urgent && urgent->urgent())
        payment->setRawServiceLevelCode(rawValue(ServiceLevel::urgp));
    if (const auto *form = dynamic_cast<const yorvel::HasFormCode *>(&old))
        payment->setFormCode(std::int32_t(form->formCode()));
    if (const std::optional<QString> accountID = OldToNewUtils::debitAccountId(old)) {
        platform::FetchRequest request = DebitAccount::fetchRequest();
        request.predicate =
            platform::Predicate::format(u"oldVersionData.accountID = %@"_s, *accountID);
        request.limit = 1;
        const auto found = m_context.fetch(request);
        payment->setDebitAccount(
            found && !found->isEmpty() ? dynamic_cast<DebitAccount *>(found->first()) : nullptr);
    }
    payment->setRawType(types.type);
    payment->setRawViewType(types.viewType);
    if (types.type == 5)
        payment->setRawServiceLevelCode(rawValue(ServiceLevel::sepa));

    PaymentViewModel model(PaymentViewModel::Value::forPayment(payment), m_context);
    PaymentValidator::Errors checks = PaymentValidator::allChecks();
    checks.erase(PaymentValidator::Error::dateInPast);
    checks.erase(PaymentValidator::Error::weekendDate);
    payment->setIsDone(PaymentValidator::validate(model, checks).empty());
    return payment;
}

} // namespace tarnwick
