#pragma once

#include <platform/expected.h>

#include <QMap>
#include <QString>

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>

namespace tarnwick {

/// The elements of a web page that carry an id, read once from its HTML: what a script may ask
/// of them and nothing more. No script of the page runs and nothing of it is fetched.
class HTMLDocument {
public:
    /// One element with an id, as the page's parser left it.
    struct Element {
        QString tagName;
        QString id;
        /// Attribute names in lower case, as HTML compares them.
        QMap<QString, QString> attributes;
        /// The text of a form control (input, button, option, select, textarea); none for
        /// other elements, where a page's `value` is undefined too.
        std::optional<QString> value;
        /// The text as a reader sees it: blanks collapsed, a line break for each "br" and
        /// around blocks, cells apart by tabs, scripts and styles left out.
        QString innerText;
        /// Every text inside the element as written, scripts included.
        QString textContent;

        friend bool operator==(const Element &, const Element &) = default;
    };

    /// What a page may cost to read. A browser's parser repairs broken markup by nesting and
    /// copying elements, so a small page can make a tree, or take a time, far out of
    /// proportion to its size; past any of these the page is refused.
    struct Limits {
        /// Elements and comments, counted in the text and again in the tree.
        qsizetype elements = 100'000;
        /// Elements inside one another.
        qsizetype depth = 1'000;
        std::chrono::milliseconds time{5'000};
        /// What the parser holds at once.
        std::size_t memory = 128 * 1024 * 1024;
    };
    enum class Error { tooManyElements, tooDeep, tooSlow, tooMuchMemory };

    /// An empty page: it has no elements.
    HTMLDocument() = default;
    /// Parses \a html as a browser would, however broken it is, within \a limits. Takes as
    /// long as the limits allow: run it off the main thread.
    static platform::Expected<HTMLDocument, Error> parse(const QString &html, const Limits &limits);
    static platform::Expected<HTMLDocument, Error> parse(const QString &html);

    /// The first element with \a id; its texts are read when asked for, so that a large page
    /// costs only what its callers look at.
    std::optional<Element> elementById(const QString &id) const;

private:
    struct Parsed;
    /// Never changed once parsed, so copies of the document share it, also across threads.
    std::shared_ptr<const Parsed> m_parsed;
};

} // namespace tarnwick
