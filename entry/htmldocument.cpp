#include "htmldocument.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDeadlineTimer>
#include <QHash>
#include <QSet>

#include <gumbo.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

const GumboVector *children(const GumboNode *node)
{
    if (node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE)
        return &node->v.element.children;
    if (node->type == GUMBO_NODE_DOCUMENT)
        return &node->v.document.children;
    return nullptr;
}

const GumboNode *child(const GumboVector &vector, unsigned int index)
{
    return static_cast<const GumboNode *>(vector.data[index]);
}

bool isText(const GumboNode *node)
{
    return node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE ||
           node->type == GUMBO_NODE_CDATA;
}

bool isElement(const GumboNode *node)
{
    return node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE;
}

/// Walks the tree below \a root in document order without recursion: a page may nest deeper
/// than the stack would take.
template<class Enter, class Leave>
void walk(const GumboNode *root, Enter enter, Leave leave)
{
    std::vector<std::pair<const GumboNode *, unsigned int>> stack;
    if (!enter(root))
        return;
    stack.emplace_back(root, 0);
    while (!stack.empty()) {
        auto &[node, next] = stack.back();
        const GumboVector *list = children(node);
        if (!list || next >= list->length) {
            const GumboNode *done = node;
            stack.pop_back();
            leave(done);
            continue;
        }
        const GumboNode *current = child(*list, next++);
        if (enter(current))
            stack.emplace_back(current, 0);
    }
}

QString attribute(const GumboNode *element, const char *name)
{
    const GumboAttribute *found = gumbo_get_attribute(&element->v.element.attributes, name);
    return found ? text(found->value) : QString();
}

bool hasAttribute(const GumboNode *element, const char *name)
{
    return gumbo_get_attribute(&element->v.element.attributes, name) != nullptr;
}

QString tagName(const GumboNode *element)
{
    const QString known = text(gumbo_normalized_tagname(element->v.element.tag));
    if (!known.isEmpty())
        return known;
    GumboStringPiece original = element->v.element.original_tag;
    gumbo_tag_from_original_text(&original);
    return QString::fromUtf8(original.data, qsizetype(original.length)).toLower();
}

QString textContent(const GumboNode *root)
{
    QString content;
    walk(
        root,
        [&](const GumboNode *node) {
            if (isText(node))
                content += text(node->v.text.text);
            return children(node) != nullptr;
        },
        [](const GumboNode *) {});
    return content;
}

QString collapsed(const QString &text)
{
    return text.simplified();
}

const QSet<QString> &blockElements()
{
    static const QSet<QString> names{
        u"address"_s, u"article"_s, u"aside"_s,    u"blockquote"_s, u"body"_s,   u"caption"_s,
        u"center"_s,  u"dd"_s,      u"details"_s,  u"dialog"_s,     u"dir"_s,    u"div"_s,
        u"dl"_s,      u"dt"_s,      u"fieldset"_s, u"figcaption"_s, u"figure"_s, u"footer"_s,
        u"form"_s,    u"h1"_s,      u"h2"_s,       u"h3"_s,         u"h4"_s,     u"h5"_s,
        u"h6"_s,      u"header"_s,  u"hgroup"_s,   u"hr"_s,         u"html"_s,   u"legend"_s,
        u"li"_s,      u"main"_s,    u"menu"_s,     u"nav"_s,        u"ol"_s,     u"pre"_s,
        u"section"_s, u"summary"_s, u"table"_s,    u"tr"_s,         u"ul"_s,
    };
    return names;
}

const QSet<QString> &unrenderedElements()
{
    static const QSet<QString> names{u"head"_s,   u"script"_s,   u"style"_s, u"template"_s,
                                     u"title"_s,  u"noscript"_s, u"input"_s, u"select"_s,
                                     u"iframe"_s, u"object"_s};
    return names;
}

/// Builds the rendered text: runs of pieces of text and of required line breaks, the breaks
/// between two pieces merged into the largest of them and dropped at both ends.
class RenderedText {
public:
    void addText(QString piece, bool preformatted)
    {
        if (!preformatted) {
            piece.replace(u'\n', u' ').replace(u'\t', u' ').replace(u'\r', u' ');
            while (piece.contains(u"  "_s))
                piece.replace(u"  "_s, u" "_s);
        }
        const bool atLineStart = m_text.isEmpty() || m_text.endsWith(u'\n') ||
                                 m_text.endsWith(u'\t') || m_pendingBreaks > 0;
        if (!preformatted && piece.startsWith(u' ') && (atLineStart || m_text.endsWith(u' ')))
            piece.remove(0, 1);
        if (piece.isEmpty())
            return;
        if (m_pendingBreaks > 0 && !m_text.isEmpty()) {
            while (m_text.endsWith(u' '))
                m_text.chop(1);
            m_text += QString(m_pendingBreaks, u'\n');
        }
        m_pendingBreaks = 0;
        m_text += piece;
    }
    void addLineBreak()
    {
        while (m_text.endsWith(u' '))
            m_text.chop(1);
        addText(u"\n"_s, true);
    }
    void addCellSeparator()
    {
        while (m_text.endsWith(u' '))
            m_text.chop(1);
        addText(u"\t"_s, true);
    }
    void requireBreaks(int count) { m_pendingBreaks = std::max(m_pendingBreaks, count); }
    QString text() const
    {
        QString result = m_text;
        while (result.endsWith(u' '))
            result.chop(1);
        return result;
    }

private:
    QString m_text;
    int m_pendingBreaks = 0;
};

bool hasCellBefore(const GumboNode *cell)
{
    const GumboVector *siblings = cell->parent ? children(cell->parent) : nullptr;
    for (unsigned int index = 0; siblings && index < cell->index_within_parent; ++index) {
        const GumboNode *sibling = child(*siblings, index);
        if (isElement(sibling) &&
            (sibling->v.element.tag == GUMBO_TAG_TD || sibling->v.element.tag == GUMBO_TAG_TH))
            return true;
    }
    return false;
}

QString innerText(const GumboNode *root)
{
    RenderedText rendered;
    int preformatted = 0;
    QSet<const GumboNode *> rowsWithCell;
    walk(
        root,
        [&](const GumboNode *node) {
            if (isText(node)) {
                rendered.addText(text(node->v.text.text), preformatted > 0);
                return false;
            }
            if (!isElement(node))
                return false;
            const QString name = tagName(node);
            if (node != root && unrenderedElements().contains(name))
                return false;
            if (name == u"br"_s) {
                rendered.addLineBreak();
                return false;
            }
            if (name == u"td"_s || name == u"th"_s) {
                // Rows met in this walk remember their first cell: asking each cell's siblings
                // would take the square of a long row.
                const bool after =
                    node == root ? hasCellBefore(node) : rowsWithCell.contains(node->parent);
                rowsWithCell.insert(node->parent);
                if (after)
                    rendered.addCellSeparator();
            }
            if (name == u"pre"_s)
                ++preformatted;
            if (blockElements().contains(name))
                rendered.requireBreaks(1);
            if (name == u"p"_s)
                rendered.requireBreaks(2);
            return true;
        },
        [&](const GumboNode *node) {
            if (!isElement(node))
                return;
            const QString name = tagName(node);
            if (name == u"pre"_s)
                --preformatted;
            if (blockElements().contains(name))
                rendered.requireBreaks(1);
            if (name == u"p"_s)
                rendered.requireBreaks(2);
        });
    return rendered.text();
}

QString optionValue(const GumboNode *option)
{
    if (hasAttribute(option, "value"))
        return attribute(option, "value");
    return collapsed(textContent(option));
}

QString selectValue(const GumboNode *select)
{
    const GumboNode *first = nullptr;
    const GumboNode *selected = nullptr;
    walk(
        select,
        [&](const GumboNode *node) {
            if (!isElement(node) || selected)
                return false;
            if (node->v.element.tag == GUMBO_TAG_OPTION) {
                if (!first)
                    first = node;
                if (hasAttribute(node, "selected"))
                    selected = node;
                return false;
            }
            return true;
        },
        [](const GumboNode *) {});
    const GumboNode *chosen = selected ? selected : first;
    return chosen ? optionValue(chosen) : QString();
}

std::optional<QString> value(const GumboNode *element)
{
    switch (element->v.element.tag) {
    case GUMBO_TAG_INPUT: {
        if (hasAttribute(element, "value"))
            return attribute(element, "value");
        const QString type = attribute(element, "type").toLower();
        return type == u"checkbox"_s || type == u"radio"_s ? u"on"_s : QString();
    }
    case GUMBO_TAG_BUTTON:
        return attribute(element, "value");
    case GUMBO_TAG_OPTION:
        return optionValue(element);
    case GUMBO_TAG_TEXTAREA:
        return textContent(element);
    case GUMBO_TAG_SELECT:
        return selectValue(element);
    default:
        return std::nullopt;
    }
}

/// A first look at the text, far cheaper than the parse: the elements and comments it opens,
/// and how deep the elements nest when an end tag closes the nearest open element of its name
/// and a list item, paragraph, option or cell closes the one before it.
class MarkupCount {
public:
    explicit MarkupCount(const HTMLDocument::Limits &limits)
        : m_limits(limits)
    {}

    std::optional<HTMLDocument::Error> count(QByteArrayView source)
    {
        qsizetype at = 0;
        while ((at = source.indexOf('<', at)) >= 0 && ++at < source.size()) {
            const char first = source[at];
            if (source.sliced(at).startsWith("!--")) {
                const qsizetype close = source.indexOf("-->", at + 3);
                at = close < 0 ? source.size() : close + 3;
                if (++m_elements > m_limits.elements)
                    return HTMLDocument::Error::tooManyElements;
            } else if (first == '!' || first == '?') {
                if (++m_elements > m_limits.elements)
                    return HTMLDocument::Error::tooManyElements;
            } else if (first == '/' && at + 1 < source.size() && isLetter(source[at + 1])) {
                close(nameAt(source, at + 1));
            } else if (isLetter(first)) {
                const QByteArray name = nameAt(source, at);
                const qsizetype tagEnd = endOfTag(source, at);
                if (++m_elements > m_limits.elements)
                    return HTMLDocument::Error::tooManyElements;
                const bool selfClosing = tagEnd > 0 && source[tagEnd - 1] == '/';
                if (!selfClosing && !isVoid(name))
                    open(name);
                if (qsizetype(m_open.size()) > m_limits.depth)
                    return HTMLDocument::Error::tooDeep;
                at = tagEnd;
                if (isRawText(name))
                    at = endOfRawText(source, at, name);
            }
        }
        return std::nullopt;
    }

private:
    static bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

    static QByteArray nameAt(QByteArrayView source, qsizetype at)
    {
        qsizetype end = at;
        while (end < source.size() && !std::strchr(" \t\n\r\f/>", source[end]))
            ++end;
        return source.sliced(at, end - at).toByteArray().toLower();
    }

    static qsizetype endOfTag(QByteArrayView source, qsizetype at)
    {
        char quote = 0;
        for (; at < source.size(); ++at) {
            const char c = source[at];
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                if (source[at - 1] == '=' || source[at - 1] == ' ')
                    quote = c;
            } else if (c == '>') {
                return at;
            }
        }
        return source.size();
    }

    static qsizetype endOfRawText(QByteArrayView source, qsizetype at, const QByteArray &name)
    {
        const QByteArray closing = "</" + name;
        while ((at = source.indexOf("</", at)) >= 0) {
            if (source.sliced(at, std::min(closing.size(), source.size() - at))
                    .compare(closing, Qt::CaseInsensitive) == 0)
                return at;
            at += 2;
        }
        return source.size();
    }

    static bool isVoid(const QByteArray &name)
    {
        static const QSet<QByteArray> names{"area",  "base",   "basefont", "bgsound", "br",
                                            "col",   "embed",  "frame",    "hr",      "image",
                                            "img",   "input",  "keygen",   "link",    "meta",
                                            "param", "source", "track",    "wbr"};
        return names.contains(name);
    }

    static bool isRawText(const QByteArray &name)
    {
        static const QSet<QByteArray> names{"script",   "style",    "textarea", "title",
                                            "xmp",      "iframe",   "noembed",  "noframes",
                                            "noscript", "plaintext"};
        return names.contains(name);
    }

    void open(const QByteArray &name)
    {
        static const QSet<QByteArray> siblings{"li", "dt", "dd", "p",  "option", "optgroup",
                                               "tr", "td", "th", "rb", "rt",     "rp"};
        static const QSet<QByteArray> cells{"td", "th"};
        if (!m_open.empty() && siblings.contains(name)) {
            if (m_open.back() == name || (cells.contains(name) && cells.contains(m_open.back())))
                m_open.pop_back();
            else if (name == "tr" && cells.contains(m_open.back()))
                close("tr");
        }
        m_open.push_back(name);
    }

    void close(const QByteArray &name)
    {
        const auto found = std::find(m_open.rbegin(), m_open.rend(), name);
        if (found != m_open.rend())
            m_open.erase(std::prev(found.base()), m_open.end());
    }

    const HTMLDocument::Limits &m_limits;
    std::vector<QByteArray> m_open;
    qsizetype m_elements = 0;
};

} // namespace

// A member of the parsed document, which is not in an unnamed namespace either.
namespace detail {

/// Holds every block the parser takes, so that a parse stopped half way leaves nothing behind
/// and a tree of any depth is freed without the parser's own recursion. A block past the
/// memory limit, or one asked for after the time limit, stops the parse.
class ParserMemory {
public:
    explicit ParserMemory(const HTMLDocument::Limits &limits)
        : m_limit(limits.memory)
        , m_deadline(limits.time)
    {}
    ~ParserMemory()
    {
        while (m_blocks) {
            Block *next = m_blocks->next;
            std::free(m_blocks);
            m_blocks = next;
        }
    }
    ParserMemory(const ParserMemory &) = delete;
    ParserMemory &operator=(const ParserMemory &) = delete;

    /// Parses within the limits; null when a limit stopped it (see `failure()`).
    GumboOutput *parse(const QByteArray &source)
    {
        GumboOptions options = kGumboDefaultOptions;
        options.allocator = &ParserMemory::allocate;
        options.deallocator = &ParserMemory::deallocate;
        options.userdata = this;
        // The parser keeps a copy of its open elements with every error it records, which
        // on a deep page is the bulk of its memory; nothing here reads them.
        options.max_errors = 0;
        if (setjmp(m_escape) != 0)
            return nullptr;
        return gumbo_parse_with_options(&options, source.constData(), size_t(source.size()));
    }
    HTMLDocument::Error failure() const { return m_failure; }

private:
    struct alignas(std::max_align_t) Block {
        Block *previous;
        Block *next;
        std::size_t size;
    };

    [[noreturn]] void stop(HTMLDocument::Error error)
    {
        m_failure = error;
        std::longjmp(m_escape, 1);
    }

    static void *allocate(void *userdata, size_t size)
    {
        auto *memory = static_cast<ParserMemory *>(userdata);
        if (size > memory->m_limit - memory->m_used)
            memory->stop(HTMLDocument::Error::tooMuchMemory);
        if ((++memory->m_calls & 0xff) == 0 && memory->m_deadline.hasExpired())
            memory->stop(HTMLDocument::Error::tooSlow);
        auto *block = static_cast<Block *>(std::malloc(sizeof(Block) + size));
        if (!block)
            memory->stop(HTMLDocument::Error::tooMuchMemory);
        *block = Block{nullptr, memory->m_blocks, size};
        if (memory->m_blocks)
            memory->m_blocks->previous = block;
        memory->m_blocks = block;
        memory->m_used += size;
        return block + 1;
    }

    static void deallocate(void *userdata, void *pointer)
    {
        if (!pointer)
            return;
        auto *memory = static_cast<ParserMemory *>(userdata);
        Block *block = static_cast<Block *>(pointer) - 1;
        if (block->previous)
            block->previous->next = block->next;
        else
            memory->m_blocks = block->next;
        if (block->next)
            block->next->previous = block->previous;
        memory->m_used -= block->size;
        std::free(block);
    }

    std::size_t m_limit;
    std::size_t m_used = 0;
    std::size_t m_calls = 0;
    QDeadlineTimer m_deadline;
    Block *m_blocks = nullptr;
    std::jmp_buf m_escape;
    HTMLDocument::Error m_failure = HTMLDocument::Error::tooSlow;
};

} // namespace detail

struct HTMLDocument::Parsed {
    Parsed(const QString &html, const Limits &limits)
        : source(html.toUtf8())
        , memory(limits)
    {}
    Parsed(const Parsed &) = delete;
    Parsed &operator=(const Parsed &) = delete;

    std::optional<Error> parse(const Limits &limits)
    {
        if (const auto counted = MarkupCount(limits).count(source))
            return counted;
        output = memory.parse(source);
        if (!output)
            return memory.failure();
        return index(limits);
    }

    /// Finds the elements with an id, and measures the tree the parser made of the page.
    std::optional<Error> index(const Limits &limits)
    {
        qsizetype elements = 0;
        qsizetype depth = 0;
        std::optional<Error> failure;
        walk(
            output->document,
            [&](const GumboNode *node) {
                if (failure)
                    return false;
                if (node->type == GUMBO_NODE_COMMENT && ++elements > limits.elements)
                    failure = Error::tooManyElements;
                if (!isElement(node))
                    return node->type == GUMBO_NODE_DOCUMENT;
                if (++elements > limits.elements)
                    failure = Error::tooManyElements;
                if (++depth > limits.depth)
                    failure = Error::tooDeep;
                if (const GumboAttribute *id =
                        gumbo_get_attribute(&node->v.element.attributes, "id")) {
                    const QString key = text(id->value);
                    if (!byId.contains(key))
                        byId.insert(key, node);
                }
                return true;
            },
            [&](const GumboNode *node) {
                if (isElement(node))
                    --depth;
            });
        return failure;
    }

    /// The parser's tree points into it.
    QByteArray source;
    /// Holds the parser's tree; declared after the source, so that it goes first.
    detail::ParserMemory memory;
    GumboOutput *output = nullptr;
    /// Each id with the first element that carries it.
    QHash<QString, const GumboNode *> byId;
};

platform::Expected<HTMLDocument, HTMLDocument::Error> HTMLDocument::parse(const QString &html,
                                                                          const Limits &limits)
{
    auto parsed = std::make_shared<Parsed>(html, limits);
    if (const auto failure = parsed->parse(limits))
        return platform::Unexpected(*failure);
    HTMLDocument document;
    document.m_parsed = std::move(parsed);
    return document;
}

platform::Expected<HTMLDocument, HTMLDocument::Error> HTMLDocument::parse(const QString &html)
{
    return parse(html, Limits{});
}

std::optional<HTMLDocument::Element> HTMLDocument::elementById(const QString &id) const
{
    if (!m_parsed)
        return std::nullopt;
    const GumboNode *node = m_parsed->byId.value(id);
    if (!node)
        return std::nullopt;
    Element element;
    element.tagName = tagName(node).toUpper();
    element.id = id;
    const GumboVector &attributes = node->v.element.attributes;
    for (unsigned int index = 0; index < attributes.length; ++index) {
        const auto *attribute = static_cast<const GumboAttribute *>(attributes.data[index]);
        if (!element.attributes.contains(text(attribute->name)))
            element.attributes.insert(text(attribute->name), text(attribute->value));
    }
    element.value = value(node);
    element.innerText = innerText(node);
    element.textContent = textContent(node);
    return element;
}

} // namespace tarnwick
