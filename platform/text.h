#pragma once

#include "tarnwick_platform_export.h"

#include <QRegularExpression>
#include <QString>
#include <QStringView>

namespace tarnwick::platform {

/// White space as the platform's text classes count it: the space separators (Zs) and the tab.
TARNWICK_PLATFORM_EXPORT bool isWhiteSpace(char32_t character);
/// White space, and the line breaks U+000A to U+000D, U+0085, U+2028 and U+2029.
TARNWICK_PLATFORM_EXPORT bool isWhiteSpaceOrLineBreak(char32_t character);

/// User-perceived characters (extended grapheme clusters): "e" with a combining accent, or a
/// flag made of two regional indicators, counts one.
TARNWICK_PLATFORM_EXPORT qsizetype graphemeCount(QStringView text);

/// The text without white space at either end; line breaks stay.
TARNWICK_PLATFORM_EXPORT QString trimWhiteSpace(QStringView text);
/// The text without white space and line breaks at either end.
TARNWICK_PLATFORM_EXPORT QString trimWhiteSpaceAndLineBreaks(QStringView text);

/// A regular expression whose classes follow Unicode, as ICU's do: \d takes any decimal digit
/// ("٣"), \w any letter, \s any space separator. Qt's own classes know only ASCII.
TARNWICK_PLATFORM_EXPORT QRegularExpression
unicodeRegularExpression(const QString &pattern, QRegularExpression::PatternOptions options = {});

} // namespace tarnwick::platform
