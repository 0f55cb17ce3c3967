#pragma once

#include <optional>
#include <memory>

namespace tarnwick {

class IBANFormatsProvider;
class Payment;

/// What a payment must be before any payment file may carry it: the bank rules that the payment
/// validator applies at entry, judged again on the stored payment, and what the file of its
/// debit account takes of it, so that a payment saved or imported under laxer rules, or changed
/// since, never reaches a file the bank refuses or that says something else than the user
/// entered. The writers and the order step ask it.
class PaymentFileCheck {
public:
    enum class Error {
        /// No amount, or one not above zero.
        amountNotPositive,
        /// More decimals than the currency has, or than the file carries (DTA: two): the rest
        /// would be rounded away.
        amountDecimals,
        /// Above the largest amount one payment may have.
        amountTooBig,
        /// Not three capitals of a currency in circulation, or not one the payment's type may
        /// carry (a QR bill only CHF and EUR).
        currency,
        /// An account that is not what its payment type needs, or one written as an IBAN that
        /// fails the IBAN check.
        creditorAccount,
        /// A reference that fails its check digits or its length.
        reference,
        /// A QR-IBAN without QR reference, or a QR reference without QR-IBAN.
        referenceType,
        /// The BIC of the creditor's bank is not eight or eleven capitals and digits.
        bic,
        /// No creditor name that keeps a character in the characters the banks take.
        creditorName,
        /// The file of the debit account's format does not take a field of the payment as it
        /// stands (`PaymentOrderability` says which).
        fileField,
        /// A SEPA payment in another currency than euros.
        sepaCurrency,
        /// A stored end-to-end identification longer than pain.001 takes; it is not cut.
        endToEndID,
        /// A QR reference, or a QR-IBAN, from an account that writes DTA: no record carries the
        /// reference, so the payment needs an account that writes pain.001.
        qrReferenceInDTA,
    };

    PaymentFileCheck() = delete;

    /// The first rule \a payment breaks, or nothing: the rules of the banks, then what the file
    /// of its debit account takes (`fileField`). \a ibanFormats are those of the master data.
    static std::optional<Error>
    check(const Payment &payment, const std::shared_ptr<const IBANFormatsProvider> &ibanFormats);
    /// The first rule of the banks \a payment breaks, without asking what its file takes: for a
    /// caller that has asked `PaymentOrderability` itself.
    static std::optional<Error>
    checkBankRules(const Payment &payment,
                   const std::shared_ptr<const IBANFormatsProvider> &ibanFormats);
};

} // namespace tarnwick
