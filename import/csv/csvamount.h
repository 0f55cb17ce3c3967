#pragma once

#include <platform/decimal.h>
#include <platform/expected.h>

#include <QStringView>

namespace tarnwick {

/// The amount column of a CSV payment file. The point is the decimal mark, as the format
/// defines it, but people write amounts with thousands separators: the apostrophe and its
/// typographic form, thin and no-break spaces, and the comma (or, with a decimal comma, the
/// point). Separators are taken only where they group whole thousands, so that no reading can
/// pay a different amount than the one written.
struct CSVAmount {
    enum class Error {
        /// Not an amount at all.
        notANumber,
        /// Readable in two ways, such as "1,234" (one thousand two hundred and thirty-four, or
        /// one point two three four): refused rather than guessed.
        ambiguous,
    };

    static platform::Expected<platform::Decimal, Error> fromText(QStringView text);
};

} // namespace tarnwick
