#pragma once

#include <rules/dtarecordrules.h>

#include <platform/decimal.h>
#include <platform/expected.h>

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace tarnwick {

class Address;
class Payment;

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

/// The accounting text of `payment` as a record writes it: its date variables expanded for the
/// execution date, in the characters the banks take. A record keeps its first
/// `dtaAccountingTextWidth` characters.
QString dtaAccountingText(const Payment &payment);

} // namespace tarnwick
