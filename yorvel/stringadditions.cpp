/*
 * Tests and pads texts, reading whole code points in the tests but counting UTF-16 units in the
 * padding.
 */
#include "stringadditions.h"

#include "codepoints.h"

#include <platform/text.h>

#include <QChar>

namespace yorvel {

bool isEmpty(QStringView text)
{
    return !isNotEmpty(text);
}

bool isNotEmpty(QStringView text)
{
    // The negation makes one character that is not white space enough; an empty text passes the
    // inner test and so answers false.
    return !detail::forEachCodePoint(
        text, [](char32_t character) { return tarnwick::platform::isWhiteSpace(character); });
}

bool containsOnlyDigits(QStringView text)
{
    return detail::forEachCodePoint(text, [](char32_t character) {
        return QChar::category(character) == QChar::Number_DecimalDigit;
    });
}

QString leftAlignedStringOfLength(const QString &text, qsizetype length)
{
    if (length <= 0)
        return QString();
    if (text.size() >= length)
        return text.left(length);
    return text + QString(length - text.size(), u' ');
}

} // namespace yorvel
