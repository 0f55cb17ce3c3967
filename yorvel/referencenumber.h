#pragma once

#include "yorvel_export.h"

#include <QString>

namespace yorvel {

/// The reference number of a payment slip, digits only, normalised to the slip's lengths.
class YORVEL_EXPORT ReferenceNumber {
public:
    /// The version the former edition archived this class under.
    static constexpr int classVersion = 1;

    /// Whether the reference belongs to a 5-digit participant number (15 digits) or not (16 or 27).
    enum class ShortAccountId { No, Yes };

    ReferenceNumber() = default;
    ReferenceNumber(const QString &stringValue, ShortAccountId shortAccountId);

    QString stringValue() const { return m_stringValue; }
    /// Keeps the decimal digits and pads them to the slip's length; a text of 28 digits or more
    /// without the short-account flag leaves the value as it was.
    void setStringValue(const QString &text);
    bool shortAccountId() const { return m_shortAccountId; }
    /// Changes the flag only; the value is normalised again by the next `setStringValue`.
    void setShortAccountId(bool shortAccountId) { m_shortAccountId = shortAccountId; }

    /// With the flag: 15 characters; without: the recursive modulo-10 check digit fits.
    bool isValid() const;
    /// Groups of five digits counted from the right, separated by single blanks.
    QString formattedString() const;
    /// Equal formatted forms and equal flags.
    bool isEqualToReferenceNumber(const ReferenceNumber &other) const;

    /// With the flag: left-aligned in 27; without: zero-padded on the left to 27.
    QString dtaExportString() const;
    /// Zero-padded on the left to 27, whatever the flag.
    QString ezagExportString() const;

    friend bool operator==(const ReferenceNumber &, const ReferenceNumber &) = default;

private:
    QString m_stringValue;
    bool m_shortAccountId = false;
};

} // namespace yorvel
