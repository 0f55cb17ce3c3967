/*
 * Stores an element's text only at the end met at depth 1.
 */
#include "xmlpartdeserializer.h"

namespace tarnwick {

XMLStringDeserializer::XMLStringDeserializer(QString key)
    : m_key(std::move(key))
{}

bool XMLStringDeserializer::didEndElement(QStringView name, QStringView text)
{
    const bool finished = didEndLeafElement(name, text);
    if (finished) {
        m_element = keptText(text);
        // Charges the full length even when the kept string is shared.
        chargeText(text.size());
    }
    return finished;
}

} // namespace tarnwick
