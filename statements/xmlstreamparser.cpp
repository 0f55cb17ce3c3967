#include "xmlstreamparser.h"

#include "xmltextbuffer.h"

#include <QIODevice>
#include <QStringDecoder>

#include <expat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

constexpr int chunkSize = 64 * 1024;

/// The state of one parse, shared by the expat callbacks.
struct ParseState {
    ParseState(XML_Parser parser_, XMLParserDelegate &delegate_)
        : parser(parser_)
        , delegate(delegate_)
    {}

    XML_Parser parser = nullptr;
    XMLParserDelegate &delegate;
    QString documentElement;
    bool documentBegun = false;
    /// The document element's namespace followed by the separator, as expat begins the name of
    /// every element in it; empty for a document without a namespace.
    std::string documentNamespace;
    /// For each open element, where its local name begins in expat's name when it is an element
    /// of the document's namespace, else -1: its end has the same name, and needs no look.
    std::vector<int> localStarts;
    /// The name of an element in no namespace in a document that has one.
    std::string otherName;
    /// The encoding the XML declaration names, or none.
    std::optional<QString> declaredEncoding;
    /// The first bytes of the document, which tell UTF-16 from the 8-bit encodings.
    QByteArray head;
    std::optional<XMLStreamParser::Error> failure;
    /// The names of the open elements, widened, one after the other; an end tag is the name of
    /// its start, so its name is taken from here rather than widened again.
    XMLTextBuffer openNames;
    std::vector<qsizetype> openNameStarts;
    int depth = 0;
    quint64 events = 0;
};

/// Widens an element name onto the open names; names are short and nearly always ASCII, which
/// is widened several bytes at once.
QStringView pushName(const char *name, ParseState &state)
{
    XMLTextBuffer &names = state.openNames;
    const qsizetype start = names.size();
    state.openNameStarts.push_back(start);
    names.appendUTF8String(name);
    return names.view().sliced(start);
}

/// The name of the innermost open element.
QStringView topName(const ParseState &state)
{
    return state.openNames.view().sliced(state.openNameStarts.back());
}

void popName(ParseState &state)
{
    state.openNames.truncate(state.openNameStarts.back());
    state.openNameStarts.pop_back();
}

[[gnu::noinline]] void fail(ParseState &state, XMLStreamParser::Error::Kind kind, QString message)
{
    if (!state.failure) {
        state.failure = XMLStreamParser::Error{kind, qint64(XML_GetCurrentLineNumber(state.parser)),
                                               qint64(XML_GetCurrentColumnNumber(state.parser)) + 1,
                                               std::move(message)};
    }
    XML_StopParser(state.parser, XML_FALSE);
}

[[gnu::noinline]] void stopForDelegate(ParseState &state)
{
    using Kind = XMLStreamParser::Error::Kind;
    Kind kind = Kind::limitExceeded;
    switch (state.delegate.stopKind()) {
    case XMLParserDelegate::StopKind::limit:
        break;
    case XMLParserDelegate::StopKind::refused:
        kind = Kind::refused;
        break;
    case XMLParserDelegate::StopKind::unexpectedElement:
        kind = Kind::unexpectedElement;
        break;
    }
    fail(state, kind, *state.delegate.stopReason());
}

/// Checked after every event, so kept inline; the failure itself is rare and kept out of line.
inline void checkDelegate(ParseState &state)
{
    if (state.delegate.stopReason()) [[unlikely]]
        stopForDelegate(state);
}

/// The name of an element outside the document's namespace: expat's own, namespace and local
/// name apart, or the local name behind the separator for an element in no namespace. Either
/// way the separator is in it, and no reader takes it for one of the document's names.
[[gnu::noinline]] const char *otherName(ParseState &state, const char *name)
{
    if (std::strchr(name, XMLStreamParser::namespaceSeparator))
        return name;
    state.otherName.assign(1, XMLStreamParser::namespaceSeparator);
    state.otherName += name;
    return state.otherName.c_str();
}

/// The name an element's start is handed on with: its local name when it is in the document's
/// namespace (in none, for a document without one), else `otherName`.
inline const char *startName(ParseState &state, const char *name)
{
    const std::string &documentNamespace = state.documentNamespace;
    int local = -1;
    if (!documentNamespace.empty()) {
        if (std::strncmp(name, documentNamespace.data(), documentNamespace.size()) == 0)
            local = int(documentNamespace.size());
    } else if (!std::strchr(name, XMLStreamParser::namespaceSeparator)) {
        local = 0;
    }
    state.localStarts.push_back(local);
    return local >= 0 ? name + local : otherName(state, name);
}

/// The name an element's end is handed on with, the same as its start's.
inline const char *endName(ParseState &state, const char *name)
{
    const int local = state.localStarts.back();
    state.localStarts.pop_back();
    return local >= 0 ? name + local : otherName(state, name);
}

/// Takes the document element's namespace and tells the delegate; false when the delegate
/// refused the document.
[[gnu::noinline]] bool beginDocument(ParseState &state, const char *name)
{
    state.documentBegun = true;
    const char *separator = std::strchr(name, XMLStreamParser::namespaceSeparator);
    const QString namespaceURI = separator ? QString::fromUtf8(name, separator - name) : QString();
    const char *local = separator ? separator + 1 : name;
    if (separator)
        state.documentNamespace.assign(name, size_t(separator - name) + 1);
    state.documentElement = QString::fromUtf8(local);
    state.delegate.didBeginDocument(state.documentElement, namespaceURI);
    checkDelegate(state);
    return !state.failure;
}

[[gnu::noinline]] void failForDepth(ParseState &state)
{
    fail(state, XMLStreamParser::Error::Kind::limitExceeded,
         u"Elements are nested more than %1 deep."_s.arg(XMLStreamParser::maximumDepth));
}

/// The start handler for a delegate that takes names widened.
void XMLCALL startElement(void *data, const XML_Char *name, const XML_Char **attributes)
{
    auto &state = *static_cast<ParseState *>(data);
    ++state.events;
    // Taken before anything else: the end of an empty element still follows a stop.
    const QStringView wideName = pushName(startName(state, name), state);
    if (++state.depth > XMLStreamParser::maximumDepth) {
        failForDepth(state);
        return;
    }
    state.delegate.didStartElement(wideName, XMLAttributes(attributes));
    checkDelegate(state);
}

void XMLCALL endElement(void *data, const XML_Char *name)
{
    auto &state = *static_cast<ParseState *>(data);
    ++state.events;
    --state.depth;
    endName(state, name);
    // Expat checks that an end tag names the element it closes before it reports it.
    state.delegate.didEndElement(topName(state));
    popName(state);
    checkDelegate(state);
}

/// The start handler for a delegate that takes UTF-8 names, which are handed on as expat has
/// them, but for the namespace of the document's elements.
void XMLCALL startUTF8Element(void *data, const XML_Char *name, const XML_Char **attributes)
{
    auto &state = *static_cast<ParseState *>(data);
    ++state.events;
    const char *handed = startName(state, name);
    if (++state.depth > XMLStreamParser::maximumDepth) {
        failForDepth(state);
        return;
    }
    state.delegate.didStartUTF8Element(handed, XMLAttributes(attributes));
    checkDelegate(state);
}

void XMLCALL endUTF8Element(void *data, const XML_Char *name)
{
    auto &state = *static_cast<ParseState *>(data);
    ++state.events;
    const char *handed = endName(state, name);
    // Only a start that passed the nesting limit stops there without being handed on; the end
    // of that element, when it is empty, still comes.
    if (state.depth-- > XMLStreamParser::maximumDepth) {
        state.delegate.didEndElement(pushName(handed, state));
        popName(state);
    } else {
        state.delegate.didEndUTF8Element(handed);
    }
    checkDelegate(state);
}

/// The events of a document the delegate refused, of which expat still reports the end of the
/// document element when it is empty: nothing of the document goes on.
void XMLCALL ignoredStart(void *data, const XML_Char *, const XML_Char **)
{
    auto &state = *static_cast<ParseState *>(data);
    ++state.events;
    ++state.depth;
}

void XMLCALL ignoredEnd(void *data, const XML_Char *)
{
    auto &state = *static_cast<ParseState *>(data);
    ++state.events;
    --state.depth;
}

/// The start of the document element, which tells the namespace of the document's elements.
void XMLCALL startDocumentElement(void *data, const XML_Char *name, const XML_Char **attributes)
{
    auto &state = *static_cast<ParseState *>(data);
    if (!beginDocument(state, name)) {
        XML_SetElementHandler(state.parser, ignoredStart, ignoredEnd);
        ignoredStart(data, name, attributes);
        return;
    }
    if (state.delegate.takesUTF8Names()) {
        XML_SetElementHandler(state.parser, startUTF8Element, endUTF8Element);
        startUTF8Element(data, name, attributes);
    } else {
        XML_SetElementHandler(state.parser, startElement, endElement);
        startElement(data, name, attributes);
    }
}

/// Hands character data on; out of line, so that the handler saves no registers for the white
/// space it drops.
[[gnu::noinline]] void deliverCharacters(ParseState &state, const XML_Char *text, int length)
{
    state.delegate.foundUTF8Characters(text, length);
    checkDelegate(state);
}

/// Character data, that of CDATA sections included: the text of a CDATA section is text like
/// any other, and a bank that writes one means what it holds.
void XMLCALL characterData(void *data, const XML_Char *text, int length)
{
    auto &state = *static_cast<ParseState *>(data);
    ++state.events;
    // Most character data is indentation between tags, which the delegate would drop anyway;
    // expat hands each line break on its own, which is the commonest of all.
    if (state.delegate.dropsWhitespace() &&
        ((length == 1 && text[0] == '\n') || XMLTextBuffer::isWhitespace(text, length))) {
        return;
    }
    deliverCharacters(state, text, length);
}

/// Comments, processing instructions, the XML declaration and white space outside the document
/// element: nothing to report, but they show that the parse moves on.
void XMLCALL otherMarkup(void *data, const XML_Char *, int)
{
    ++static_cast<ParseState *>(data)->events;
}

void XMLCALL comment(void *data, const XML_Char *)
{
    ++static_cast<ParseState *>(data)->events;
}

void XMLCALL processingInstruction(void *data, const XML_Char *, const XML_Char *)
{
    ++static_cast<ParseState *>(data)->events;
}

void XMLCALL xmlDeclaration(void *data, const XML_Char *, const XML_Char *encoding, int)
{
    auto &state = *static_cast<ParseState *>(data);
    ++state.events;
    if (encoding)
        state.declaredEncoding = QString::fromUtf8(encoding);
}

void XMLCALL startDoctype(void *data, const XML_Char *, const XML_Char *, const XML_Char *, int)
{
    fail(*static_cast<ParseState *>(data), XMLStreamParser::Error::Kind::documentType,
         u"The document has a document type declaration (DOCTYPE), which is not allowed."_s);
}

/// Single-byte encodings that expat does not know itself (windows-1252, ISO 8859-15, …), by way
/// of Qt's decoders; a byte that does not decode is an error where it appears.
int XMLCALL unknownEncoding(void *, const XML_Char *name, XML_Encoding *info)
{
    if (!QStringDecoder(name).isValid())
        return XML_STATUS_ERROR;
    for (int byte = 0; byte < 256; ++byte) {
        QStringDecoder decoder(name);
        const char single = char(byte);
        const QString decoded = decoder(QByteArrayView(&single, 1));
        if (decoded.size() != 1 || decoder.hasError() || decoded[0].isSurrogate()) {
            if (decoded.isEmpty() && byte >= 0x80)
                return XML_STATUS_ERROR; // a lead byte: the encoding is not single-byte
            info->map[byte] = -1;
            continue;
        }
        info->map[byte] = decoded[0].unicode();
    }
    info->data = nullptr;
    info->convert = nullptr;
    info->release = nullptr;
    return XML_STATUS_OK;
}

/// Whether the bytes at `at` begin a sequence that is not UTF-8; `end` is where the known
/// bytes end, and a sequence cut off there is not UTF-8 either.
bool beginsInvalidUTF8(const unsigned char *at, const unsigned char *end)
{
    const unsigned char lead = at[0];
    int continuations = 0;
    if (lead < 0x80)
        return false;
    if (lead >= 0xC2 && lead <= 0xDF)
        continuations = 1;
    else if (lead >= 0xE0 && lead <= 0xEF)
        continuations = 2;
    else if (lead >= 0xF0 && lead <= 0xF4)
        continuations = 3;
    else
        return true;
    for (int index = 1; index <= continuations; ++index) {
        if (at + index >= end || (at[index] & 0xC0) != 0x80)
            return true;
    }
    return false;
}

/// Whether the parse stopped at bytes that are not UTF-8 in a document that is UTF-8 because it
/// declares so or declares nothing; a Latin-1 file without a declaration is the common case.
bool failedOnEncoding(const ParseState &state, XML_Error code)
{
    if (code != XML_ERROR_INVALID_TOKEN && code != XML_ERROR_PARTIAL_CHAR)
        return false;
    if (state.declaredEncoding &&
        state.declaredEncoding->compare(u"UTF-8"_s, Qt::CaseInsensitive) != 0) {
        return false;
    }
    // UTF-16 begins with a byte order mark or with a zero byte beside the first "<".
    if (state.head.size() >= 2 &&
        (state.head[0] == '\0' || state.head[1] == '\0' ||
         (uchar(state.head[0]) == 0xFE && uchar(state.head[1]) == 0xFF) ||
         (uchar(state.head[0]) == 0xFF && uchar(state.head[1]) == 0xFE))) {
        return false;
    }
    int offset = 0;
    int size = 0;
    const char *context = XML_GetInputContext(state.parser, &offset, &size);
    if (!context || offset < 0 || offset >= size)
        return false;
    const auto *bytes = reinterpret_cast<const unsigned char *>(context);
    return beginsInvalidUTF8(bytes + offset, bytes + size);
}

/// The failure of expat itself, told apart where the cause is plain: a file cut off, bytes in
/// another encoding than the one declared.
XMLStreamParser::Error parserError(const ParseState &state, bool atEnd)
{
    using Kind = XMLStreamParser::Error::Kind;
    const XML_Error code = XML_GetErrorCode(state.parser);
    const qint64 line = qint64(XML_GetCurrentLineNumber(state.parser));
    const qint64 column = qint64(XML_GetCurrentColumnNumber(state.parser)) + 1;
    if (failedOnEncoding(state, code)) {
        return {Kind::encoding, line, column,
                state.declaredEncoding
                    ? u"The bytes here are not UTF-8, the encoding the document declares."_s
                    : u"The bytes here are not UTF-8, and the document declares no other "
                      "encoding."_s};
    }
    const bool unfinished = code == XML_ERROR_NO_ELEMENTS || code == XML_ERROR_UNCLOSED_TOKEN ||
                            code == XML_ERROR_PARTIAL_CHAR ||
                            code == XML_ERROR_UNCLOSED_CDATA_SECTION;
    if (atEnd && unfinished && state.documentBegun) {
        return {Kind::truncated, line, column,
                u"The document ends before its elements are closed."_s};
    }
    if (atEnd && code == XML_ERROR_NO_ELEMENTS && state.head.isEmpty())
        return {Kind::malformed, line, column, u"The file is empty."_s};
    if (code == XML_ERROR_UNBOUND_PREFIX) {
        return {Kind::malformed, line, column,
                u"A name here has a namespace prefix that no element declares."_s};
    }
    return {Kind::malformed, line, column, QString::fromUtf8(XML_ErrorString(code))};
}

struct ParserDeleter {
    void operator()(XML_ParserStruct *parser) const { XML_ParserFree(parser); }
};

} // namespace

void XMLParserDelegate::foundUTF8Characters(const char *text, qsizetype length)
{
    if (XMLTextBuffer::isWhitespace(text, length)) {
        // White space the delegate does not take changes nothing it could stop for.
        if (takesWhitespace())
            foundWhitespace(QString::fromUtf8(text, length));
    } else {
        foundCharacters(QString::fromUtf8(text, length));
    }
}

QString XMLStreamParser::displayName(QStringView name)
{
    const qsizetype separator = name.indexOf(QChar(char16_t(namespaceSeparator)));
    if (separator < 0)
        return u"\"%1\""_s.arg(name);
    const QStringView local = name.sliced(separator + 1);
    if (separator == 0)
        return u"\"%1\" in no namespace"_s.arg(local);
    return u"\"%1\" of the namespace \"%2\""_s.arg(local, name.first(separator));
}

platform::Expected<QString, XMLStreamParser::Error>
XMLStreamParser::parse(QIODevice &device, XMLParserDelegate &delegate)
{
    using Kind = Error::Kind;
    const std::unique_ptr<XML_ParserStruct, ParserDeleter> parser(
        XML_ParserCreateNS(nullptr, namespaceSeparator));
    if (!parser)
        return platform::Unexpected(Error{Kind::malformed, 0, 0, u"Out of memory."_s});
    ParseState state(parser.get(), delegate);
    XML_SetUserData(parser.get(), &state);
    XML_SetElementHandler(parser.get(), startDocumentElement, ignoredEnd);
    XML_SetCharacterDataHandler(parser.get(), characterData);
    XML_SetCommentHandler(parser.get(), comment);
    XML_SetProcessingInstructionHandler(parser.get(), processingInstruction);
    XML_SetDefaultHandlerExpand(parser.get(), otherMarkup);
    XML_SetStartDoctypeDeclHandler(parser.get(), startDoctype);
    XML_SetXmlDeclHandler(parser.get(), xmlDeclaration);
    XML_SetUnknownEncodingHandler(parser.get(), unknownEncoding, nullptr);
    XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);

    quint64 eventsBefore = 0;
    qint64 quietBytes = 0;
    bool final = false;
    while (!final) {
        void *buffer = XML_GetBuffer(parser.get(), chunkSize);
        if (!buffer)
            return platform::Unexpected(Error{Kind::malformed, 0, 0, u"Out of memory."_s});
        const qint64 count = device.read(static_cast<char *>(buffer), chunkSize);
        if (count < 0) {
            return platform::Unexpected(
                Error{Kind::malformed, qint64(XML_GetCurrentLineNumber(parser.get())),
                      qint64(XML_GetCurrentColumnNumber(parser.get())) + 1,
                      u"The file could not be read on: %1"_s.arg(device.errorString())});
        }
        final = count == 0;
        if (state.head.size() < 4 && count > 0) {
            state.head.append(static_cast<const char *>(buffer),
                              qsizetype(std::min<qint64>(count, 4 - state.head.size())));
        }
        const XML_Status status = XML_ParseBuffer(parser.get(), int(count), final);
        if (state.failure)
            return platform::Unexpected(*state.failure);
        if (status != XML_STATUS_OK)
            return platform::Unexpected(parserError(state, final));
        // A start tag, comment or attribute value gives its event only once it is whole, and
        // the parser keeps all of it until then.
        quietBytes = state.events == eventsBefore ? quietBytes + count : 0;
        eventsBefore = state.events;
        if (quietBytes > maximumMarkupBytes) {
            // Outside a handler expat gives the place just past its last event, which is where
            // the tag, comment or declaration that passed the limit begins.
            return platform::Unexpected(
                Error{Kind::limitExceeded, qint64(XML_GetCurrentLineNumber(parser.get())),
                      qint64(XML_GetCurrentColumnNumber(parser.get())) + 1,
                      u"A single tag, comment or declaration is longer than %1 MB."_s.arg(
                          maximumMarkupBytes >> 20)});
        }
    }
    return state.documentElement;
}

} // namespace tarnwick
