#pragma once

#include <platform/decimal.h>

#include <QString>

#include <optional>

namespace yorvel {

/// The parts of a payment slip's code line. A part the line does not carry stays unset.
struct CodeLine {
    /// Read as a red slip.
    bool isPostNational = false;
    /// The recipient's postal account or ISR participant number, in display form ("01-162-8").
    std::optional<QString> recipientAccountID;
    /// The bank's clearing number (red bank slips).
    std::optional<QString> recipientClearingID;
    /// The beneficiary's account at the bank, 16 characters (red bank slips).
    std::optional<QString> beneficiaryAccountID;
    /// The reference, normalised as `ReferenceNumber` keeps it.
    std::optional<QString> referenceNumber;
    /// "CHF" or "EUR".
    std::optional<QString> currencyCode;
    /// The first two characters of the amount block of "<" lines.
    std::optional<QString> checkSum;
    std::optional<tarnwick::platform::Decimal> amount;

    friend bool operator==(const CodeLine &, const CodeLine &) = default;
};

} // namespace yorvel
