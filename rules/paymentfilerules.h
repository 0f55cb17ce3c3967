#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace tarnwick {

enum class PaymentKind : qint32;

/// What the payment files themselves take of a payment, beyond the banks' rules: the file check,
/// the order step and the forms ask these alike, so that a payment accepted by one is written by
/// the others, and nothing reaches a file cut or marked as what it is not.
class PaymentFileRules {
public:
    PaymentFileRules() = delete;

    /// The longest end-to-end identification pain.001 takes.
    static constexpr qsizetype longestEndToEndID = 35;

    /// Whether a payment of \a kind with the stored service level \a rawServiceLevelCode goes
    /// to the bank as a SEPA payment.
    static bool isSEPA(PaymentKind kind, qint32 rawServiceLevelCode);
    /// Whether a SEPA payment may be in \a currency (any letter case): the scheme knows euros
    /// only, and a file marked SEPA in another currency is refused by the bank.
    static bool isSEPACurrency(const QString &currency);

    /// Whether pain.001 carries \a endToEndID as it is stored. A missing or empty one is made
    /// anew by the writer; one the schema does not take (longer than 35 characters, or with
    /// characters outside the SWIFT set, or only blanks), as documents of the earlier edition
    /// hold, is refused rather than cut or mended: the changed one would be another
    /// identification than the one the statement later names.
    /// A SEPA payment's (\a isSEPA) must also keep the SEPA scheme's rules for identifiers
    /// (`isSEPAIdentifier`), which the banks of the euro area apply to it on its way.
    static bool keepsEndToEndID(const std::optional<QString> &endToEndID, bool isSEPA = false);
    /// Whether \a text is an identification the schema takes as it is: 1 to 35 characters of the
    /// SWIFT set (letters, digits, blanks and + ? / - : ( ) . , ' |), not only blanks and
    /// without a blank at either end, which a bank would not give back.
    static bool isSwiftIdentifier(const QString &text);
    /// Whether \a text is an identification a SEPA payment may carry: a Swift identifier
    /// (`isSwiftIdentifier`) that neither starts nor ends with "/" and holds no "//".
    static bool isSEPAIdentifier(const QString &text);
};

} // namespace tarnwick
