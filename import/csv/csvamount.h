#pragma once

#include <rules/amountreader.h>

#include <platform/decimal.h>
#include <platform/expected.h>

#include <QStringView>

namespace tarnwick {

/// The amount column of a CSV payment file, read as the amount fields read what is typed
/// (`AmountReader`): people write "1'234.50", "1.234,50" or "1 234,50" in these files too.
struct CSVAmount {
    struct Error {
        enum class Kind {
            /// Not an amount at all: the payment comes in without one, and incomplete.
            notANumber,
            /// Readable in two ways ("1,234"), or with separators that group no thousands
            /// ("1'23.50"): the line is refused rather than an amount guessed.
            ambiguous,
        };

        Kind kind = Kind::notANumber;
        /// What the reader found, for the message.
        AmountReader::Error reading;

        friend bool operator==(const Error &, const Error &) = default;
    };

    static platform::Expected<platform::Decimal, Error> fromText(QStringView text);
};

} // namespace tarnwick
