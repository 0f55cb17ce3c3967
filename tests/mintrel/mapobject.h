/*
 * Builds template values for tests in short nested calls: object, list, text and integer wrap
 * plain data, and MapObject answers key lookups from a hash filled once at construction.
 */
#pragma once

#include <mintrel/templateobject.h>
#include <mintrel/templatevalue.h>

#include <QHash>
#include <QString>

#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>

namespace mintrel::test {

/// An object whose keys are exactly the ones it is made with.
class MapObject final : public TemplateObject {
public:
    explicit MapObject(std::initializer_list<std::pair<QString, TemplateValue>> values,
                       std::optional<QString> text = std::nullopt)
        : m_text(std::move(text))
    {
        // If a key is given twice, the later value replaces the earlier one.
        for (const auto &[key, value] : values)
            m_values.insert(key, value);
    }

    std::optional<TemplateValue> value(QStringView key) const override
    {
        const auto found = m_values.constFind(key.toString());
        // No value means an unknown key, which differs from a key that holds a null value.
        if (found == m_values.cend())
            return std::nullopt;
        return *found;
    }
    std::optional<QString> text() const override { return m_text; }

private:
    QHash<QString, TemplateValue> m_values;
    std::optional<QString> m_text;
};

// The optional text is what the object's text() returns; left out, the object has none.
inline TemplateValue object(std::initializer_list<std::pair<QString, TemplateValue>> values,
                            std::optional<QString> text = std::nullopt)
{
    return TemplateValue::fromObject(std::make_shared<MapObject>(values, std::move(text)));
}

inline TemplateValue text(const char *value)
{
    return TemplateValue::fromText(QString::fromUtf8(value));
}

inline TemplateValue integer(qint64 value)
{
    return TemplateValue::fromInteger(value);
}

inline TemplateValue list(std::initializer_list<TemplateValue> values)
{
    return TemplateValue::fromList(TemplateValue::List(values));
}

} // namespace mintrel::test
