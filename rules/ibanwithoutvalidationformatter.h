#pragma once

#include "ibanformatter.h"

#include <functional>

namespace tarnwick {

/// Lets the user type letters, digits and blanks and never refuses the result; a valid IBAN is
/// shown and kept grouped.
class IBANWithoutValidationFormatter final : public TextFormatter {
public:
    /// The characters (Unicode scalars) that typing may use; none means all.
    using CharacterSet = std::function<bool(char32_t)>;

    explicit IBANWithoutValidationFormatter(std::shared_ptr<const IBANFormatsProvider> formats =
                                                ExternalDataIBANFormatsProvider::shared());

    const std::optional<CharacterSet> &allowedCharacters() const { return m_allowedCharacters; }
    void setAllowedCharacters(std::optional<CharacterSet> characters);

    std::optional<QString> stringForObjectValue(const QVariant &value) const override;
    /// Always a text: the grouped IBAN, or the text as typed.
    std::optional<QVariant> objectValue(const QString &text) const override;
    PartialCheck isPartialStringValid(const QString &proposed) const override;

private:
    IBANFormatter m_formatter;
    std::optional<CharacterSet> m_allowedCharacters;
};

} // namespace tarnwick
