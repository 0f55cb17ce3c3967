/*
 * Classifies, counts and trims text by Unicode rules. Both trims share one template that takes the
 * character test as a parameter, and the wider test builds on the narrower one.
 */
#include "text.h"

#include <QChar>
#include <QTextBoundaryFinder>

namespace tarnwick::platform {

namespace {

template<typename Predicate>
QString trim(QStringView text, Predicate belongs)
{
    // Every space separator and line break lies in the basic plane, and a surrogate half
    // belongs to neither, so UTF-16 units can be tested one by one.
    qsizetype begin = 0;
    while (begin < text.size() && belongs(text[begin].unicode()))
        ++begin;
    qsizetype end = text.size();
    // Stopping at begin makes text of nothing but such characters end as an empty slice, not one
    // of negative length.
    while (end > begin && belongs(text[end - 1].unicode()))
        --end;
    return text.sliced(begin, end - begin).toString();
}

} // namespace

bool isWhiteSpace(char32_t character)
{
    // The tab needs its own test because Unicode counts it as a control character, not a space
    // separator.
    return character == U'\t' || QChar::category(character) == QChar::Separator_Space;
}

bool isWhiteSpaceOrLineBreak(char32_t character)
{
    const bool lineBreak = (character >= U'\n' && character <= U'\r') || character == 0x85 ||
                           character == 0x2028 || character == 0x2029;
    return lineBreak || isWhiteSpace(character);
}

qsizetype graphemeCount(QStringView text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    // Each step from position 0 ends one cluster; empty text gives -1 at once and counts 0.
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

QString trimWhiteSpace(QStringView text)
{
    return trim(text, isWhiteSpace);
}

QString trimWhiteSpaceAndLineBreaks(QStringView text)
{
    return trim(text, isWhiteSpaceOrLineBreak);
}

QRegularExpression unicodeRegularExpression(const QString &pattern,
                                            QRegularExpression::PatternOptions options)
{
    return QRegularExpression(pattern, options | QRegularExpression::UseUnicodePropertiesOption);
}

} // namespace tarnwick::platform
