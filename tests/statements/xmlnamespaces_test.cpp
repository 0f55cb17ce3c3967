// The parser resolves namespaces itself, over expat without its namespace processing; what it
// hands on must be what expat's own namespace processing would give, document for document.
#include <statements/xmlpartdeserializer.h>
#include <statements/xmlstreamparser.h>

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <expat.h>

#include <cstring>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

// Runs a table of small documents, sound and broken, through expat's namespace processing and then
// through XMLStreamParser, and compares what each reports. Oracle collects expat's callbacks as
// lines of text, and RecordingDelegate writes the parser's callbacks in the same wording, so the
// two lists can be compared as they stand. Expat goes first for each document, since its events,
// verdict, error code and line are the expected values for the two parser runs that follow. Both
// sides join a namespace and a local name with the same separator, without which the names could
// not match.
constexpr char separator = XMLStreamParser::namespaceSeparator;

// Walks a flat array of name, value, name, value that ends in a null name; a null array gives an
// empty text. The pairs "a", "1", "b", "2" become " a=1 b=2", so a difference in attribute order
// shows up as well.
QString attributesText(const char *const *pairs)
{
    QString text;
    for (; pairs && pairs[0]; pairs += 2)
        text += u" "_s + QString::fromUtf8(pairs[0]) + u"="_s + QString::fromUtf8(pairs[1]);
    return text;
}

/// Writes down every event, by the names the parser hands on.
class RecordingDelegate final : public XMLParserDelegate {
public:
    explicit RecordingDelegate(bool utf8)
        : m_utf8(utf8)
    {}

    QStringList events;

    void didBeginDocument(QStringView name, QStringView namespaceURI) override
    {
        events << u"document "_s + name.toString() + u" in "_s + namespaceURI.toString();
    }
    void didStartElement(QStringView name, const XMLAttributes &attributes) override
    {
        events << u"start "_s + name.toString() + attributesText(attributes.pairs());
    }
    // Namespaces do not touch text, and the oracle sets no handler for it either.
    void foundCharacters(QStringView) override {}
    void didEndElement(QStringView name) override { events << u"end "_s + name.toString(); }
    bool takesUTF8Names() const override { return m_utf8; }
    void didStartUTF8Element(const char *name, qsizetype length,
                             const XMLAttributes &attributes) override
    {
        // The name is read below up to its terminating null, so the length handed along has to
        // agree with that.
        EXPECT_EQ(length, qsizetype(std::strlen(name)));
        events << u"start "_s + QString::fromUtf8(name) + attributesText(attributes.pairs());
    }
    void didEndUTF8Element(const char *name) override
    {
        events << u"end "_s + QString::fromUtf8(name);
    }

private:
    bool m_utf8;
};

/// The same events as expat's namespace processing gives them, named as the parser names them.
struct Oracle {
    QStringList events;
    QByteArray documentNamespace;
    // A flag of its own, because an empty documentNamespace is also the proper value once a root
    // without a namespace has been seen.
    bool begun = false;

    // Drops the namespace from names in the root's namespace and keeps it on others. With the root
    // in "u", expat's "u", separator, "A" becomes "A", while a name in "v" stays whole.
    QString name(const char *expanded) const
    {
        const char *at = std::strchr(expanded, separator);
        const QByteArray uri = at ? QByteArray(expanded, at - expanded) : QByteArray();
        const char *local = at ? at + 1 : expanded;
        if (uri == documentNamespace)
            return QString::fromUtf8(local);
        // An element without a namespace, inside a document that has one, comes out with a leading
        // separator: the "c" with xmlns='' in the first document is the separator and then "c".
        return QString::fromUtf8(uri + separator + local);
    }

    // Static, as expat takes plain function pointers; the oracle comes back through the user data.
    static void XMLCALL start(void *data, const XML_Char *name, const XML_Char **attributes)
    {
        auto &oracle = *static_cast<Oracle *>(data);
        // The root's namespace must be stored before the start event below is written, as name()
        // compares against it.
        if (!oracle.begun) {
            oracle.begun = true;
            const char *at = std::strchr(name, separator);
            oracle.documentNamespace = at ? QByteArray(name, at - name) : QByteArray();
            oracle.events << u"document "_s + QString::fromUtf8(at ? at + 1 : name) + u" in "_s +
                                 QString::fromUtf8(oracle.documentNamespace);
        }
        // Attribute names stay as expat expands them, even in the document's own namespace; only
        // element names are shortened.
        oracle.events << u"start "_s + oracle.name(name) + attributesText(attributes);
    }
    static void XMLCALL end(void *data, const XML_Char *name)
    {
        auto &oracle = *static_cast<Oracle *>(data);
        oracle.events << u"end "_s + oracle.name(name);
    }
};

TEST(XMLStreamParser, ResolvesNamespacesAsExpatsNamespaceProcessingDoes)
{
    const char *documents[] = {
        // Default namespaces declared, undeclared and declared again; a prefix for the same.
        "<r xmlns='u'><a/><p:b xmlns:p='u'/><c xmlns=''><d/></c><e xmlns='v'><f/></e><g/></r>",
        "<p:r xmlns:p='u'><s xmlns:p='v'><p:t/></s><p:t/><t/></p:r>",
        "<c:Document xmlns:c='u' xmlns='v'><c:A/><A/></c:Document>",
        // A document without a namespace.
        "<r><a/><p:b xmlns:p='u'/><c xmlns='w'><d/></c><e xmlns=''/></r>",
        "<r xmlns=''><a/></r>",
        // Attributes: prefixed ones by their namespace, declarations left out, the prefix "xml"
        // bound without a declaration, a declaration after its use on the same element.
        "<r xmlns:p='u' xmlns:q='v' p:a='1' a='2' q:a='3' xml:lang='de'>"
        "<s xmlns:xml='http://www.w3.org/XML/1998/namespace' xml:space='preserve'/></r>",
        "<r><p:s p:a='1' xmlns:p='u' b='2'/></r>",
        "<r xmlnsx='1' xmlns:xmlnsx='w' xmlnsx:q='2' xmlns:p='u' p:xmlns='3'/>",
        // Names that XML's namespaces do not allow.
        "<r><x:s/></r>",
        "<x:r/>",
        "<r><s x:a='1'/></r>",
        "<r><s xmlns:a=''/></r>",
        "<r><s xmlns:xml='u'/></r>",
        "<r><s xmlns:xmlns='u'/></r>",
        "<r><s xmlns:p='http://www.w3.org/2000/xmlns/'/></r>",
        "<r><s xmlns='http://www.w3.org/XML/1998/namespace'/></r>",
        "<r><s xmlns:p='http://www.w3.org/XML/1998/namespace'/></r>",
        "<r xmlns:p='u' xmlns:q='u'><s p:a='1' q:a='2'/></r>",
        "<r xmlns:a='u'><a:b:c/></r>",
        "<r><:a/></r>",
        "<r xmlns:a='u'><a:/></r>",
        "<r><s xmlns:a='u' a:b:c='1'/></r>",
        "<r xmlns:='u'/>",
        "<r><?a:b x?></r>",
        // A local name begins as a name does.
        "<r xmlns:a='u'><a:_b/><a:\xc3\xa9"
        "b/><a:b8/></r>",
        "<r xmlns:a='u'><a:8/></r>",
        "<r xmlns:8a='u'/>",
        "<r xmlns:a='u' a:.x='1'/>",
        "<r xmlns:a='u'><a:\xc2\xb7"
        "b/></r>",
    };
    for (const char *document : documents) {
        SCOPED_TRACE(document);
        // Made anew for each document, since the root's namespace and the begun flag last as long
        // as the oracle.
        Oracle oracle;
        XML_Parser expat = XML_ParserCreateNS(nullptr, separator);
        XML_SetUserData(expat, &oracle);
        XML_SetElementHandler(expat, Oracle::start, Oracle::end);
        // The whole document goes in as one final piece, so expat's verdict covers its end too.
        const bool sound =
            XML_Parse(expat, document, int(std::strlen(document)), XML_TRUE) == XML_STATUS_OK;
        // The code and line belong to the expat parser and have to be read before it is freed.
        const XML_Error code = XML_GetErrorCode(expat);
        const auto line = qint64(XML_GetCurrentLineNumber(expat));
        XML_ParserFree(expat);

        for (const bool utf8 : {true, false}) {
            SCOPED_TRACE(utf8 ? "UTF-8 names" : "widened names");
            QBuffer buffer;
            buffer.setData(document);
            buffer.open(QIODevice::ReadOnly);
            RecordingDelegate delegate(utf8);
            const auto parsed = XMLStreamParser::parse(buffer, delegate);
            // Compared before the verdict, so that a broken document must also give the same
            // events up to its fault.
            EXPECT_EQ(delegate.events, oracle.events);
            // Ends the test on a mismatch, as the checks below read an error that exists only when
            // parsing failed.
            ASSERT_EQ(parsed.has_value(), sound);
            if (sound)
                continue;
            EXPECT_EQ(parsed.error().kind, XMLStreamParser::Error::Kind::malformed);
            EXPECT_EQ(parsed.error().line, line);
            // An unbound prefix, as in "<r><x:s/></r>", has a message of the parser's own; other
            // faults carry expat's wording.
            EXPECT_EQ(parsed.error().message,
                      code == XML_ERROR_UNBOUND_PREFIX
                          ? u"A name here has a namespace prefix that no element declares."_s
                          : QString::fromUtf8(XML_ErrorString(code)));
        }
    }
}

} // namespace
} // namespace tarnwick
