#pragma once

#include <rules/textformatter.h>

namespace tarnwick {

/// Shows the reference of a QR bill in blocks: a 27-digit QR reference zero-padded as 2 digits
/// and five blocks of 5, an RF creditor reference with its "RF" and zero-padded in blocks of 4.
class QRReferenceNumberFormatter final : public TextFormatter {
public:
    std::optional<QString> stringForObjectValue(const QVariant &value) const override;
    std::optional<QString> editingStringForObjectValue(const QVariant &value) const;
    /// Always the display text of \a text without blanks.
    std::optional<QVariant> objectValue(const QString &text) const override;
    /// Digits and ASCII letters up to 27 characters besides blanks, shown upper-cased.
    PartialCheck isPartialStringValid(const QString &proposed) const override;
};

} // namespace tarnwick
