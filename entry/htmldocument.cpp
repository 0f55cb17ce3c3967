#include "htmldocument.h"

#include <QByteArray>
#include <QHash>
#include <QSet>

#include <gumbo.h>

#include <algorithm>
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
            if ((name == u"td"_s || name == u"th"_s) && hasCellBefore(node))
                rendered.addCellSeparator();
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

} // namespace

struct HTMLDocument::Parsed {
    explicit Parsed(const QString &html)
        : source(html.toUtf8())
        , output(gumbo_parse_with_options(&kGumboDefaultOptions, source.constData(),
                                          size_t(source.size())))
    {
        walk(
            output->document,
            [&](const GumboNode *node) {
                if (!isElement(node))
                    return node->type == GUMBO_NODE_DOCUMENT;
                if (const GumboAttribute *id =
                        gumbo_get_attribute(&node->v.element.attributes, "id")) {
                    const QString key = text(id->value);
                    if (!byId.contains(key))
                        byId.insert(key, node);
                }
                return true;
            },
            [](const GumboNode *) {});
    }
    ~Parsed() { gumbo_destroy_output(&kGumboDefaultOptions, output); }
    Parsed(const Parsed &) = delete;
    Parsed &operator=(const Parsed &) = delete;

    /// The parser's tree points into it.
    QByteArray source;
    GumboOutput *output = nullptr;
    /// Each id with the first element that carries it.
    QHash<QString, const GumboNode *> byId;
};

HTMLDocument HTMLDocument::parse(const QString &html)
{
    HTMLDocument document;
    document.m_parsed = std::make_shared<const Parsed>(html);
    return document;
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
