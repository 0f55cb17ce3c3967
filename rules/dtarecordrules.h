#pragma once

#include "dtaserializationerror.h"

#include <platform/expected.h>

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <optional>

namespace tarnwick {

class Address;
enum class PaymentKind : qint32;

/// The lines a record keeps for a message, and their width.
struct DTAMessageShape {
    int lineCount;
    qsizetype width;
};
/// The message of a TA 827 (segment 04).
inline constexpr DTAMessageShape dta827MessageShape{4, 28};
/// The message of a TA 830 (segment 05).
inline constexpr DTAMessageShape dta830MessageShape{4, 30};
/// The free-text message of a TA 836 (segment 05).
inline constexpr DTAMessageShape dta836MessageShape{3, 35};
/// The transaction records a payment can go into.
enum class DTARecordType { ta826, ta827, ta830, ta836 };

/// The record the file writer chooses for a payment of `kind` in `currency` (any letter case).
/// `isValidIBAN` tells whether the creditor account is a valid IBAN of any country (asked only
/// where it decides); `hasCreditorAgentAddress` whether the payment names its creditor's bank by
/// an address. Fails with `incorrectType` for a kind no record takes and `incorrectCurrency`
/// for a currency the kind's records refuse. The forms ask it too, so that their warnings judge
/// by the record the payment will be written in.
platform::Expected<DTARecordType, DTASerializationError>
dtaRecordType(PaymentKind kind, const QString &currency, const std::function<bool()> &isValidIBAN,
              bool hasCreditorAgentAddress);

/// The lines a record of `type` keeps for the payment's own message; none for a TA 826, which
/// has no message.
std::optional<DTAMessageShape> dtaMessageShape(DTARecordType type);
/// The width of the ordering party's accounting text in a record of `type`.
qsizetype dtaAccountingTextWidth(DTARecordType type);
/// Whether a DTA record can carry a payment's reference as the bank needs it. A QR-IBAN takes
/// payments only with their QR reference in a structured field, and no DTA record has one: a QR
/// bill goes to the bank as pain.001. A payment to an IBAN whose reference is no creditor
/// reference ("RF") carries a QR reference. Every other reference has a place in the records.
bool dtaCarriesReference(PaymentKind kind, const QString &creditorAccount,
                         const QString &reference);

/// A reference as the files write it: in the characters the banks take, in capitals, without
/// the blanks that group it for reading.
QString writtenReference(const QString &reference);

/// An orange slip's reference in the length its participant number gives, the same digits in
/// pain.001 and DTA: after an old five-digit participant number as it stands, after a nine-digit
/// one filled with "0" on the left to 27 digits, as the slip prints it. Grouping blanks are
/// dropped; a reference of more than 27 characters is left as it is, for the caller to refuse.
QString isrReferenceDigits(const QString &participant, const QString &reference);

/// The reference a record of `type` writes as the first line of its message: the payment's
/// reference where the record has no field of its own for it, which only an orange slip's ESR
/// reference and a red slip's beside its clearing number (`hasCreditorAgentID`) have. Empty
/// when the reference goes into its own field or there is none.
QString dtaReferenceLine(DTARecordType type, PaymentKind kind, const QString &reference,
                         bool hasCreditorAgentID);
/// The message a record writes: `referenceLine` on a line of its own, then `message`.
QString dtaMessageWithReference(const QString &referenceLine, const QString &message);

/// The lines of `message` (split at line feeds), each sanitised, a line longer than `width`
/// carried on in the next; empty lines at the end dropped.
QStringList dtaWrappedMessageLines(const QString &message, qsizetype width);
/// Whether a record of `shape` keeps all of `message`: the records refuse, never cut, a longer
/// one.
bool dtaMessageFits(const QString &message, DTAMessageShape shape);

/// The width of the field that holds the clearing number of the creditor's bank in a record of
/// `type` (the header of a TA 827, segment 03 of a TA 830 and a TA 836); none for a TA 826,
/// which writes none.
std::optional<qsizetype> dtaClearingWidth(DTARecordType type);

/// The width of each address line (name, street, postal code and town) of the parties in a record
/// of `type`.
qsizetype dtaAddressWidth(DTARecordType type);

/// The three lines a record writes of an address, sanitised and not yet fitted: the name, the
/// street with its building number, and postal code with town. A missing address has none.
struct DTAAddressTexts {
    QString name;
    QString street;
    QString town;
};
DTAAddressTexts dtaAddressTexts(const Address *address);

/// The width of each of the two lines in which a TA 836 gives the creditor's bank by name and
/// address (segment 03, "D").
inline constexpr qsizetype dta836BankLineWidth = 35;
/// The two lines a TA 836 writes of a bank given by name and address, sanitised and not yet
/// fitted: its name, and its postal code with town (its street where it has no town). None for
/// a bank not given so (by BIC, or without an address), whose field holds its identifier.
struct DTA836BankLines {
    QString name;
    QString place;
};
std::optional<DTA836BankLines> dta836BankLines(bool isBIC, const Address *bank);

} // namespace tarnwick
