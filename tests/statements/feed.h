#pragma once

#include <statements/xmldeserializer.h>
#include <statements/xmlstreamparser.h>

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>

namespace tarnwick::test {

/// Runs a small inline document through the sink and the given top-level readers.
template<typename... Readers>
platform::Expected<QString, XMLStreamParser::Error> feed(const char *xml, Readers &...readers)
{
    QBuffer buffer;
    buffer.setData(QByteArray(xml));
    buffer.open(QIODevice::ReadOnly);
    XMLDeserializer<> sink({static_cast<XMLPartDeserializerMethods *>(&readers)...});
    return XMLStreamParser::parse(buffer, sink);
}

/// The value of one reader after it has read `xml`.
template<typename Reader>
typename Reader::Element readWith(Reader &reader, const char *xml)
{
    const auto parsed = feed(xml, reader);
    EXPECT_TRUE(parsed.has_value()) << xml;
    return reader.makeElement();
}

} // namespace tarnwick::test
