#include "postaccountnumberformatter.h"

#include <resources/localizedstrings.h>

#include <QStringList>

namespace tarnwick {

std::optional<QString> PostAccountNumberFormatter::stringForObjectValue(const QVariant &value) const
{
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString text = value.toString();
    if (text.isEmpty())
        return std::nullopt;
    const QString formatted = formatPostAccountNumber(text);
    if (!m_validator.isValid(formatted))
        return std::nullopt;
    return formatted;
}

std::optional<QVariant> PostAccountNumberFormatter::objectValue(const QString &text) const
{
    const QString formatted = formatPostAccountNumber(text);
    if (!m_validator.isValid(formatted))
        return std::nullopt;
    return QVariant(formatted);
}

platform::Expected<QVariant, QString>
PostAccountNumberFormatter::objectValueOrError(const QString &text) const
{
    if (std::optional<QVariant> value = objectValue(text))
        return *value;
    return platform::Unexpected(LocalizedStrings::postAccountNumberFormattingIncorrectNumber());
}

TextFormatter::PartialCheck
PostAccountNumberFormatter::isPartialStringValid(const QString &proposed) const
{
    if (proposed.isEmpty())
        return {true, std::nullopt};
    for (const QChar c : proposed) {
        if (c != u'-' && (c < u'0' || c > u'9'))
            return {false, std::nullopt};
    }
    if (proposed.size() > 11)
        return {false, std::nullopt};
    const QStringList parts = proposed.split(u'-');
    if (parts.size() > 3 || (parts.size() == 3 && parts[2].size() > 1))
        return {false, std::nullopt};
    return {true, std::nullopt};
}

} // namespace tarnwick
