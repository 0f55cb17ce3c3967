#pragma once

#include <platform/decimal.h>
#include <platform/expected.h>

#include <QString>
#include <QStringView>

namespace tarnwick {

/// Reads an amount as people type, paste or write it, the same way in every field, file and
/// locale, so that no reading can pay another amount than the one meant. A point or a comma
/// before the last one or two digits is the decimal mark; apostrophes, blanks (also thin and
/// no-break ones) and the other mark group the thousands, and only where they stand between
/// groups of three digits. A text that two readings fit, such as "12,345", is refused with both.
class AmountReader {
public:
    /// Why a text is no amount.
    struct Error {
        enum class Code {
            /// Nothing but blanks.
            empty,
            /// A character that has no place in an amount; `character` names it.
            invalidCharacter,
            /// Separators without a digit.
            noDigits,
            /// A separator that neither groups thousands by three nor marks the decimals.
            misplacedSeparator,
            /// A single mark before three digits: `grouped` reads it as a thousands separator,
            /// `decimal` as the decimal mark.
            twoReadings,
            /// More digits than an amount holds.
            tooLarge,
        };

        Code code = Code::empty;
        /// The text as it was given.
        QString text;
        QString character;
        platform::Decimal grouped;
        platform::Decimal decimal;

        friend bool operator==(const Error &, const Error &) = default;
    };

    AmountReader() = delete;

    /// The amount \a text names; a leading minus makes it negative.
    static platform::Expected<platform::Decimal, Error> read(QStringView text);

    /// Whether \a character may stand in an amount typed into a field: a digit, a point or a
    /// comma, an apostrophe or a blank. The minus is left out: nothing typed pays less than
    /// nothing.
    static bool isFieldCharacter(QChar character);
};

} // namespace tarnwick
