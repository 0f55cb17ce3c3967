#pragma once

#include "dtaserializationerror.h"

#include <platform/decimal.h>
#include <platform/expected.h>

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace tarnwick {

class Address;
class Payment;
enum class PaymentKind : qint32;

/// Whether the address block of a record keeps an empty line before postal code and town.
enum class DTABlankLine { omitted, included };

/// `text` cut to its first `width` UTF-16 units, or filled with blanks on the right to `width`.
QString fittedText(const QString &text, qsizetype width);

/// An amount as the records write it: "," before exactly two digits, rounded half to even, no
/// grouping and no leading "0" before the comma (1234.5 → "1234,50", 0.5 → ",50").
QString dtaAmountText(const platform::Decimal &amount);

/// A date as "yyMMdd" of the Gregorian calendar with ASCII digits, in the local time zone.
QString dtaDateText(const QDateTime &moment);

/// Name; street and building number; an empty line when asked for; postal code and town. Each
/// line sanitised and fitted to `width`, the lines joined without separator. A missing address
/// gives blank lines.
QString dtaAddressLines(const Address *address, DTABlankLine blankLine, qsizetype width);

/// The payment's ESR reference as its 27-character field: left-aligned for an old five-digit
/// participant number, else filled with "0" on the left. Blanks that group the digits are
/// dropped; a longer reference fails with `incorrectReference` rather than being cut.
platform::Expected<QString, DTASerializationError> dtaESRReference(const Payment &payment);

/// A postal account as nine digits: a five-digit participant number with a valid check digit
/// gets four leading zeros, a valid account in its written form ("01-162-8") its normalised
/// digits, anything else nine zeros.
QString dtaPostAccountNumber(const QString &account);
/// The nine digits of `dtaPostAccountNumber` when they are the account itself: a postal account
/// (or old five-digit participant number) that passes its check, only zero-padded to the field's
/// form. Nothing for any other text, which `dtaPostAccountNumber` would turn into nine zeros:
/// a record writes such an account neither so nor cut, it refuses it.
std::optional<QString> dtaExactPostAccountNumber(const QString &account);

/// Whether every line of `dtaAddressLines` keeps its whole text at `width`.
bool dtaAddressFits(const Address *address, qsizetype width);
/// The lines of `message` (split at line feeds), each sanitised, a line longer than `width`
/// carried on in the next, each fitted to `width` and followed by blank lines up to `lineCount`.
/// Lines past `lineCount` are dropped: the caller checks `dtaMessageFits` first.
QString dtaMessageLines(const QString &message, int lineCount, qsizetype width);
/// Whether `dtaMessageLines` keeps all of `message` in `lineCount` lines of `width`.
bool dtaMessageFits(const QString &message, int lineCount, qsizetype width);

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
/// Whether a record of `shape` keeps all of `message`.
bool dtaMessageFits(const QString &message, DTAMessageShape shape);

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
/// The width of the field that holds the clearing number of the creditor's bank in a record of
/// `type` (the header of a TA 827, segment 03 of a TA 830 and a TA 836); none for a TA 826,
/// which writes none.
std::optional<qsizetype> dtaClearingWidth(DTARecordType type);
/// The accounting text of `payment` as a record writes it: its date variables expanded for the
/// execution date, in the characters the banks take. A record keeps its first
/// `dtaAccountingTextWidth` characters.
QString dtaAccountingText(const Payment &payment);

} // namespace tarnwick
