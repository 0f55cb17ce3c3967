#include "lightibanformatter.h"

namespace tarnwick {

LightIBANFormatter::LightIBANFormatter(std::shared_ptr<const IBANFormatsProvider> formats)
    : m_ibanFormatter({}, std::move(formats))
{}

std::optional<QString> LightIBANFormatter::stringForObjectValue(const QVariant &value) const
{
    if (std::optional<QString> grouped = m_ibanFormatter.stringForObjectValue(value))
        return grouped;
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    return std::nullopt;
}

std::optional<QVariant> LightIBANFormatter::objectValue(const QString &text) const
{
    return QVariant(text);
}

TextFormatter::PartialCheck LightIBANFormatter::isPartialStringValid(const QString &) const
{
    return {true, std::nullopt};
}

} // namespace tarnwick
