#include "xmlpartdeserializer.h"

namespace tarnwick::detail {

bool XMLDepth::didStartElement(std::int64_t &depth, QStringView key,
                               std::span<XMLPartDeserializerMethods *const> children,
                               QStringView name, const XMLAttributes &attributes)
{
    if (name == key) {
        increment(depth);
        return true;
    }
    if (depth == 1) {
        for (XMLPartDeserializerMethods *child : children)
            child->didStartElement(name, attributes);
    }
    return false;
}

bool XMLDepth::didEndElement(std::int64_t &depth, QStringView key,
                             std::span<XMLPartDeserializerMethods *const> children,
                             QStringView name, QStringView text)
{
    if (name == key) {
        decrement(depth);
        if (depth == 0) {
            depth = finishedMark;
            return true;
        }
    }
    if (depth >= 1) {
        for (XMLPartDeserializerMethods *child : children)
            child->didEndElement(name, text);
    }
    return false;
}

bool XMLDepth::didEndLeafElement(std::int64_t &depth, QStringView key, QStringView name)
{
    if (name != key)
        return false;
    if (depth == 1) {
        depth = finishedMark;
        return true;
    }
    decrement(depth);
    return false;
}

} // namespace tarnwick::detail

namespace tarnwick {

XMLStringDeserializer::XMLStringDeserializer(QString key)
    : m_key(std::move(key))
{}

bool XMLStringDeserializer::didEndElement(QStringView name, QStringView text)
{
    const bool finished = didEndLeafElement(name, text);
    if (finished)
        m_element = text.toString();
    return finished;
}

} // namespace tarnwick
