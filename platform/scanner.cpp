/*
 * Steps through a UTF-16 text item by item. Each scan finds its start with skippedLocation(),
 * which moves nothing, and sets m_location only after it has read something, so a failed scan does
 * not even consume the skipped characters. Character sets are predicates over whole code points,
 * and skipWhile() applies them both for skipping and for reading runs. The two integer scans share
 * scanSignedDigits() and differ only in their limits.
 */
#include "scanner.h"

#include "text.h"

#include <QChar>
#include <QList>

#include <algorithm>
#include <limits>
#include <utility>

namespace tarnwick::platform {

namespace {

struct CodePoint {
    char32_t value;
    qsizetype width;
};

// The index must lie inside the text. A surrogate without its partner comes back as itself with
// width 1, so a loop that adds the width still moves on.
CodePoint codePointAt(QStringView text, qsizetype index)
{
    const QChar first = text[index];
    if (first.isHighSurrogate() && index + 1 < text.size() && text[index + 1].isLowSurrogate())
        return {QChar::surrogateToUcs4(first, text[index + 1]), 2};
    return {first.unicode(), 1};
}

/// The first position from `from` on whose character is (or is not) in the set.
qsizetype skipWhile(QStringView text, qsizetype from, const Scanner::CharacterSet &characters,
                    bool inSet)
{
    while (from < text.size()) {
        const CodePoint point = codePointAt(text, from);
        if (characters.contains(point.value) != inSet)
            break;
        from += point.width;
    }
    return from;
}

bool isDecimalDigit(char32_t character)
{
    return QChar::category(character) == QChar::Number_DecimalDigit;
}

} // namespace

Scanner::CharacterSet Scanner::CharacterSet::whiteSpace()
{
    return fromPredicate(isWhiteSpace);
}

Scanner::CharacterSet Scanner::CharacterSet::whiteSpaceAndLineBreaks()
{
    return fromPredicate(isWhiteSpaceOrLineBreak);
}

Scanner::CharacterSet Scanner::CharacterSet::decimalDigits()
{
    return fromPredicate(isDecimalDigit);
}

Scanner::CharacterSet Scanner::CharacterSet::fromCharacters(QStringView characters)
{
    // The characters are copied into the predicate, so the set may outlive the view it was made
    // from.
    return fromPredicate([list = characters.toUcs4()](char32_t character) {
        return list.contains(static_cast<uint>(character));
    });
}

Scanner::CharacterSet Scanner::CharacterSet::fromPredicate(std::function<bool(char32_t)> contains)
{
    CharacterSet set;
    set.m_contains = std::move(contains);
    return set;
}

bool Scanner::CharacterSet::contains(char32_t character) const
{
    // A default set holds no function, and calling an empty std::function would throw; the first
    // test makes such a set contain nothing.
    return m_contains && m_contains(character);
}

Scanner::Scanner(QString text)
    : m_text(std::move(text))
{}

void Scanner::setLocation(qsizetype location)
{
    m_location = std::clamp<qsizetype>(location, 0, m_text.size());
}

void Scanner::setCharactersToBeSkipped(CharacterSet characters)
{
    m_skipped = std::move(characters);
}

bool Scanner::isAtEnd() const
{
    return skippedLocation() == m_text.size();
}

qsizetype Scanner::skippedLocation() const
{
    return skipWhile(m_text, m_location, m_skipped, true);
}

std::optional<QString> Scanner::scanString(QStringView string)
{
    const qsizetype start = skippedLocation();
    const QStringView rest = QStringView(m_text).mid(start);
    // Any text starts with the empty string, so without the first test an empty argument would
    // succeed without moving on.
    if (string.isEmpty() || !rest.startsWith(string, m_caseSensitivity))
        return std::nullopt;
    // Qt compares case character by character, so the match is as long as the text sought.
    m_location = start + string.size();
    return rest.left(string.size()).toString();
}

std::optional<QString> Scanner::scanUpToString(QStringView string)
{
    const qsizetype start = skippedLocation();
    // An empty string is found at the start itself and therefore gives none.
    qsizetype end = m_text.indexOf(string, start, m_caseSensitivity);
    if (end < 0)
        end = m_text.size();
    if (end == start)
        return std::nullopt;
    m_location = end;
    return m_text.sliced(start, end - start);
}

std::optional<QString> Scanner::scanCharacters(const CharacterSet &characters)
{
    // Skipping comes first, so characters that are also in the skipped set are gone before the run
    // begins: with the default setting, scanning for white space gives none.
    const qsizetype start = skippedLocation();
    const qsizetype end = skipWhile(m_text, start, characters, true);
    if (end == start)
        return std::nullopt;
    m_location = end;
    return m_text.sliced(start, end - start);
}

std::optional<QString> Scanner::scanUpToCharacters(const CharacterSet &characters)
{
    const qsizetype start = skippedLocation();
    const qsizetype end = skipWhile(m_text, start, characters, false);
    if (end == start)
        return std::nullopt;
    m_location = end;
    return m_text.sliced(start, end - start);
}

std::optional<int> Scanner::scanInteger()
{
    const auto value =
        scanSignedDigits(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    if (!value)
        return std::nullopt;
    return static_cast<int>(*value);
}

std::optional<std::int64_t> Scanner::scanInt64()
{
    return scanSignedDigits(std::numeric_limits<std::int64_t>::min(),
                            std::numeric_limits<std::int64_t>::max());
}

std::optional<Decimal> Scanner::scanDecimal()
{
    const qsizetype start = skippedLocation();
    const auto number = Decimal::fromPrefix(QStringView(m_text).sliced(start));
    if (!number)
        return std::nullopt;
    // The length counts from where the number starts, not from the beginning of the text.
    m_location = start + number->length;
    return number->value;
}

// Collects the digits as an unsigned magnitude, apart from the sign, so that the minimum can be
// reached too. Nothing is skipped after the sign: "- 5" gives none and leaves the location alone.
std::optional<std::int64_t> Scanner::scanSignedDigits(std::int64_t minimum, std::int64_t maximum)
{
    qsizetype position = skippedLocation();
    bool negative = false;
    if (position < m_text.size() && (m_text[position] == u'-' || m_text[position] == u'+')) {
        negative = m_text[position] == u'-';
        ++position;
    }
    // The magnitude of the limit in the direction of the sign; -minimum would overflow.
    const std::uint64_t limit = negative ? static_cast<std::uint64_t>(-(minimum + 1)) + 1
                                         : static_cast<std::uint64_t>(maximum);
    std::uint64_t magnitude = 0;
    bool saturated = false;
    const qsizetype digitsStart = position;
    while (position < m_text.size()) {
        const CodePoint point = codePointAt(m_text, position);
        if (!isDecimalDigit(point.value))
            break;
        const auto digit = static_cast<std::uint64_t>(QChar::digitValue(point.value));
        // Tests before multiplying, so the magnitude cannot pass the limit. For int, after
        // 214748364 a 7 is taken, since (2147483647 - 7) / 10 is 214748364, while an 8 gives
        // 214748363 and saturates. The flag has to stick: without it the last 0 of "21474836480"
        // would be taken again and give 2147483640.
        if (!saturated && magnitude <= (limit - digit) / 10)
            magnitude = magnitude * 10 + digit;
        else
            saturated = true;
        position += point.width;
    }
    if (position == digitsStart)
        return std::nullopt;
    m_location = position;
    if (saturated)
        return negative ? minimum : maximum;
    if (!negative)
        return static_cast<std::int64_t>(magnitude);
    // The magnitude of the 64-bit minimum, 2^63, does not fit the signed type, so one is taken off
    // before the cast and again after the negation. Zero is set apart because taking one off would
    // wrap.
    return magnitude == 0 ? 0 : -static_cast<std::int64_t>(magnitude - 1) - 1;
}

} // namespace tarnwick::platform
