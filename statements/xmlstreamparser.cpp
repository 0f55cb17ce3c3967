#include "xmlstreamparser.h"

#include <QIODevice>
#include <QXmlStreamReader>

namespace tarnwick {

platform::Expected<void, XMLStreamParser::Error> XMLStreamParser::parse(QIODevice &device,
                                                                        XMLParserDelegate &delegate)
{
    QXmlStreamReader reader(&device);
    reader.setNamespaceProcessing(false);
    // Only a few elements carry attributes; an element without any costs no map.
    const XMLAttributes noAttributes;
    XMLAttributes attributes;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            const QXmlStreamAttributes streamAttributes = reader.attributes();
            if (streamAttributes.isEmpty()) {
                delegate.didStartElement(reader.qualifiedName(), noAttributes);
                break;
            }
            attributes.clear();
            for (const QXmlStreamAttribute &attribute : streamAttributes)
                attributes.insert(attribute.qualifiedName().toString(),
                                  attribute.value().toString());
            delegate.didStartElement(reader.qualifiedName(), attributes);
            break;
        }
        case QXmlStreamReader::Characters:
            if (!reader.isCDATA())
                delegate.foundCharacters(reader.text());
            break;
        case QXmlStreamReader::EndElement:
            delegate.didEndElement(reader.qualifiedName());
            break;
        case QXmlStreamReader::NoToken:
        case QXmlStreamReader::Invalid:
        case QXmlStreamReader::StartDocument:
        case QXmlStreamReader::EndDocument:
        case QXmlStreamReader::Comment:
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
        case QXmlStreamReader::ProcessingInstruction:
            break;
        }
    }
    if (reader.hasError()) {
        return platform::Unexpected(
            Error{reader.lineNumber(), reader.columnNumber(), reader.errorString()});
    }
    return {};
}

} // namespace tarnwick
