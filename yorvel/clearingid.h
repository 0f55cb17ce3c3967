#pragma once

#include "yorvel_export.h"

#include <QString>

#include <compare>

namespace yorvel {

/// A Swiss bank clearing number of 3 to 5 digits, kept as typed ("08390" and "8390" are the same
/// bank).
class YORVEL_EXPORT ClearingId {
public:
    ClearingId() = default;
    explicit ClearingId(const QString &string);

    QString string() const { return m_string; }
    void setString(const QString &string) { m_string = string; }

    /// 3, 4 or 5 characters, all decimal digits.
    bool isValid() const;
    bool isEmpty() const;
    bool isNotEmpty() const;
    /// The text without leading zeros; a text of zeros only stays as it is.
    QString displayString() const;
    /// Equal texts are the same; otherwise their integer values decide.
    std::weak_ordering compare(const ClearingId &other) const;
    /// The display forms are equal.
    bool isEqualToClearingId(const ClearingId &other) const;

    /// Left-aligned in 12 characters.
    QString dtaExportString() const;
    /// Two blanks and the display form, filled with "0" or cut to 8, then blank-padded to 15.
    QString ezagExportString() const;

    friend bool operator==(const ClearingId &, const ClearingId &) = default;

private:
    QString m_string;
};

} // namespace yorvel
