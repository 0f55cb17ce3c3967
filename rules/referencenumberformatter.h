#pragma once

#include <rules/textformatter.h>

namespace tarnwick {

/// Shows the 27-digit reference of an orange slip zero-padded, as 2 digits and five blocks of 5;
/// typing takes digits and blanks up to 27 digits.
class ReferenceNumberFormatter final : public TextFormatter {
public:
    std::optional<QString> stringForObjectValue(const QVariant &value) const override;
    std::optional<QString> editingStringForObjectValue(const QVariant &value) const;
    /// Always the display text of \a text.
    std::optional<QVariant> objectValue(const QString &text) const override;
    PartialCheck isPartialStringValid(const QString &proposed) const override;
};

namespace detail {

/// \a text with a blank inserted before each of \a offsets, taken largest first.
QString insertingBlanks(QString text, std::initializer_list<qsizetype> offsets);
/// The 27-digit reference: zero-padded on the left, blanks at 22, 17, 12, 7 and 2.
QString groupedQRReference(const QString &compact);

} // namespace detail

} // namespace tarnwick
