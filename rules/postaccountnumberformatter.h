#pragma once

#include "editingformatter.h"
#include "postaccountnumbervalidator.h"

namespace tarnwick {

/// Shows and takes valid postal account numbers in their written form, inserting the dashes.
class PostAccountNumberFormatter final : public EditingFormatter {
public:
    /// The written form of a valid number; nothing for any other value.
    std::optional<QString> stringForObjectValue(const QVariant &value) const override;
    /// The written form of a valid number.
    std::optional<QVariant> objectValue(const QString &text) const override;
    platform::Expected<QVariant, QString> objectValueOrError(const QString &text) const override;
    /// Digits and dashes, at most 11 characters, three parts, one check digit.
    PartialCheck isPartialStringValid(const QString &proposed) const override;

private:
    PostAccountNumberValidator m_validator;
};

} // namespace tarnwick
