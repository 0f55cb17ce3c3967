/*
 * Judges a stored payment rule by rule and gives the first rule it breaks, or nothing. The helpers
 * each look at one side of the payment (amount, currency, account, reference, creditor, file
 * format) and leave it unchanged; `checkBankRules` runs them in that order, so a payment with
 * several faults reports only the earliest. Amount and currency are judged for any payment, the
 * rest only once its raw type is known to name a kind. `check` adds the question whether the
 * payment can be ordered at all, asked last.
 */
#include "paymentfilecheck.h"

#include <model/address.h>
#include <model/basepayment.h>
#include <model/storedcodes.h>
#include <model/debitaccount.h>
#include <model/paymentinstruction.h>
#include <model/paymentsgroup.h>
#include <rules/bankpaymentrules.h>
#include <rules/dtarecordrules.h>
#include <rules/paymentfilerules.h>
#include <paymentfiles/dta/dtafields.h>
#include <rules/ibanvalidator.h>
#include <rules/paymentorderability.h>
#include <rules/paymenttext.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

using Error = PaymentFileCheck::Error;

// Takes its text by value, so the payment's own string keeps its blanks. Only the plain space
// goes; a tab or a no-break space stays and is judged with the rest.
QString withoutBlanks(QString text)
{
    return text.remove(u' ');
}

// The debit account whose writer writes \a payment: a payment in an order is written by the
// order's account's writer.
const DebitAccount *writingAccount(const Payment &payment)
{
    // Each link may be missing, a payment in no group or a group in no order; any gap falls back
    // to the payment's own account, which may itself be null, so callers test the result.
    if (const PaymentsGroup *group = payment.paymentGroup();
        group && group->instruction() && group->instruction()->debitAccount())
        return group->instruction()->debitAccount();
    return payment.debitAccount();
}

std::optional<Error> checkAmount(const Payment &payment)
{
    const std::optional<platform::Decimal> amount = payment.amount();
    // The absent amount is tested first because the comparison dereferences it; zero itself is
    // refused too.
    if (!amount || *amount <= platform::Decimal(0))
        return Error::amountNotPositive;
    const DebitAccount *account = writingAccount(payment);
    // Without an account there is no file format to narrow the decimals, so `nullopt` is handed
    // over in its place.
    if (!BankPaymentRules::hasAllowedDecimals(*amount, payment.currency().value_or(QString()),
                                              account ? debitAccountFormat(account->rawFormat())
                                                      : std::nullopt))
        return Error::amountDecimals;
    if (*amount > BankPaymentRules::biggestAmount(payment.currency().value_or(QString())))
        return Error::amountTooBig;
    return std::nullopt;
}

std::optional<Error> checkCurrency(const Payment &payment, bool isQR)
{
    // Put in capitals before both questions, so a stored "chf" is judged as "CHF"; a missing
    // currency is judged as an empty text.
    const QString currency = payment.currency().value_or(QString()).toUpper();
    if (!BankPaymentRules::isKnownCurrency(currency))
        return Error::currency;
    if (isQR && !BankPaymentRules::isQRCurrency(currency))
        return Error::currency;
    return std::nullopt;
}

std::optional<Error> checkAccount(const Payment &payment, PaymentKind kind, bool isQR,
                                  const std::shared_ptr<const IBANFormatsProvider> &ibanFormats)
{
    const QString account = payment.creditorAccountID().value_or(QString());
    const bool isNational = payment.rawViewType() == rawValue(PaymentViewType::national);
    // A QR bill is held to a Swiss or Liechtenstein IBAN whatever its kind, and so is a national
    // payment of the IBAN kind. Both return here and never reach the looser rules by kind below.
    if (isQR || (isNational && kind == PaymentKind::iban)) {
        if (!IBANValidator({u"CH"_s, u"LI"_s}, ibanFormats).isValid(account))
            return Error::creditorAccount;
        return std::nullopt;
    }
    switch (kind) {
    case PaymentKind::iban:
    case PaymentKind::foreignCurrency:
    case PaymentKind::foreignSEPA:
    case PaymentKind::foreign:
    case PaymentKind::is2:
        // Written as an IBAN, meant as one: failing the check it would go out as another kind.
        if (BankPaymentRules::looksLikeIBAN(account) &&
            !IBANValidator({}, ibanFormats).isValid(account))
            return Error::creditorAccount;
        // Here an IBAN is required, not just checked when it looks like one: an account that
        // `looksLikeIBAN` turns down passes the test above and is refused only by this one.
        if (kind == PaymentKind::foreignSEPA && !IBANValidator({}, ibanFormats).isValid(account))
            return Error::creditorAccount;
        return std::nullopt;
    case PaymentKind::isr: {
        // The slip's participant number: one whose check digit fails would reach the bank as
        // zeros, or as another participant.
        QString participant = payment.clearCreditorAgentAccountID().value_or(QString());
        // The agent's account comes first and the creditor's own account is only a fallback. When
        // both are empty nothing is refused here.
        if (participant.isEmpty())
            participant = payment.clearCreditorAccountID().value_or(QString());
        // Nine zeros are what the conversion is taken to give for a number it cannot use, so the
        // result is compared with them instead of checking the digits again.
        if (!participant.isEmpty() &&
            dtaPostAccountNumber(sanitizedPaymentText(participant)) == u"000000000"_s)
            return Error::creditorAccount;
        return std::nullopt;
    }
    case PaymentKind::is1:
    case PaymentKind::domesticPostal:
    case PaymentKind::bankCheque:
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<Error> checkReference(const Payment &payment, PaymentKind kind)
{
    const QString reference = withoutBlanks(payment.referenceNumber().value_or(QString()));
    // The prefix is recognised in either case, "rf" as well as "RF", but the reference goes to the
    // check as it was stored, less its blanks.
    const bool isCreditorReference = reference.left(2).toUpper() == u"RF"_s;
    // This kind cannot do without a reference: an empty one goes to the same check and is not let
    // through beforehand, as it is for the other kinds.
    if (kind == PaymentKind::isr)
        return BankPaymentRules::isISRReference(reference) ? std::nullopt
                                                           : std::optional(Error::reference);
    // For the remaining kinds only a reference that starts with RF claims a check digit; anything
    // else, or none, passes.
    if (kind != PaymentKind::iban) {
        if (!reference.isEmpty() && isCreditorReference &&
            !BankPaymentRules::isCreditorReference(reference))
            return Error::reference;
        return std::nullopt;
    }
    if (!reference.isEmpty()) {
        const bool valid = isCreditorReference ? BankPaymentRules::isCreditorReference(reference)
                                               : BankPaymentRules::isQRReference(reference);
        if (!valid)
            return Error::reference;
    }
    // Past the check above, a reference that is present and has no RF prefix has already passed as
    // a QR reference, so its form need not be looked at again.
    const bool isQRReference = !reference.isEmpty() && !isCreditorReference;
    const bool isQRIBAN =
        BankPaymentRules::isQRIBAN(payment.creditorAccountID().value_or(QString()));
    // The two must agree. A QR-IBAN with an RF reference gives true against false and is refused,
    // as is one with no reference; an ordinary IBAN with an RF reference or none gives false twice
    // and passes.
    if (isQRIBAN != isQRReference)
        return Error::referenceType;
    return std::nullopt;
}

std::optional<Error> checkCreditor(const Payment &payment, PaymentKind kind)
{
    // Only the kinds to a bank abroad or to an IBAN write the agent as a BIC.
    const bool writesBIC = kind == PaymentKind::iban || kind == PaymentKind::foreignCurrency ||
                           kind == PaymentKind::foreignSEPA || kind == PaymentKind::foreign;
    if (payment.isCreditorAgentBIC() && writesBIC) {
        const QString bic = payment.clearCreditorAgentID().value_or(QString());
        // An agent marked as a BIC but left empty is no error here.
        if (!bic.isEmpty() && !BankPaymentRules::isBIC(bic))
            return Error::bic;
    }
    switch (kind) {
    case PaymentKind::iban:
    case PaymentKind::foreignCurrency:
    case PaymentKind::foreignSEPA:
    case PaymentKind::foreign: {
        // A missing address counts like a name that cannot be written, and the null test must come
        // first.
        const Address *creditor = payment.displayCreditorAddress();
        if (!creditor || !BankPaymentRules::hasWritableName(creditor->name().value_or(QString())))
            return Error::creditorName;
        return std::nullopt;
    }
    case PaymentKind::isr:
    case PaymentKind::is1:
    case PaymentKind::is2:
    case PaymentKind::domesticPostal:
    case PaymentKind::bankCheque:
        return std::nullopt;
    }
    return std::nullopt;
}

// What the file of the payment's debit account can carry of it.
std::optional<Error> checkFileFormat(const Payment &payment, PaymentKind kind)
{
    // Asked before the account's format is looked at, so it holds for whichever file the payment
    // would go to.
    if (PaymentFileRules::isSEPA(kind, payment.rawServiceLevelCode()) &&
        !PaymentFileRules::isSEPACurrency(payment.currency().value_or(QString())))
        return Error::sepaCurrency;
    const DebitAccount *account = writingAccount(payment);
    const qint32 format = account ? account->rawFormat() : 0;
    if (format == qint32(DebitAccount::Format::iso) &&
        !PaymentFileRules::keepsEndToEndID(payment.endToEndID()))
        return Error::endToEndID;
    if (format == qint32(DebitAccount::Format::dta) &&
        !dtaCarriesReference(kind, payment.creditorAccountID().value_or(QString()),
                             payment.referenceNumber().value_or(QString())))
        return Error::qrReferenceInDTA;
    return std::nullopt;
}

} // namespace

std::optional<Error>
PaymentFileCheck::check(const Payment &payment,
                        const std::shared_ptr<const IBANFormatsProvider> &ibanFormats)
{
    // The test is whether an error is present, not its value: `amountNotPositive` is the
    // enumeration's zero and still counts as broken.
    if (auto broken = checkBankRules(payment, ibanFormats))
        return broken;
    if (!PaymentOrderability::judge(payment, ibanFormats).isOrderable())
        return Error::fileField;
    return std::nullopt;
}

std::optional<Error>
PaymentFileCheck::checkBankRules(const Payment &payment,
                                 const std::shared_ptr<const IBANFormatsProvider> &ibanFormats)
{
    // A number that names no kind is refused by the writers themselves.
    const std::optional<PaymentKind> kind = fromRawValue<PaymentKind>(payment.rawType());
    const bool isQR = payment.rawViewType() == rawValue(PaymentViewType::qr);
    if (auto error = checkAmount(payment))
        return error;
    if (auto error = checkCurrency(payment, isQR))
        return error;
    // With no kind the remaining checks have nothing to choose their rules by, so a payment with a
    // sound amount and currency passes here; `check` still asks `PaymentOrderability` about it.
    if (!kind)
        return std::nullopt;
    if (auto error = checkAccount(payment, *kind, isQR, ibanFormats))
        return error;
    if (auto error = checkReference(payment, *kind))
        return error;
    if (auto error = checkCreditor(payment, *kind))
        return error;
    return checkFileFormat(payment, *kind);
}

} // namespace tarnwick
