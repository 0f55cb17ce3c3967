#pragma once

#include "xmlpartdeserializer.h"
#include "xmlstreamparser.h"

#include <QString>

#include <vector>

namespace tarnwick {

/// The event sink of a read: collects character data and hands every event to its part readers.
///
/// The readers stay the caller's; it reads them after the parse.
template<typename T = XMLPartDeserializerMethods>
class XMLDeserializer final : public XMLParserDelegate {
public:
    explicit XMLDeserializer(std::vector<T *> items)
        : m_items(std::move(items))
    {}

    const std::vector<T *> &items() const { return m_items; }
    const QString &collectedCharacters() const { return m_foundCharacters; }

    void didStartElement(QStringView name, const XMLAttributes &attributes) override
    {
        // Start tags leave the collected text alone: text before a child's start belongs to it.
        for (T *item : m_items)
            item->didStartElement(name, attributes);
    }

    void foundCharacters(QStringView characters) override { m_foundCharacters.append(characters); }

    void didEndElement(QStringView name) override
    {
        const QStringView text = QStringView(m_foundCharacters).trimmed();
        for (T *item : m_items)
            item->didEndElement(name, text);
        // Cleared only once every item has seen the end; the buffer keeps its capacity.
        m_foundCharacters.resize(0);
    }

private:
    std::vector<T *> m_items;
    QString m_foundCharacters;
};

} // namespace tarnwick
