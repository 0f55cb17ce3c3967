/*
 * Turns a validation error, and the type of payment form if known, into the key of its message.
 * Errors whose wording or display depends on the form are settled first; the rest come from a
 * fixed table. An empty result means there is no key here for that error on that form.
 */
#include "metadataerrorkeys.h"

#include <algorithm>
#include <iterator>
#include <utility>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

QString invalidAccountKey(PaymentViewType type)
{
    // With no default branch, compilers that check enum switches can warn about an unhandled form
    // type; such a type would still get the national key.
    switch (type) {
    case PaymentViewType::orange:
        return u"create_payments.error.orange.account_invalid"_s;
    case PaymentViewType::red:
        return u"create_payments.error.red.account_invalid"_s;
    case PaymentViewType::national:
    case PaymentViewType::qr:
    case PaymentViewType::international:
    case PaymentViewType::internationalCash:
        break;
    }
    return u"create_payments.error.national.account"_s;
}

} // namespace

std::optional<QString> metadataErrorKey(PaymentValidator::Error error,
                                        std::optional<PaymentViewType> type)
{
    using Error = PaymentValidator::Error;
    // One key per error whatever the form; an entry for `firstNumberInvalid` would never be
    // reached, as that error returns before the search.
    static const std::pair<Error, const char16_t *> keys[] = {
        {Error::dateInPast, u"create_payments.error.execution_date_in_past"},
        {Error::weekendDate, u"create_payments.error.weekend_date"},
        {Error::littleAmount, u"create_payments.error.little_amount"},
        {Error::bigAmount, u"create_payments.error.big_amount"},
        {Error::amountDecimals, u"create_payments.error.amount_decimals"},
        {Error::currencyNotAccepted, u"create_payments.error.currency_not_accepted"},
        {Error::currencyInvalid, u"create_payments.error.orange.currency_invalid"},
        {Error::currencyEmpty, u"create_payments.error.currency"},
        {Error::firstNumberNotPost, u"create_payments.error.red.account_not_post"},
        {Error::firstNumberEmpty, u"create_payments.error.account"},
        {Error::debitAccountNil, u"create_payments.error.debit_account"},
        {Error::clearingNumber, u"create_payments.error.clearing_number"},
    };
    // An unset type stands in as international, which yields
    // `create_payments.error.national.account`.
    if (error == Error::firstNumberInvalid)
        return invalidAccountKey(type.value_or(PaymentViewType::international));
    // The international form shows it on its own bank field; the other forms have no field of
    // the clearing number, which goes with the creditor's account.
    if (error == Error::clearingNumber && type == PaymentViewType::international)
        return std::nullopt;
    const auto found = std::ranges::find(keys, error, &std::pair<Error, const char16_t *>::first);
    if (found == std::end(keys))
        return std::nullopt;
    // Without a length, `fromUtf16` reads up to the literal's terminating null and copies the
    // characters.
    return QString::fromUtf16(found->second);
}

} // namespace tarnwick
