#include "amountreader.h"

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace tarnwick {

using platform::Decimal;
using platform::Unexpected;

namespace {

bool isDigit(QChar character)
{
    return character >= u'0' && character <= u'9';
}

bool isMark(QChar character)
{
    return character == u'.' || character == u',';
}

/// Characters that can only group thousands: apostrophes and blanks.
bool isGroupingOnly(QChar character)
{
    switch (character.unicode()) {
    case u'\'':
    case u'\u2019': // right single quotation mark, the Swiss grouping of ICU
    case u' ':
    case u'\u00A0': // no-break space
    case u'\u2009': // thin space
    case u'\u202F': // narrow no-break space, the French grouping of ICU
        return true;
    default:
        return false;
    }
}

bool allDigits(QStringView text)
{
    return std::all_of(text.begin(), text.end(), isDigit);
}

/// The digits of \a whole when it is one group of digits, or groups of three after a first
/// group of one to three, each pair parted by one separator; nothing otherwise.
std::optional<QString> groupedDigits(QStringView whole)
{
    QString digits;
    qsizetype groupSize = 0;
    qsizetype groups = 0;
    for (const QChar character : whole) {
        if (isDigit(character)) {
            digits += character;
            ++groupSize;
            continue;
        }
        // A separator ends a group: the first may hold one to three digits, every later one
        // exactly three.
        if (groupSize == 0 || groupSize > 3 || (groups > 0 && groupSize != 3))
            return std::nullopt;
        ++groups;
        groupSize = 0;
    }
    if (groups > 0 && groupSize != 3)
        return std::nullopt;
    return digits;
}

std::optional<Decimal> decimalOf(bool negative, const QString &whole, QStringView fraction)
{
    QString plain = negative ? u"-"_s : QString();
    plain += whole.isEmpty() ? u"0"_s : whole;
    if (!fraction.isEmpty())
        plain += u'.' + fraction.toString();
    const auto value = Decimal::fromString(plain);
    return value ? std::optional<Decimal>(*value) : std::nullopt;
}

} // namespace

platform::Expected<Decimal, AmountReader::Error> AmountReader::read(QStringView text)
{
    Error error;
    error.text = text.toString();
    const auto fail = [&error](Error::Code code) {
        error.code = code;
        return Unexpected(error);
    };

    QStringView body = text.trimmed();
    if (body.isEmpty())
        return fail(Error::Code::empty);
    const bool negative = body.front() == u'-';
    if (negative)
        body = body.mid(1);

    qsizetype digits = 0;
    qsizetype points = 0;
    qsizetype commas = 0;
    qsizetype lastMark = -1;
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QChar character = body[i];
        if (isDigit(character)) {
            ++digits;
        } else if (isMark(character)) {
            ++(character == u'.' ? points : commas);
            lastMark = i;
        } else if (!isGroupingOnly(character)) {
            // A character outside the basic plane is named whole, not by its first half.
            error.character = body.mid(i, character.isHighSurrogate() ? 2 : 1).toString();
            return fail(Error::Code::invalidCharacter);
        }
    }
    if (digits == 0)
        return fail(Error::Code::noDigits);

    // Where both marks stand, the last one is the decimal mark and the other groups; a mark
    // that stands more than once groups; a single mark before one or two digits, or before a
    // fraction no grouping could give, is the decimal mark.
    qsizetype decimalAt = -1;
    if (points > 0 && commas > 0) {
        if ((body[lastMark] == u'.' ? points : commas) != 1)
            return fail(Error::Code::misplacedSeparator);
        decimalAt = lastMark;
    } else if (points + commas == 1) {
        decimalAt = lastMark;
        const QStringView after = body.mid(lastMark + 1);
        const QStringView beforeText = body.left(lastMark);
        const std::optional<QString> before = groupedDigits(beforeText);
        // Three digits after one mark are a group of thousands as much as three decimals,
        // unless the digits before could not start a grouped number: more than three of them
        // without separator, or a leading zero.
        const bool couldGroup = before && !before->isEmpty() && !before->startsWith(u'0') &&
                                (before->size() <= 3 || before->size() != beforeText.size());
        if (after.size() == 3 && allDigits(after) && couldGroup) {
            const auto grouped = decimalOf(negative, *before + after.toString(), {});
            const auto decimal = decimalOf(negative, *before, after);
            if (!grouped || !decimal)
                return fail(Error::Code::tooLarge);
            error.grouped = *grouped;
            error.decimal = *decimal;
            return fail(Error::Code::twoReadings);
        }
    }

    const QStringView fraction = decimalAt < 0 ? QStringView() : body.mid(decimalAt + 1);
    if (!allDigits(fraction))
        return fail(Error::Code::misplacedSeparator);
    const std::optional<QString> whole = groupedDigits(decimalAt < 0 ? body : body.left(decimalAt));
    if (!whole)
        return fail(Error::Code::misplacedSeparator);
    const auto amount = decimalOf(negative, *whole, fraction);
    if (!amount)
        return fail(Error::Code::tooLarge);
    return *amount;
}

bool AmountReader::isFieldCharacter(QChar character)
{
    return isDigit(character) || isMark(character) || isGroupingOnly(character);
}

} // namespace tarnwick
