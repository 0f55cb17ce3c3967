#pragma once

#include "yorvel_export.h"

#include <QString>
#include <QStringView>

namespace yorvel {

// White space here is the platform's: blanks, tabs and the other space separators, but no line
// breaks, so that a text holding only a line break still counts as filled in.

/// True when the text is empty or holds only white space.
YORVEL_EXPORT bool isEmpty(QStringView text);
/// True when some character of the text is not white space.
YORVEL_EXPORT bool isNotEmpty(QStringView text);
/// True when every character is a decimal digit of any script; the empty text answers true.
YORVEL_EXPORT bool containsOnlyDigits(QStringView text);
/// The text cut to, or padded on the right with blanks to, exactly `length` UTF-16 units.
YORVEL_EXPORT QString leftAlignedStringOfLength(const QString &text, qsizetype length);

} // namespace yorvel
