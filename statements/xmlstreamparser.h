#pragma once

#include "xmlpartdeserializer.h"

#include <platform/expected.h>

#include <QString>
#include <QStringView>

class QIODevice;

namespace tarnwick {

/// Receives the events of an `XMLStreamParser`: element starts with their attributes, character
/// data in pieces and element ends, with names exactly as written (prefix included).
class XMLParserDelegate {
public:
    virtual ~XMLParserDelegate() = default;

    virtual void didStartElement(QStringView name, const XMLAttributes &attributes) = 0;
    virtual void foundCharacters(QStringView characters) = 0;
    /// Character data that is white space only; by default the same as any other.
    virtual void foundWhitespace(QStringView characters) { foundCharacters(characters); }
    virtual void didEndElement(QStringView name) = 0;

protected:
    XMLParserDelegate() = default;
    XMLParserDelegate(const XMLParserDelegate &) = delete;
    XMLParserDelegate &operator=(const XMLParserDelegate &) = delete;
};

/// Runs over an XML document in one pass, straight from its device, and reports each event to a
/// delegate; no document tree is built.
///
/// Namespaces are not resolved, so that a file with an undeclared prefix still reads; CDATA
/// sections are not reported; external entities are never loaded and internal ones are expanded
/// only up to the stream reader's limit, past which the document counts as malformed.
class XMLStreamParser final {
public:
    struct Error {
        qint64 line = 0;
        qint64 column = 0;
        QString message;

        friend bool operator==(const Error &, const Error &) = default;
    };

    /// Parses the whole document and gives the name of its document element (empty when it has
    /// none); stops at the first fault with where and what it was.
    static platform::Expected<QString, Error> parse(QIODevice &device, XMLParserDelegate &delegate);
};

} // namespace tarnwick
