#pragma once

#include <model/storedcodes.h>

#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>
#include <set>

namespace tarnwick {

class DebitAccountIBANValidator;
class IBANFormatsProvider;
class Payment;
class PaymentCheckLookups;
class PaymentViewModel;
struct PaymentCheckValues;
enum class DTARecordType;
enum class DebitAccountFormat : qint32;

/// Decides whether a payment or template, as its editor model holds it, may be saved or counts
/// as complete. It only reports: it changes nothing and returns every failed check at once.
class PaymentValidator {
public:
    /// The failures a check can find; the numbers are the order of the checks.
    enum class Error : qint32 {
        dateInPast = 0,
        weekendDate = 1,
        emptyDate = 2,
        littleAmount = 3,
        bigAmount = 4,
        currencyInvalid = 5,
        currencyEmpty = 6,
        firstNumberInvalid = 7,
        firstNumberNotPost = 8,
        firstNumberEmpty = 9,
        debitAccountNil = 10,
        secondNumberEmpty = 11,
        secondNumberInvalid = 12,
        referenceNumber = 13,
        firstAddressName = 14,
        firstAddressCity = 15,
        firstAddressZIP = 16,
        secondAddressName = 17,
        secondAddressCity = 18,
        secondAddressZIP = 19,
        bic = 20,
        /// The amount has more decimals than its currency has (ISO 4217: none for JPY, three
        /// for BHD), or than the file of the debit account carries (DTA: two).
        amountDecimals = 21,
        /// The currency is not one in circulation, or not one the payment's type may carry (a
        /// QR bill only CHF and EUR).
        currencyNotAccepted = 22,
        /// A QR-IBAN without a QR reference, or a QR reference to an ordinary IBAN.
        referenceTypeMismatch = 23,
        /// The clearing number of the creditor's bank is longer than the field of the record
        /// the debit account's format writes it in: cut, it would name another bank. Or it has
        /// not the form of its country's clearing system (an ABA routing number has nine digits
        /// and a check digit): read in that system it would name another bank, or none.
        clearingNumber = 24,
        /// The file of the debit account's format does not take the stored payment as it
        /// stands (`PaymentOrderability`). Judged on the stored payment, so not by a form whose
        /// edits are not saved yet.
        fileRefusal = 25,
        /// The creditor has an address and no country: none given, and none its postal code
        /// and town show (the postal directory's Swiss and Liechtenstein places). A file would
        /// send the money to an address without its country, or to a country the user never
        /// named.
        creditorCountry = 26,
        /// A payment abroad names its bank by an address without the bank's country, which then
        /// neither names the bank for the file nor says whether it lies in SEPA (an IBAN's
        /// prefix does not: French ones are also those of New Caledonia).
        bankCountry = 27,
    };
    using Errors = std::set<Error>;

    PaymentValidator() = delete;

    /// Every check there is; a new set each call, for the caller to trim.
    static Errors allChecks();
    /// Every check but the two about the date's place in the calendar: what copies, imports and
    /// templates are judged by.
    static Errors storedChecks();

    /// The failures among \a checks that \a model shows; empty when it passes. Blocks while the
    /// bank of a red slip's final beneficiary is looked up on a worker.
    static Errors validate(const PaymentViewModel &model, const Errors &checks);
    /// As above, with the check that a red slip's final beneficiary's IBAN goes through.
    static Errors validate(const PaymentViewModel &model, const Errors &checks,
                           const DebitAccountIBANValidator &ibanValidator);
    /// As above, with the IBAN formats given as well: what a run over many payments shares.
    static Errors validate(const PaymentViewModel &model, const Errors &checks,
                           const DebitAccountIBANValidator &ibanValidator,
                           const std::shared_ptr<const IBANFormatsProvider> &ibanFormats);
    /// The same judgement of the values a model holds, or would hold once loaded: what a run
    /// over many stored payments asks, without a model per payment.
    static Errors validate(const PaymentCheckValues &values, const Errors &checks);
    static Errors validate(const PaymentCheckValues &values, const Errors &checks,
                           const DebitAccountIBANValidator &ibanValidator,
                           const std::shared_ptr<const IBANFormatsProvider> &ibanFormats);

    /// The check of the creditor's account for a payment type; nothing when it passes.
    static std::optional<Error> checkFirstNumber(PaymentViewType type, const QString &number,
                                                 const QString &currency);
    /// As above, with the IBAN formats given.
    static std::optional<Error>
    checkFirstNumber(PaymentViewType type, const QString &number, const QString &currency,
                     const std::shared_ptr<const IBANFormatsProvider> &ibanFormats);

    /// The DTA record the file writer will write the payment \a model holds in, as its form,
    /// currency, accounts and bank address stand now; none when the debit account does not
    /// write DTA, or no record takes the payment. The forms and this check judge lengths by it.
    static std::optional<DTARecordType>
    dtaRecord(const PaymentViewModel &model,
              const std::shared_ptr<const IBANFormatsProvider> &ibanFormats);
    static std::optional<DTARecordType>
    dtaRecord(const PaymentCheckValues &values,
              const std::shared_ptr<const IBANFormatsProvider> &ibanFormats);

    /// Whether \a payment, as stored in its context, passes `storedChecks()`: the `isDone` of a
    /// copied or imported payment.
    static bool isDone(Payment &payment);
    /// As above, with what a run over many payments has read of the master data once.
    static bool isDone(Payment &payment, const PaymentCheckLookups &lookups);
    /// The failures of \a payment as stored in its context under `storedChecks()`, and
    /// `emptyDate` when it has no execution date: why a copied or imported payment is not done.
    static Errors storedFailures(Payment &payment);

    /// The key of the localized message that tells the user what \a error means, for places
    /// without the editor's controls (lists of imported payments, alerts).
    static QString messageKey(Error error);
    /// Why the bank number of an international payment's bank has not the form of its
    /// country's clearing system; none when it has, or the payment names its bank otherwise.
    static std::optional<QString> clearingCodeMessage(const PaymentViewModel &model);
    static std::optional<QString> clearingCodeMessage(const PaymentCheckValues &values);
    /// Why an amount in \a currency has too many decimals for the file of \a format, naming
    /// the decimals the currency has and, for DTA, the two the file carries.
    static QString amountDecimalsMessage(const QString &currency,
                                         std::optional<DebitAccountFormat> format);

private:
    static Errors validate(const PaymentCheckValues &values, const Errors &checks,
                           const DebitAccountIBANValidator *ibanValidator,
                           std::shared_ptr<const IBANFormatsProvider> ibanFormats);
};

} // namespace tarnwick
