#pragma once

#include "xmldispatch.h"
#include "xmlpartdeserializer.h"
#include "xmlvaluebudget.h"
#include "xmlstreamparser.h"
#include "xmltextbuffer.h"

#include <QString>
#include <QStringView>

#include <functional>
#include <optional>
#include <vector>

namespace tarnwick {

/// The event sink of a read: collects character data and hands each event, through the dispatch,
/// to the part readers that can act on it.
///
/// The readers stay the caller's; it reads them after the parse.
template<typename T = XMLPartDeserializerMethods>
class XMLDeserializer final : public XMLParserDelegate {
public:
    /// The longest text, in UTF-16 code units, that one element may collect. No bank writes a
    /// text near this; without a limit one text could take any amount of memory.
    static constexpr qsizetype maximumTextLength = 1024 * 1024;

    explicit XMLDeserializer(std::vector<T *> items)
        : m_items(std::move(items))
    {
        for (T *item : m_items) {
            item->prepareEventFilter();
            item->attach(&m_dispatch, nullptr);
            m_dispatch.arm(item);
        }
        setDropsWhitespace(true);
    }

    /// Gives why a document whose element has that name (prefix taken off) and namespace is
    /// not read, or none when it is.
    using DocumentCheck =
        std::function<std::optional<QString>(QStringView name, QStringView namespaceURI)>;

    /// Stops the read once the readers have charged more than `budget` allows, and tells it
    /// how far the document was read.
    void setBudget(XMLValueBudget *budget) { m_budget = budget; }
    /// Refuses, before anything of it is read, a document that `check` does not accept.
    void setDocumentCheck(DocumentCheck check) { m_documentCheck = std::move(check); }

    const std::vector<T *> &items() const { return m_items; }
    QStringView collectedCharacters() const { return m_foundCharacters.view(); }

    void didBeginDocument(QStringView name, QStringView namespaceURI) override
    {
        if (!m_documentCheck)
            return;
        if (std::optional<QString> reason = m_documentCheck(name, namespaceURI))
            refuse(std::move(*reason));
    }

    void didStartElement(QStringView name, const XMLAttributes &attributes) override
    {
        // Start tags leave the collected text alone: text before a child's start belongs to it.
        m_dispatch.didStartElement(name, attributes);
        checkFault();
    }

    void foundCharacters(QStringView characters) override
    {
        m_foundCharacters.append(characters);
        checkTextLength(characters.size());
        setDropsWhitespace(m_foundCharacters.isEmpty());
    }

    void foundWhitespace(QStringView characters) override
    {
        if (takesWhitespace())
            foundCharacters(characters);
    }

    bool takesWhitespace() const override
    {
        // White space ahead of any text would be trimmed away at the end anyway.
        return !m_foundCharacters.isEmpty();
    }

    void foundUTF8Characters(const char *text, qsizetype length) override
    {
        // No white space arrives while the text is empty: the sink keeps `dropsWhitespace` equal
        // to that, and the parser drops white space without a call while it is set.
        const qsizetype before = m_foundCharacters.size();
        m_foundCharacters.appendUTF8(text, length);
        checkTextLength(m_foundCharacters.size() - before);
        setDropsWhitespace(m_foundCharacters.isEmpty());
    }

    void didReadBytes(qint64 total) override
    {
        if (m_budget)
            m_budget->setPosition(total);
    }

    // The dispatch knows the names its readers wait for, and finds them from the parser's UTF-8.
    bool takesUTF8Names() const override { return true; }

    void didStartUTF8Element(const char *name, qsizetype length,
                             const XMLAttributes &attributes) override
    {
        m_dispatch.didStartUTF8Element(name, length, attributes);
        checkFault();
    }

    void didEndUTF8Element(const char *name) override
    {
        m_dispatch.didEndUTF8Element(name, trimmedText());
        endDone();
    }

    void didEndElement(QStringView name) override
    {
        m_dispatch.didEndElement(name, trimmedText());
        endDone();
    }

private:
    void checkFault()
    {
        if (m_dispatch.fault()) [[unlikely]]
            stop(*m_dispatch.fault(), StopKind::unexpectedElement);
    }

    /// What follows every end, once every item has seen it.
    void endDone()
    {
        // The buffer keeps its capacity.
        m_foundCharacters.clear();
        setDropsWhitespace(true);
        if (m_budget && m_budget->isExceeded()) [[unlikely]]
            stopForBudget();
    }

    [[gnu::noinline]] void stopForBudget()
    {
        stop(QStringLiteral("The values read take more than %1 bytes.").arg(m_budget->limit()));
    }

    /// Stops the read when the text that just grew by `added` is over the limit; the text keeps
    /// what it held before.
    void checkTextLength(qsizetype added)
    {
        if (m_foundCharacters.size() <= maximumTextLength)
            return;
        m_foundCharacters.truncate(m_foundCharacters.size() - added);
        stop(QStringLiteral("A text is longer than %1 characters.").arg(maximumTextLength));
    }

    /// The collected text with white space and line breaks removed at both ends, interior white
    /// space kept.
    Q_ALWAYS_INLINE QStringView trimmedText() const
    {
        // Most ends close an element that holds other elements and no text; an empty text keeps
        // its place, which tells an empty string from a null one. Most other texts begin and end
        // with a printable ASCII character, which is never white space.
        const qsizetype size = m_foundCharacters.size();
        const char16_t *chars = m_foundCharacters.data();
        if (size == 0 || (isPrintableASCII(chars[0]) && isPrintableASCII(chars[size - 1])))
            return m_foundCharacters.view();
        return trimmed(m_foundCharacters.view());
    }

    static bool isPrintableASCII(char16_t c) { return c > u' ' && c < 0x7f; }

    [[gnu::noinline]] static QStringView trimmed(QStringView text)
    {
        qsizetype begin = 0;
        qsizetype end = text.size();
        while (begin < end && text[begin].isSpace())
            ++begin;
        while (end > begin && text[end - 1].isSpace())
            --end;
        return text.sliced(begin, end - begin);
    }

    std::vector<T *> m_items;
    XMLDispatch m_dispatch;
    XMLTextBuffer m_foundCharacters;
    XMLValueBudget *m_budget = nullptr;
    DocumentCheck m_documentCheck;
};

} // namespace tarnwick
