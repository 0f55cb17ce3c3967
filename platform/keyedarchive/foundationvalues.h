#pragma once

#include "archivedvalues.h"
#include "keyedarchive.h"

#include <platform/decimal.h>

#include <QByteArray>
#include <QDateTime>

#include <optional>

namespace tarnwick::platform::detail {

/// Seconds between 1970-01-01 and 2001-01-01, the epoch of archived dates.
constexpr double referenceDateOffset = 978307200.0;

/// An archived decimal number: its mantissa as eight 16-bit words, least significant first, each
/// stored in the byte order `littleEndian` names.
struct DecimalParts {
    int exponent = 0;
    int length = 0;
    bool negative = false;
    bool littleEndian = true;
    QByteArray mantissa;
};

/// Nothing for not-a-number; an error for a mantissa past 38 digits or parts out of range.
Expected<std::optional<Decimal>, KeyedArchive::Code> decimalFromParts(const DecimalParts &parts);
DecimalParts partsFromDecimal(const Decimal &value);

std::optional<QDateTime> dateFromReferenceSeconds(double seconds);
double referenceSecondsFromDate(const QDateTime &date);

} // namespace tarnwick::platform::detail
