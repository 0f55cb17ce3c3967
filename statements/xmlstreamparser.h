#pragma once

#include "xmlpartdeserializer.h"

#include <platform/expected.h>

#include <QString>
#include <QStringView>

#include <optional>

class QIODevice;

namespace tarnwick {

/// Receives the events of an `XMLStreamParser`: element starts with their attributes, character
/// data in pieces and element ends, with names as `XMLStreamParser` tells.
class XMLParserDelegate {
public:
    virtual ~XMLParserDelegate() = default;

    /// The document element's local name and its namespace (empty when it has none), before
    /// its start; a delegate that cannot read such a document calls
    /// `refuse` here, and nothing of it is handed on.
    virtual void didBeginDocument(QStringView name, QStringView namespaceURI)
    {
        Q_UNUSED(name);
        Q_UNUSED(namespaceURI);
    }
    virtual void didStartElement(QStringView name, const XMLAttributes &attributes) = 0;
    virtual void foundCharacters(QStringView characters) = 0;
    /// Character data that is white space only; by default the same as any other.
    virtual void foundWhitespace(QStringView characters) { foundCharacters(characters); }
    /// Whether white space would be kept now; when not, it is not even converted.
    virtual bool takesWhitespace() const { return true; }
    virtual void didEndElement(QStringView name) = 0;
    /// Character data as the parser holds it, in whole UTF-8 characters. By default it is
    /// widened and passed on as white space or other characters; a delegate that collects text
    /// can take it as it is and spare a copy.
    virtual void foundUTF8Characters(const char *text, qsizetype length);

    /// The bytes of the document read so far, told before the parser takes the piece that
    /// ends there: where in the file the events that follow stand, to within one piece.
    virtual void didReadBytes(qint64 total) { Q_UNUSED(total); }

    /// Whether the delegate takes element names as the parser holds them, in UTF-8, through
    /// `didStartUTF8Element` and `didEndUTF8Element`; asked once, when the parse begins. A
    /// delegate that knows most names already spares widening each of them.
    virtual bool takesUTF8Names() const { return false; }
    /// A start, with its name null-terminated and its length in bytes, valid during the call
    /// only.
    virtual void didStartUTF8Element(const char *name, qsizetype length,
                                     const XMLAttributes &attributes)
    {
        Q_UNUSED(name);
        Q_UNUSED(length);
        Q_UNUSED(attributes);
    }
    /// The end of the innermost element whose start came through `didStartUTF8Element` and has
    /// not ended; the name is the start's. An end whose start was never handed on (the parse
    /// stopped at it) comes through `didEndElement`.
    virtual void didEndUTF8Element(const char *name) { Q_UNUSED(name); }

    /// Whether white space reaching the delegate now would change nothing; the parser then
    /// drops it without a call.
    bool dropsWhitespace() const { return m_dropsWhitespace; }

    /// Why the delegate asked the parse to stop, or none; the parser stops after the event.
    const std::optional<QString> &stopReason() const { return m_stopReason; }

    enum class StopKind {
        /// A limit of what the delegate keeps was passed.
        limit,
        /// The delegate does not read the document at all.
        refused,
        /// An element stands where the delegate knows none of its name.
        unexpectedElement,
    };
    /// Why the delegate stopped, once it has.
    StopKind stopKind() const { return m_stopKind; }

protected:
    XMLParserDelegate() = default;
    XMLParserDelegate(const XMLParserDelegate &) = delete;
    XMLParserDelegate &operator=(const XMLParserDelegate &) = delete;

    /// Stops the parse once the event in hand is done; the first reason given is kept.
    void stop(QString reason, StopKind kind = StopKind::limit)
    {
        if (m_stopReason)
            return;
        m_stopReason = std::move(reason);
        m_stopKind = kind;
    }

    /// Stops the parse because the document is not one the delegate reads.
    void refuse(QString reason) { stop(std::move(reason), StopKind::refused); }

    /// Tells the parser whether white space would change nothing now (see `dropsWhitespace`).
    void setDropsWhitespace(bool drops) { m_dropsWhitespace = drops; }

private:
    std::optional<QString> m_stopReason;
    StopKind m_stopKind = StopKind::limit;
    bool m_dropsWhitespace = false;
};

/// Runs over an XML document in one pass, straight from its device, and reports each event to a
/// delegate; no document tree is built.
///
/// Namespaces are resolved element by element as XML has them: a prefix declared on any element,
/// a default namespace declared again further in, a prefix declared and never used. The parser
/// resolves them itself over expat's plain names, with the checks of expat's namespace processing
/// (a prefix bound nowhere, undeclared or reserved, two prefixes making one attribute name twice,
/// a name with more than one colon), which would otherwise copy the namespace into every name.
/// An element in the document element's namespace reaches the delegate by its local name,
/// however its prefix is written; for a document without a namespace, that is an element in
/// none. Any other element reaches it by its namespace, `namespaceSeparator` and its local name
/// (an element in no namespace: the separator and its name), which no name of the document's
/// own namespace equals. Attributes keep the names expat gives them: an unprefixed one its plain
/// name. A prefix that no element declares makes the document not well-formed.
///
/// The text of CDATA sections is character data like any other. A document type declaration is
/// refused as soon as it begins, before any entity in it is declared or expanded: bank files
/// never carry one, and its entities are the way to make a small file cost gigabytes. What the
/// parser itself holds stays small however the document is shaped: nesting, and markup that
/// gives no event (a start tag, a comment), are limited.
class XMLStreamParser final {
public:
    /// Stands between an element's namespace and its local name; no XML text can hold it.
    static constexpr char namespaceSeparator = '\x01';

    /// An element name as the parser hands it on, written for a person: the local name in
    /// quotes, with the namespace it is in when that is not the document's.
    static QString displayName(QStringView name);

    /// How deeply elements may nest.
    static constexpr int maximumDepth = 256;
    /// How many bytes may pass without one event, which bounds the parser's own buffer.
    static constexpr qint64 maximumMarkupBytes = 1024 * 1024;

    struct Error {
        enum class Kind {
            /// Not well-formed, or the device failed.
            malformed,
            /// The document ends before its elements are closed: the file is cut off.
            truncated,
            /// A byte sequence is not in the encoding the document declares (UTF-8 when it
            /// declares none).
            encoding,
            /// The delegate does not read this document (see `XMLParserDelegate::refuse`).
            refused,
            /// The document has a document type declaration.
            documentType,
            /// Nesting, markup or the delegate's own limit was passed.
            limitExceeded,
            /// An element stands where the delegate knows no element of its name.
            unexpectedElement,
        };

        Kind kind = Kind::malformed;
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
