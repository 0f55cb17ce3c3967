#pragma once

#include "stringadditions.h"
#include "yorvel_export.h"

#include <platform/decimal.h>

#include <QString>

#include <cstdint>
#include <optional>

namespace yorvel {

// The text tests and clean-ups of the former-edition records, for texts that may be missing. A
// test of a missing text answers NO; an operation on a missing text gives nothing. White space is
// the platform's: blanks, tabs and the other space separators, never line breaks.

YORVEL_EXPORT bool isNotEmpty(const std::optional<QString> &text);
YORVEL_EXPORT bool isNotEmpty(const QString &text);
/// The opposite of `isNotEmpty` for an existing text; a missing text is neither.
YORVEL_EXPORT bool isEmpty(const std::optional<QString> &text);
YORVEL_EXPORT bool isEmpty(const QString &text);
YORVEL_EXPORT bool containsOnlyDigits(const std::optional<QString> &text);
YORVEL_EXPORT bool containsOnlyDigits(const QString &text);

/// Without white space at either end; line breaks stay.
YORVEL_EXPORT std::optional<QString> stringByTrimmingWhitespace(const std::optional<QString> &text);
YORVEL_EXPORT std::optional<QString> leftAlignedStringOfLength(const std::optional<QString> &text,
                                                               std::int32_t length);
/// Every control or format character (one character, even when it takes two UTF-16 units)
/// becomes one blank.
YORVEL_EXPORT std::optional<QString>
stringWithoutControlCharacters(const std::optional<QString> &text);
/// A text field's text without control characters, as `stringWithoutControlCharacters`.
YORVEL_EXPORT QString cleanStringValue(const QString &fieldText);
/// Replaces each control or format character, UTF-16 unit by unit from the start, by the
/// replacement, and answers how many it replaced. The search goes on after the inserted text.
YORVEL_EXPORT std::int32_t replaceControlCharactersWithString(QString &text,
                                                              const QString &replacement);

/// The number's decimal text with zeros in front up to the length; a longer text stays as it is.
YORVEL_EXPORT QString stringValueZeroPaddedToLength(std::int64_t number, std::int32_t length);
YORVEL_EXPORT QString stringValueZeroPaddedToLength(const tarnwick::platform::Decimal &number,
                                                    std::int32_t length);

} // namespace yorvel
