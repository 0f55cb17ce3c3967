#include "xmlstreamparser.h"

#include "xmltextbuffer.h"

#include <QIODevice>
#include <QStringDecoder>

#include <expat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

constexpr int chunkSize = 64 * 1024;

/// The namespaces that XML reserves: the one of the prefix "xml", bound without a declaration,
/// and the one of the declarations themselves, which no prefix may stand for.
constexpr std::string_view xmlNamespace = "http://www.w3.org/XML/1998/namespace";
constexpr std::string_view xmlnsNamespace = "http://www.w3.org/2000/xmlns/";

/// A namespace declaration in force until the element that made it ends.
struct Binding {
    /// Empty for the default namespace.
    std::string prefix;
    /// Empty where the default namespace is declared to be none.
    std::string uri;
    /// Whether an element in `uri` is one of the document's namespace (see `XMLStreamParser`).
    bool ofDocument = false;
};

/// What the parser keeps of an open element whose end needs more than its name as written.
struct OpenElement {
    /// How many elements were open around it.
    int level = 0;
    /// Where the local name begins in the name as written when the element is in the
    /// document's namespace, else -1: its end has the same name, and needs no look.
    int local = -1;
    /// How many namespace declarations the element made.
    int declarations = 0;
    /// Whether its start was handed on: a start refused for its names gives no end either.
    bool handed = false;
};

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
    /// The document element's namespace; empty for a document without one.
    std::string documentNamespace;
    /// The declarations in force, innermost last.
    std::vector<Binding> bindings;
    /// Whether an element without a prefix is in the document's namespace; kept with the
    /// declarations, as nearly every element of a statement has no prefix and declares nothing.
    bool defaultOfDocument = true;
    /// How many elements are open.
    int openCount = 0;
    /// The open elements whose end needs more than their name as written, innermost last, and
    /// the level of the innermost (-1: none). Nearly every element of a statement is in the
    /// document's namespace without a prefix and declares nothing: its end hands on the name
    /// that expat gives, and it keeps nothing here.
    std::vector<OpenElement> openElements;
    int keptLevel = -1;
    /// The name of an element outside the document's namespace, and the names of prefixed
    /// attributes, with their namespace; valid while their event is handled.
    std::string otherName;
    std::vector<std::string> attributeNames;
    std::vector<const char *> attributes;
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

/// Keeps an open element whose end needs more than its name (see `ParseState::openElements`).
void keepOpen(ParseState &state, const OpenElement &element)
{
    state.openElements.push_back(element);
    state.keptLevel = element.level;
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

/// Whether a local name may begin with the character at `local`, a byte of 0x80 or above: as
/// expat's namespace processing judges it, by its own tables, on a name made of it alone.
[[gnu::noinline]] bool beginsLocalNameBeyondASCII(const char *local)
{
    const auto lead = static_cast<unsigned char>(local[0]);
    const int size = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    const std::string document = "<p:" + std::string(local, std::size_t(size)) + " xmlns:p='u'/>";
    XML_Parser parser = XML_ParserCreateNS("UTF-8", '\x01');
    if (!parser)
        return false;
    const bool taken =
        XML_Parse(parser, document.data(), int(document.size()), XML_TRUE) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return taken;
}

/// Where the only colon of a name as written is (-1: none) and how long the name is; false when
/// XML's namespaces do not allow the name: a colon first, last or twice, or a local name that
/// does not begin as a name does (with a digit, "-" or ".").
inline bool splitName(const char *name, int &colon, int &length)
{
    colon = -1;
    int index = 0;
    // Letters, the bulk of every name, lie above both the colon and the end: one test a byte
    // until the first character that may be either, four bytes a round (each is there when the
    // one before is no end).
    const auto above = [name](int at) { return static_cast<unsigned char>(name[at]) > ':'; };
    for (;;) {
        if (!above(index))
            break;
        if (!above(index + 1)) {
            index += 1;
            break;
        }
        if (!above(index + 2)) {
            index += 2;
            break;
        }
        if (!above(index + 3)) {
            index += 3;
            break;
        }
        index += 4;
    }
    for (char c = name[index]; c != 0; c = name[++index]) {
        if (c == ':') [[unlikely]] {
            if (colon >= 0 || index == 0)
                return false;
            colon = index;
        }
    }
    length = index;
    if (colon < 0) [[likely]]
        return true;
    if (colon + 1 == length)
        return false;
    const auto first = static_cast<unsigned char>(name[colon + 1]);
    if (first >= 0x80)
        return beginsLocalNameBeyondASCII(name + colon + 1);
    return (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z') || first == '_';
}

[[gnu::noinline]] void failForName(ParseState &state, XML_Error code)
{
    fail(state, XMLStreamParser::Error::Kind::malformed,
         code == XML_ERROR_UNBOUND_PREFIX
             ? u"A name here has a namespace prefix that no element declares."_s
             : QString::fromUtf8(XML_ErrorString(code)));
}

/// The declaration that `prefix` stands for now, or null for a prefix that none binds.
const Binding *boundPrefix(const ParseState &state, std::string_view prefix)
{
    for (auto binding = state.bindings.rbegin(); binding != state.bindings.rend(); ++binding) {
        if (binding->prefix == prefix)
            return &*binding;
    }
    // The prefix "xml" is bound without a declaration.
    if (prefix == "xml") {
        static const Binding xml{"xml", std::string(xmlNamespace), false};
        return &xml;
    }
    return nullptr;
}

bool ofDocument(const ParseState &state, std::string_view uri)
{
    return uri == state.documentNamespace;
}

/// Whether an element without a prefix is in the document's namespace, after the declarations
/// changed.
void updateDefault(ParseState &state)
{
    const Binding *binding = boundPrefix(state, {});
    state.defaultOfDocument = binding ? binding->ofDocument : state.documentNamespace.empty();
}

/// Takes a namespace declaration, with the checks of XML's namespaces: a prefix may not be
/// undeclared, "xmlns" not declared, "xml" bound to its own namespace only, and neither reserved
/// namespace to any other prefix. False when it breaks one.
bool declare(ParseState &state, std::string_view prefix, std::string_view uri)
{
    XML_Error error = XML_ERROR_NONE;
    if (uri.empty() && !prefix.empty())
        error = XML_ERROR_UNDECLARING_PREFIX;
    else if (prefix == "xmlns")
        error = XML_ERROR_RESERVED_PREFIX_XMLNS;
    else if ((prefix == "xml") != (uri == xmlNamespace))
        error = prefix == "xml" ? XML_ERROR_RESERVED_PREFIX_XML : XML_ERROR_RESERVED_NAMESPACE_URI;
    else if (uri == xmlnsNamespace)
        error = XML_ERROR_RESERVED_NAMESPACE_URI;
    if (error != XML_ERROR_NONE) {
        failForName(state, error);
        return false;
    }
    state.bindings.push_back(
        {std::string(prefix), std::string(uri), state.documentBegun && ofDocument(state, uri)});
    return true;
}

/// The name an element outside the document's namespace is handed on with: its namespace, the
/// separator and its local name, or the separator and its local name for an element in none.
/// Either way the separator is in it, and no reader takes it for one of the document's names.
const char *expandedName(std::string &out, const Binding *binding, const char *local)
{
    out.clear();
    if (binding)
        out += binding->uri;
    out += XMLStreamParser::namespaceSeparator;
    out += local;
    return out.c_str();
}

/// Whether an attribute, by its name as written, declares a namespace: "xmlns" or "xmlns:…".
inline bool isDeclaration(const char *name)
{
    return name[0] == 'x' && std::strncmp(name, "xmlns", 5) == 0 &&
           (name[5] == 0 || name[5] == ':');
}

/// Takes the namespace declarations among an element's attributes and gives its attributes as
/// expat's namespace processing gives them: without the declarations, a prefixed one by its
/// namespace, the separator and its local name. Null when a name breaks the rules of XML's
/// namespaces (the parse is stopped then).
const char *const *declareAndExpand(ParseState &state, const char *const *attributes,
                                    OpenElement &element)
{
    bool plain = true;
    for (const char *const *pair = attributes; pair[0]; pair += 2) {
        int colon = -1;
        int length = 0;
        if (!splitName(pair[0], colon, length)) {
            failForName(state, XML_ERROR_INVALID_TOKEN);
            return nullptr;
        }
        if (colon < 0 && !isDeclaration(pair[0]))
            continue;
        plain = false;
        if (!isDeclaration(pair[0]))
            continue;
        const std::string_view prefix = colon < 0 ? std::string_view() : pair[0] + colon + 1;
        if (!declare(state, prefix, pair[1]))
            return nullptr;
        ++element.declarations;
    }
    if (element.declarations > 0)
        updateDefault(state);
    if (plain)
        return attributes;
    // Rare: a prefixed attribute or a declaration.
    state.attributeNames.clear();
    state.attributes.clear();
    std::size_t expanded = 0;
    for (const char *const *pair = attributes; pair[0]; pair += 2) {
        if (!isDeclaration(pair[0]) && std::strchr(pair[0], ':'))
            ++expanded;
    }
    state.attributeNames.resize(expanded);
    expanded = 0;
    for (const char *const *pair = attributes; pair[0]; pair += 2) {
        if (isDeclaration(pair[0]))
            continue;
        const char *colon = std::strchr(pair[0], ':');
        if (!colon) {
            state.attributes.push_back(pair[0]);
            state.attributes.push_back(pair[1]);
            continue;
        }
        const Binding *binding =
            boundPrefix(state, std::string_view(pair[0], std::size_t(colon - pair[0])));
        if (!binding) {
            failForName(state, XML_ERROR_UNBOUND_PREFIX);
            return nullptr;
        }
        std::string &name = state.attributeNames[expanded];
        expandedName(name, binding, colon + 1);
        // Two prefixes for one namespace make two attributes of one name.
        for (std::size_t other = 0; other < expanded; ++other) {
            if (state.attributeNames[other] == name) {
                failForName(state, XML_ERROR_DUPLICATE_ATTRIBUTE);
                return nullptr;
            }
        }
        ++expanded;
        state.attributes.push_back(name.c_str());
        state.attributes.push_back(pair[1]);
    }
    state.attributes.push_back(nullptr);
    return state.attributes.data();
}

/// The part of `openElement` for a name with a prefix, an element outside the document's
/// namespace or one that declares namespaces; such an element is kept open with what its end
/// needs.
[[gnu::noinline]] const char *openQualifiedElement(ParseState &state, const char *name, int colon,
                                                   int length, OpenElement &element,
                                                   int &handedLength)
{
    element.handed = true;
    if (colon < 0 && state.defaultOfDocument) {
        element.local = 0;
        keepOpen(state, element);
        handedLength = length;
        return name;
    }
    const Binding *binding =
        colon < 0 ? boundPrefix(state, {}) : boundPrefix(state, std::string_view(name, colon));
    if (!binding && colon >= 0) {
        element.handed = false;
        keepOpen(state, element);
        failForName(state, XML_ERROR_UNBOUND_PREFIX);
        return nullptr;
    }
    if (binding ? binding->ofDocument : state.documentNamespace.empty()) {
        element.local = colon + 1;
        keepOpen(state, element);
        handedLength = length - element.local;
        return name + element.local;
    }
    keepOpen(state, element);
    expandedName(state.otherName, binding, name + colon + 1);
    handedLength = int(state.otherName.size());
    return state.otherName.c_str();
}

/// Takes the namespaces an element declares and splits its name at the prefix; false, with
/// the element kept open for its end, when either breaks the rules.
bool declareAndSplit(ParseState &state, const char *name, const char *const *&attributes,
                     OpenElement &element, int &colon, int &length)
{
    if (attributes[0]) {
        attributes = declareAndExpand(state, attributes, element);
        if (!attributes) {
            keepOpen(state, element);
            return false;
        }
    }
    if (!splitName(name, colon, length)) {
        keepOpen(state, element);
        failForName(state, XML_ERROR_INVALID_TOKEN);
        return false;
    }
    return true;
}

/// `openElement` for an element with attributes, which may declare namespaces.
[[gnu::noinline]] const char *openElementWithAttributes(ParseState &state, const char *name,
                                                        const char *const *&attributes, int level,
                                                        int &handedLength)
{
    OpenElement element{level};
    int colon = -1;
    int length = 0;
    if (!declareAndSplit(state, name, attributes, element, colon, length))
        return nullptr;
    if (colon < 0 && state.defaultOfDocument && element.declarations == 0) {
        handedLength = length;
        return name;
    }
    return openQualifiedElement(state, name, colon, length, element, handedLength);
}

/// Resolves the namespace of an element's start as XML's namespaces have it: declarations on
/// the element itself count for it. Gives the name it is handed on with (its local name when it
/// is in the document's namespace, in none for a document without one, else `expandedName`)
/// and sets its attributes as handed on; null when a name breaks the rules of XML's namespaces.
/// Its place among the open elements is taken whatever comes: the end of an empty element
/// still follows a stop.
inline const char *openElement(ParseState &state, const char *name, const char *const *&attributes,
                               int &handedLength)
{
    const int level = state.openCount++;
    if (attributes[0]) [[unlikely]]
        return openElementWithAttributes(state, name, attributes, level, handedLength);
    int colon = -1;
    int length = 0;
    if (!splitName(name, colon, length)) [[unlikely]] {
        keepOpen(state, OpenElement{level});
        failForName(state, XML_ERROR_INVALID_TOKEN);
        return nullptr;
    }
    if (colon < 0 && state.defaultOfDocument) [[likely]] {
        handedLength = length;
        return name;
    }
    OpenElement element{level};
    return openQualifiedElement(state, name, colon, length, element, handedLength);
}

/// The part of `closeElement` for an element that was kept open.
[[gnu::noinline]] const char *closeKeptElement(ParseState &state, const char *name)
{
    const OpenElement element = state.openElements.back();
    state.openElements.pop_back();
    state.keptLevel = state.openElements.empty() ? -1 : state.openElements.back().level;
    const char *handed = nullptr;
    if (element.handed) {
        if (element.local >= 0) {
            handed = name + element.local;
        } else {
            const char *colon = std::strchr(name, ':');
            const Binding *binding =
                colon ? boundPrefix(state, std::string_view(name, std::size_t(colon - name)))
                      : boundPrefix(state, {});
            handed = expandedName(state.otherName, binding, colon ? colon + 1 : name);
        }
    }
    if (element.declarations > 0) [[unlikely]] {
        state.bindings.resize(state.bindings.size() - std::size_t(element.declarations));
        updateDefault(state);
    }
    return handed;
}

/// The name an element's end is handed on with, the same as its start's, or null when its
/// start was not handed on; its declarations end with it.
inline const char *closeElement(ParseState &state, const char *name)
{
    if (--state.openCount != state.keptLevel) [[likely]]
        return name;
    return closeKeptElement(state, name);
}

/// Takes the document element's namespace and tells the delegate; false when the delegate
/// refused the document.
[[gnu::noinline]] bool beginDocument(ParseState &state, const char *name,
                                     const char *const *&attributes)
{
    state.documentBegun = true;
    // The document element is always kept open: its local name may follow a prefix.
    OpenElement element;
    element.level = state.openCount++;
    int colon = -1;
    int length = 0;
    if (!declareAndSplit(state, name, attributes, element, colon, length))
        return false;
    const Binding *binding =
        colon < 0 ? boundPrefix(state, {}) : boundPrefix(state, std::string_view(name, colon));
    if (!binding && colon >= 0) {
        keepOpen(state, element);
        failForName(state, XML_ERROR_UNBOUND_PREFIX);
        return false;
    }
    if (binding)
        state.documentNamespace = binding->uri;
    for (Binding &declared : state.bindings)
        declared.ofDocument = ofDocument(state, declared.uri);
    updateDefault(state);
    element.local = colon + 1;
    element.handed = true;
    keepOpen(state, element);
    const QString namespaceURI = QString::fromStdString(state.documentNamespace);
    state.documentElement = QString::fromUtf8(name + element.local);
    state.delegate.didBeginDocument(state.documentElement, namespaceURI);
    checkDelegate(state);
    return !state.failure;
}

[[gnu::noinline]] void failForDepth(ParseState &state)
{
    fail(state, XMLStreamParser::Error::Kind::limitExceeded,
         u"Elements are nested more than %1 deep."_s.arg(XMLStreamParser::maximumDepth));
}

/// Hands a start on to a delegate that takes names widened, with the name and attributes that
/// `openElement` gave.
void handWideStart(ParseState &state, const char *handed, const char *const *attributes)
{
    const QStringView wideName = pushName(handed, state);
    if (++state.depth > XMLStreamParser::maximumDepth) {
        failForDepth(state);
        return;
    }
    state.delegate.didStartElement(wideName, XMLAttributes(attributes));
    checkDelegate(state);
}

/// The start handler for a delegate that takes names widened.
void XMLCALL startElement(void *data, const XML_Char *name, const XML_Char **attributes)
{
    auto &state = *static_cast<ParseState *>(data);
    ++state.events;
    const char *const *handedAttributes = attributes;
    int length = 0;
    if (const char *handed = openElement(state, name, handedAttributes, length))
        handWideStart(state, handed, handedAttributes);
}

void XMLCALL endElement(void *data, const XML_Char *name)
{
    auto &state = *static_cast<ParseState *>(data);
    ++state.events;
    if (!closeElement(state, name))
        return;
    --state.depth;
    // Expat checks that an end tag names the element it closes before it reports it.
    state.delegate.didEndElement(topName(state));
    popName(state);
    checkDelegate(state);
}

/// Hands a start on to a delegate that takes UTF-8 names, with the name and attributes that
/// `openElement` gave.
inline void handUTF8Start(ParseState &state, const char *handed, int length,
                          const char *const *attributes)
{
    if (++state.depth > XMLStreamParser::maximumDepth) {
        failForDepth(state);
        return;
    }
    state.delegate.didStartUTF8Element(handed, length, XMLAttributes(attributes));
    checkDelegate(state);
}

/// The start handler for a delegate that takes UTF-8 names, which are handed on as written, but
/// for the namespace of the document's elements.
void XMLCALL startUTF8Element(void *data, const XML_Char *name, const XML_Char **attributes)
{
    auto &state = *static_cast<ParseState *>(data);
    ++state.events;
    const char *const *handedAttributes = attributes;
    int length = 0;
    if (const char *handed = openElement(state, name, handedAttributes, length)) [[likely]]
        handUTF8Start(state, handed, length, handedAttributes);
}

void XMLCALL endUTF8Element(void *data, const XML_Char *name)
{
    auto &state = *static_cast<ParseState *>(data);
    ++state.events;
    const char *handed = closeElement(state, name);
    if (!handed) [[unlikely]]
        return;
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
    ++state.events;
    const char *const *handedAttributes = attributes;
    if (!beginDocument(state, name, handedAttributes)) {
        XML_SetElementHandler(state.parser, ignoredStart, ignoredEnd);
        ++state.depth;
        return;
    }
    const char *handed = name + state.openElements.back().local;
    if (state.delegate.takesUTF8Names()) {
        XML_SetElementHandler(state.parser, startUTF8Element, endUTF8Element);
        handUTF8Start(state, handed, int(std::strlen(handed)), handedAttributes);
    } else {
        XML_SetElementHandler(state.parser, startElement, endElement);
        handWideStart(state, handed, handedAttributes);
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

void XMLCALL processingInstruction(void *data, const XML_Char *target, const XML_Char *)
{
    auto &state = *static_cast<ParseState *>(data);
    ++state.events;
    // A colon in a target is as out of place as in a name, where XML's namespaces are read.
    if (std::strchr(target, ':'))
        failForName(state, XML_ERROR_INVALID_TOKEN);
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

/// What the bytes at `at` begin, up to `end`, where the known bytes end.
enum class UTF8Sequence { valid, invalid, cutOff };

UTF8Sequence beginsUTF8(const unsigned char *at, const unsigned char *end)
{
    const unsigned char lead = at[0];
    int continuations = 0;
    if (lead < 0x80)
        return UTF8Sequence::valid;
    if (lead >= 0xC2 && lead <= 0xDF)
        continuations = 1;
    else if (lead >= 0xE0 && lead <= 0xEF)
        continuations = 2;
    else if (lead >= 0xF0 && lead <= 0xF4)
        continuations = 3;
    else
        return UTF8Sequence::invalid;
    for (int index = 1; index <= continuations; ++index) {
        if (at + index >= end)
            return UTF8Sequence::cutOff;
        if ((at[index] & 0xC0) != 0x80)
            return UTF8Sequence::invalid;
    }
    return UTF8Sequence::valid;
}

/// Whether the parse stopped at bytes that are not UTF-8 in a document that is UTF-8 because it
/// declares so or declares nothing; a Latin-1 file without a declaration is the common case. A
/// character that the end of the file cuts off is no fault of the encoding but of the file, which
/// was cut there (`atEnd`); before the end, the parser waits for the rest of it.
bool failedOnEncoding(const ParseState &state, XML_Error code, bool atEnd)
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
    const UTF8Sequence sequence = beginsUTF8(bytes + offset, bytes + size);
    return sequence == UTF8Sequence::invalid || (sequence == UTF8Sequence::cutOff && !atEnd);
}

/// The failure of expat itself, told apart where the cause is plain: a file cut off, bytes in
/// another encoding than the one declared.
XMLStreamParser::Error parserError(const ParseState &state, bool atEnd)
{
    using Kind = XMLStreamParser::Error::Kind;
    const XML_Error code = XML_GetErrorCode(state.parser);
    const qint64 line = qint64(XML_GetCurrentLineNumber(state.parser));
    const qint64 column = qint64(XML_GetCurrentColumnNumber(state.parser)) + 1;
    if (failedOnEncoding(state, code, atEnd)) {
        return {Kind::encoding, line, column,
                state.declaredEncoding
                    ? u"The bytes here are not UTF-8, the encoding the document declares."_s
                    : u"The bytes here are not UTF-8, and the document declares no other "
                      "encoding."_s};
    }
    const bool unfinished = code == XML_ERROR_NO_ELEMENTS || code == XML_ERROR_UNCLOSED_TOKEN ||
                            code == XML_ERROR_PARTIAL_CHAR ||
                            code == XML_ERROR_UNCLOSED_CDATA_SECTION;
    if (atEnd && code == XML_ERROR_NO_ELEMENTS && state.head.isEmpty())
        return {Kind::malformed, line, column, u"The file is empty."_s};
    // Cut off before its document element began, the file still ends inside what it began (its
    // declaration, a comment, the first tag) or before any element.
    if (atEnd && unfinished) {
        return {Kind::truncated, line, column,
                state.documentBegun ? u"The document ends before its elements are closed."_s
                                    : u"The document ends before its first element."_s};
    }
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
    const std::unique_ptr<XML_ParserStruct, ParserDeleter> parser(XML_ParserCreate(nullptr));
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
    qint64 total = 0;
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
        total += count;
        delegate.didReadBytes(total);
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
