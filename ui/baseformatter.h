#pragma once

#include <rules/textformatter.h>

#include <functional>
#include <optional>

namespace tarnwick {

/// Limits the length of a text field, trims its value, forces a letter case and restricts the
/// characters that may be typed.
class BaseFormatter final : public TextFormatter {
public:
    enum class CaseSensitive { none = 0, uppercased = 1, lowercased = 2, capitalized = 3 };
    /// The characters (Unicode scalars) that typing may use.
    using CharacterSet = std::function<bool(char32_t)>;
    static std::optional<CaseSensitive> caseSensitiveFromRaw(int raw);

    /// \a maxLength below 1 means no limit; \a allowedCharacters restricts typing when given.
    BaseFormatter(int maxLength, bool isClipped, CaseSensitive caseSensitive,
                  std::optional<CharacterSet> allowedCharacters = std::nullopt);

    int maxLength() const { return m_maxLength; }
    void setMaxLength(int maxLength) { m_maxLength = maxLength; }
    bool isClipped() const { return m_isClipped; }
    void setClipped(bool isClipped) { m_isClipped = isClipped; }
    CaseSensitive caseSensitive() const { return m_caseSensitive; }
    int rawCaseSensitive() const { return static_cast<int>(m_caseSensitive); }
    /// An integer outside 0 to 3 sets none.
    void setRawCaseSensitive(int raw);
    const std::optional<CharacterSet> &allowedCharacters() const { return m_allowedCharacters; }

    /// \a text with the case rule applied.
    QString applyingCase(const QString &text) const;

    std::optional<QString> stringForObjectValue(const QVariant &value) const override;
    /// Always a text: trimmed when clipped, cut to maxLength characters, in the case rule.
    std::optional<QVariant> objectValue(const QString &text) const override;
    /// Never valid as proposed: refused when longer than maxLength UTF-16 units or holding a
    /// character outside the allowed set, else replaced by the text in the case rule.
    PartialCheck isPartialStringValid(const QString &proposed) const override;

private:
    QString cut(const QString &text) const;

    int m_maxLength = -1;
    bool m_isClipped = true;
    CaseSensitive m_caseSensitive = CaseSensitive::none;
    std::optional<CharacterSet> m_allowedCharacters;
};

} // namespace tarnwick
