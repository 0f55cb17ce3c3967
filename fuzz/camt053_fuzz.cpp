// Account statements (camt.053), read whole and read entry by entry; and the names the parser
// resolves against expat's own namespace processing.
#include "fuzzapplication.h"

#include <statements/camt053reader.h>
#include <statements/xmlpartdeserializer.h>
#include <statements/xmlstreamparser.h>

#include <QBuffer>

#include <expat.h>

#include <cstring>
#include <string>

using tarnwick::Camt053Reader;
using tarnwick::XMLStreamParser;

namespace {

constexpr char separator = XMLStreamParser::namespaceSeparator;

void writeAttributes(std::string &log, const char *const *pairs)
{
    for (; pairs && pairs[0]; pairs += 2)
        log.append(" ").append(pairs[0]).append("=").append(pairs[1]);
}

/// Writes down the names the parser hands on.
class Recording final : public tarnwick::XMLParserDelegate {
public:
    std::string log;

    void didBeginDocument(QStringView name, QStringView namespaceURI) override
    {
        log += "document " + name.toString().toStdString() + " in " +
               namespaceURI.toString().toStdString() + "\n";
    }
    void didStartElement(QStringView, const tarnwick::XMLAttributes &) override {}
    void foundCharacters(QStringView) override {}
    void didEndElement(QStringView name) override
    {
        log += "end " + name.toString().toStdString() + "\n";
    }
    bool takesUTF8Names() const override { return true; }
    void didStartUTF8Element(const char *name, qsizetype length,
                             const tarnwick::XMLAttributes &attributes) override
    {
        if (qsizetype(std::strlen(name)) != length)
            __builtin_trap();
        log.append("start ").append(name);
        writeAttributes(log, attributes.pairs());
        log += "\n";
    }
    void didEndUTF8Element(const char *name) override { log.append("end ").append(name) += "\n"; }
};

/// The same names as expat's namespace processing gives them, named as the parser names them.
struct Oracle {
    std::string log;
    std::string documentNamespace;
    bool begun = false;

    std::string name(const char *expanded) const
    {
        const char *at = std::strchr(expanded, separator);
        const std::string uri = at ? std::string(expanded, at) : std::string();
        const char *local = at ? at + 1 : expanded;
        return uri == documentNamespace ? std::string(local) : uri + separator + local;
    }

    static void XMLCALL start(void *data, const XML_Char *name, const XML_Char **attributes)
    {
        auto &oracle = *static_cast<Oracle *>(data);
        if (!oracle.begun) {
            oracle.begun = true;
            const char *at = std::strchr(name, separator);
            oracle.documentNamespace = at ? std::string(name, at) : std::string();
            oracle.log += std::string("document ") + (at ? at + 1 : name) + " in " +
                          oracle.documentNamespace + "\n";
        }
        oracle.log += "start " + oracle.name(name);
        writeAttributes(oracle.log, attributes);
        oracle.log += "\n";
    }
    static void XMLCALL end(void *data, const XML_Char *name)
    {
        auto &oracle = *static_cast<Oracle *>(data);
        oracle.log += "end " + oracle.name(name) + "\n";
    }
};

/// Traps where the parser's names or its judgement of the document differ from expat's
/// namespace processing. Documents the parser refuses for its own reasons (a document type, an
/// encoding it reads through Qt, its limits) are left out.
void checkNamespaces(const QByteArray &bytes)
{
    if (bytes.contains("<!DOCTYPE") || bytes.contains("encoding"))
        return;
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    Recording recording;
    const auto parsed = XMLStreamParser::parse(buffer, recording);
    using Kind = XMLStreamParser::Error::Kind;
    if (!parsed && parsed.error().kind != Kind::malformed && parsed.error().kind != Kind::truncated)
        return;

    Oracle oracle;
    XML_Parser expat = XML_ParserCreateNS(nullptr, separator);
    XML_SetUserData(expat, &oracle);
    XML_SetElementHandler(expat, Oracle::start, Oracle::end);
    const bool sound =
        XML_Parse(expat, bytes.constData(), int(bytes.size()), XML_FALSE) == XML_STATUS_OK &&
        XML_Parse(expat, "", 0, XML_TRUE) == XML_STATUS_OK;
    XML_ParserFree(expat);
    if (sound != parsed.has_value() || oracle.log != recording.log)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    tarnwick::fuzz::ensureApplication();
    QByteArray bytes = tarnwick::fuzz::bytes(data, size);
    checkNamespaces(bytes);
    QBuffer whole(&bytes);
    whole.open(QIODevice::ReadOnly);
    const auto read = Camt053Reader::read(whole);
    QBuffer streamed(&bytes);
    streamed.open(QIODevice::ReadOnly);
    qsizetype entries = 0;
    const auto handed = Camt053Reader::read(streamed, [&](qsizetype, auto) { ++entries; });
    // Both ways of reading must agree on whether the message is sound.
    if (read.error.has_value() != handed.error.has_value())
        __builtin_trap();
    // And on the entries: none may be lost or added on either way, and the statements agree.
    if (!read.error.has_value()) {
        qsizetype kept = 0;
        for (const auto &statement : read.statement.statements)
            kept += statement.entities.size();
        if (kept != entries ||
            read.statement.statements.size() != handed.statement.statements.size())
            __builtin_trap();
    }
    return 0;
}
