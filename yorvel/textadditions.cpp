/*
 * Extends the text helpers to missing texts and adds the clean-up of control characters and zero
 * padding. The optional overloads settle the missing case and pass an existing text on, and the
 * tests end in the QStringView versions of stringadditions.h. Both clean-ups share one test for
 * control characters but feed it differently: one by code point, the other by UTF-16 unit.
 */
#include "textadditions.h"

#include <platform/text.h>

namespace yorvel {

namespace {

bool isControlCharacter(char32_t character)
{
    const QChar::Category category = QChar::category(character);
    return category == QChar::Other_Control || category == QChar::Other_Format;
}

QString zeroPadded(const QString &digits, std::int32_t length)
{
    if (digits.size() >= length)
        return digits;
    // "42" at length 5 becomes "00042".
    return QString(length - digits.size(), u'0') + digits;
}

} // namespace

bool isNotEmpty(const std::optional<QString> &text)
{
    return text && isNotEmpty(QStringView(*text));
}

bool isNotEmpty(const QString &text)
{
    // The explicit QStringView picks the function of stringadditions.h; passing the QString itself
    // would call this overload again without end.
    return isNotEmpty(QStringView(text));
}

bool isEmpty(const std::optional<QString> &text)
{
    return text && isEmpty(QStringView(*text));
}

bool isEmpty(const QString &text)
{
    return isEmpty(QStringView(text));
}

bool containsOnlyDigits(const std::optional<QString> &text)
{
    return text && containsOnlyDigits(QStringView(*text));
}

bool containsOnlyDigits(const QString &text)
{
    return containsOnlyDigits(QStringView(text));
}

std::optional<QString> stringByTrimmingWhitespace(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    return tarnwick::platform::trimWhiteSpace(*text);
}

std::optional<QString> leftAlignedStringOfLength(const std::optional<QString> &text,
                                                 std::int32_t length)
{
    if (!text)
        return std::nullopt;
    // A negative length becomes 0 and yields an empty text. The qsizetype cast selects the QString
    // overload of stringadditions.h.
    return leftAlignedStringOfLength(*text, qsizetype(std::max(length, 0)));
}

std::optional<QString> stringWithoutControlCharacters(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    QString clean;
    clean.reserve(text->size());
    for (qsizetype i = 0; i < text->size(); ++i) {
        const QChar unit = text->at(i);
        // A high surrogate forms a pair only with a low one right behind it. A lone half has the
        // surrogate category, not a control one, and is copied unchanged.
        const bool pair =
            unit.isHighSurrogate() && i + 1 < text->size() && text->at(i + 1).isLowSurrogate();
        const char32_t character =
            pair ? QChar::surrogateToUcs4(unit, text->at(i + 1)) : unit.unicode();
        if (isControlCharacter(character)) {
            clean.append(u' ');
        } else {
            clean.append(unit);
            if (pair)
                clean.append(text->at(i + 1));
        }
        if (pair)
            ++i;
    }
    return clean;
}

QString cleanStringValue(const QString &fieldText)
{
    // A QString argument fills the optional, so the result has a value to dereference.
    return *stringWithoutControlCharacters(fieldText);
}

std::int32_t replaceControlCharactersWithString(QString &text, const QString &replacement)
{
    std::int32_t replaced = 0;
    qsizetype position = 0;
    while (position < text.size()) {
        // The halves of a surrogate pair are tested singly and have the surrogate category, so a
        // format character beyond U+FFFF stays, unlike in stringWithoutControlCharacters.
        if (isControlCharacter(text.at(position).unicode())) {
            text.replace(position, 1, replacement);
            ++replaced;
            // Past the inserted text: a replacement that holds a control character would
            // otherwise be replaced again, without end.
            position += replacement.size();
        } else {
            ++position;
        }
    }
    return replaced;
}

QString stringValueZeroPaddedToLength(std::int64_t number, std::int32_t length)
{
    return zeroPadded(QString::number(number), length);
}

QString stringValueZeroPaddedToLength(const tarnwick::platform::Decimal &number,
                                      std::int32_t length)
{
    return zeroPadded(number.toString(), length);
}

} // namespace yorvel
