#pragma once

#include <QMap>
#include <QString>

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

    /// An empty page: it has no elements.
    HTMLDocument() = default;
    /// Parses \a html as a browser would, however broken it is.
    static HTMLDocument parse(const QString &html);

    /// The first element with \a id; its texts are read when asked for, so that a large page
    /// costs only what its callers look at.
    std::optional<Element> elementById(const QString &id) const;

private:
    struct Parsed;
    /// Never changed once parsed, so copies of the document share it, also across threads.
    std::shared_ptr<const Parsed> m_parsed;
};

} // namespace tarnwick
