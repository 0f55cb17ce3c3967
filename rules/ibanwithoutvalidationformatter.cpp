/*
 * Tries the strict `IBANFormatter` first and falls back to the unchanged text, so both conversion
 * directions share `stringForObjectValue`. Typing is checked character by character only, without
 * regrouping.
 */
#include "ibanwithoutvalidationformatter.h"

#include <QChar>

namespace tarnwick {

// The empty country list makes the inner formatter allow all countries.
IBANWithoutValidationFormatter::IBANWithoutValidationFormatter(
    std::shared_ptr<const IBANFormatsProvider> formats)
    : m_formatter({}, std::move(formats))
    , m_allowedCharacters(
          [](char32_t c) { return c == U' ' || QChar::isLetterOrNumber(c) || QChar::isMark(c); })
{}

// A given set must hold a callable function, as an empty `std::function` throws when it is called.
void IBANWithoutValidationFormatter::setAllowedCharacters(std::optional<CharacterSet> characters)
{
    m_allowedCharacters = std::move(characters);
}

std::optional<QString>
IBANWithoutValidationFormatter::stringForObjectValue(const QVariant &value) const
{
    if (std::optional<QString> grouped = m_formatter.stringForObjectValue(value))
        return grouped;
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    return std::nullopt;
}

std::optional<QVariant> IBANWithoutValidationFormatter::objectValue(const QString &text) const
{
    // The argument is a string variant, so a result is certain. Unlike with `IBANFormatter`, the
    // value of a valid IBAN keeps its blanks.
    return QVariant(stringForObjectValue(QVariant(text)).value_or(text));
}

TextFormatter::PartialCheck
IBANWithoutValidationFormatter::isPartialStringValid(const QString &proposed) const
{
    if (proposed.isEmpty() || !m_allowedCharacters)
        return {true, std::nullopt};
    for (const uint c : proposed.toUcs4()) {
        if (!(*m_allowedCharacters)(c))
            return {false, std::nullopt};
    }
    return {true, std::nullopt};
}

} // namespace tarnwick
