#pragma once

#include "yorvel_export.h"

#include <QString>
#include <QVariant>

namespace yorvel {

/// A colour as plain values between 0 and 1; the library draws nothing itself.
struct SepaColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;
    friend bool operator==(const SepaColor &, const SepaColor &) = default;
};

/// Shows whether a SEPA condition holds as a mark. One way only.
class YORVEL_EXPORT SepaStringTransformer {
public:
    static bool allowsReverseTransformation() { return false; }
    /// "✓" for a value that is true, "✖" for anything else, no value included.
    static QString transformedValue(const QVariant &value);
};

/// Shows whether a SEPA condition holds as a colour. One way only.
class YORVEL_EXPORT SepaColorTransformer {
public:
    static bool allowsReverseTransformation() { return false; }
    /// Green (0, 0.5, 0.25, 1) for a value that is true, the standard red (1, 0, 0, 1) for
    /// anything else, no value included.
    static SepaColor transformedValue(const QVariant &value);
};

} // namespace yorvel
