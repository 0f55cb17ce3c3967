#include "xmlstreamparser.h"

#include <QIODevice>
#include <QXmlStreamReader>

namespace tarnwick {

platform::Expected<QString, XMLStreamParser::Error>
XMLStreamParser::parse(QIODevice &device, XMLParserDelegate &delegate)
{
    QXmlStreamReader reader(&device);
    reader.setNamespaceProcessing(false);
    QString documentElement;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (documentElement.isEmpty())
                documentElement = reader.qualifiedName().toString();
            delegate.didStartElement(reader.qualifiedName(), XMLAttributes(reader.attributes()));
            break;
        case QXmlStreamReader::Characters:
            if (reader.isCDATA())
                break;
            if (reader.isWhitespace())
                delegate.foundWhitespace(reader.text());
            else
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
    return documentElement;
}

} // namespace tarnwick
