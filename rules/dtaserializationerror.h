#pragma once

namespace tarnwick {

/// Why a payment order could not be written as a DTA file. The error carries no text; its
/// integer code (the declaration order) is what an alert can show, so new cases go at the end.
enum class DTASerializationError {
    /// No debit account, no account number or no clearing number of the ordering party's bank;
    /// also a TA 836 payment without creditor account, which callers already report this way.
    debitAccountIncorrect = 0,
    executionDateIncorrect = 1,
    debtorAddressIncorrect = 2,
    creditorAddressIncorrect = 3,
    creditorAgentAddressIncorrect = 4,
    /// No record takes the payment's currency, or the currency is not three letters.
    incorrectCurrency = 5,
    /// The payment's kind has no DTA record.
    incorrectType = 6,
    /// More payments than the five-digit entry sequence numbers can count, with the total
    /// record after them.
    tooManyPayments = 7,
    /// An ESR reference longer than its 27-character field.
    incorrectReference = 8,
    /// A payment breaks a rule of the banks (`PaymentFileCheck`): it must not reach a file.
    paymentInvalid = 9,
    /// The amount is wider than its field; it is not cut.
    amountTooWide = 10,
    /// A name or address line is longer than its field; it is not cut.
    addressTooLong = 11,
    /// A message has more or longer lines than its field takes; it is not cut.
    messageTooLong = 12,
    /// The clearing number of the creditor's bank is longer than its field; it is not cut.
    clearingNumberTooLong = 13,
    /// The creditor's account does not go into its field as it is: it is longer than the field,
    /// or the field takes a postal account and the account is none (a bank account, an IBAN, a
    /// number whose check digit fails). It is neither cut nor written as another number.
    creditorAccountTooLong = 14,
    /// A QR reference, or a payment to a QR-IBAN: no record has a field for the reference the
    /// bank needs, so such a payment goes to the bank as pain.001 only.
    qrReference = 15,
    /// The order's total is wider than the total record's field; it is not cut. The order's
    /// payments must go in more than one order.
    totalTooWide = 16,
};

/// The integer code of an error, as alerts show it.
constexpr int errorCode(DTASerializationError error)
{
    return static_cast<int>(error);
}

} // namespace tarnwick
