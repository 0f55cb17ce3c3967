#pragma once

#include "xmlvaluebudget.h"

#include <QtGlobal>
#include <QString>
#include <QStringView>
#include <QAnyStringView>
#include <QUtf8StringView>

#include <concepts>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <type_traits>

namespace tarnwick {

/// The attributes of one element start: values by attribute name exactly as written.
///
/// A view of the parser's own name and value pairs (UTF-8), valid while the start is handled.
class XMLAttributes {
public:
    XMLAttributes() = default;
    /// `pairs` alternates names and values and ends with a null pointer.
    explicit XMLAttributes(const char *const *pairs)
        : m_pairs(pairs)
    {}

    bool isEmpty() const { return !m_pairs || !m_pairs[0]; }
    /// The value of the attribute of that name (prefix included), or none.
    std::optional<QString> value(QStringView name) const
    {
        if (!m_pairs)
            return std::nullopt;
        for (const char *const *pair = m_pairs; pair[0]; pair += 2) {
            if (QAnyStringView::compare(QUtf8StringView(pair[0]), name) == 0)
                return QString::fromUtf8(pair[1]);
        }
        return std::nullopt;
    }

private:
    // Most elements have no attributes, and only one attribute is ever read: converting them
    // all for every start would cost more than the rest of the event.
    const char *const *m_pairs = nullptr;
};

namespace detail {

/// Exact name comparison, kept inline: every event is compared with many readers' names.
Q_ALWAYS_INLINE bool sameXMLName(QStringView name, QStringView key)
{
    if (name.size() != key.size())
        return false;
    const char16_t *left = name.utf16();
    const char16_t *right = key.utf16();
    for (qsizetype index = 0; index < name.size(); ++index) {
        if (left[index] != right[index])
            return false;
    }
    return true;
}

} // namespace detail

/// The two events that every part reader takes from the event sink.
class XMLPartDeserializerMethods {
public:
    virtual ~XMLPartDeserializerMethods() = default;

    /// True when the start was one of the reader's own element.
    virtual bool didStartElement(QStringView name, const XMLAttributes &attributes) = 0;
    /// True when this end finished the reader; `text` is the collected, trimmed text.
    virtual bool didEndElement(QStringView name, QStringView text) = 0;

    /// Whether an event of this name can change the reader or its children.
    ///
    /// A reader with an element name that is not open acts only on events of its own name, so
    /// its parent may pass the others over; that keeps every event from visiting every reader
    /// below an open one. Readers without a filter (list readers) take every event.
    Q_ALWAYS_INLINE bool mayTake(QStringView name) const
    {
        return !m_filterDepth || *m_filterDepth >= 1 || detail::sameXMLName(name, m_filterKey);
    }
    /// Sets up `mayTake`; a parent calls it once for each child before its first event.
    virtual void prepareEventFilter() {}

    /// The budget that the reader charges for what it keeps; parents hand theirs to children.
    void setBudget(XMLValueBudget *budget) { m_budget = budget; }
    /// The depth count that `mayTake` looks at, or none when the reader takes every event.
    const std::int64_t *filterDepth() const { return m_filterDepth; }

protected:
    XMLPartDeserializerMethods() = default;
    XMLPartDeserializerMethods(const XMLPartDeserializerMethods &) = delete;
    XMLPartDeserializerMethods &operator=(const XMLPartDeserializerMethods &) = delete;

    /// Accounts for `characters` UTF-16 code units that the reader keeps.
    void chargeText(qsizetype characters)
    {
        if (m_budget)
            m_budget->charge(qint64(characters) * qint64(sizeof(char16_t)));
    }

    QStringView m_filterKey;
    const std::int64_t *m_filterDepth = nullptr;
    XMLValueBudget *m_budget = nullptr;
};

/// A part reader that yields a value of type `E` once its element has been read.
template<typename E>
class XMLPartDeserializer : public XMLPartDeserializerMethods {
public:
    using Element = E;

    virtual Element makeElement() const = 0;
};

/// A part reader that a list reader can make afresh for every occurrence of a repeated element.
template<typename T>
concept XMLInitializablePartDeserializer =
    std::derived_from<T, XMLPartDeserializer<typename T::Element>> && std::default_initializable<T>;

namespace detail {

/// Depth bookkeeping shared by every part reader.
class XMLDepth {
public:
    /// Marks a reader whose element has been read; no count from here reaches 1 again.
    static constexpr std::int64_t finishedMark = std::numeric_limits<std::int64_t>::min() + 1;

    /// Unmatched ends keep lowering a count; it stops at the smallest value rather than wrap.
    static void decrement(std::int64_t &depth)
    {
        if (depth > std::numeric_limits<std::int64_t>::min())
            --depth;
    }
    static void increment(std::int64_t &depth)
    {
        if (depth < std::numeric_limits<std::int64_t>::max())
            ++depth;
    }
};

} // namespace detail

/// Base of every part reader: reads the first occurrence of its element and offers what lies
/// inside it to its children.
template<typename E>
class XMLBasePartDeserializer : public XMLPartDeserializer<E> {
public:
    static constexpr std::int64_t finishedMark = detail::XMLDepth::finishedMark;

    /// The child readers in a fixed order; they receive the same event in this order.
    virtual std::span<XMLPartDeserializerMethods *const> childDeserializers() const { return {}; }

    std::int64_t depthCounter() const { return m_depthCounter; }
    void setDepthCounter(std::int64_t depthCounter) { m_depthCounter = depthCounter; }

    /// The element name the reader reads.
    virtual QStringView elementKey() const = 0;

    E makeElement() const override { return E{}; }

    bool didStartElement(QStringView name, const XMLAttributes &attributes) override
    {
        bind();
        if (detail::sameXMLName(name, this->m_filterKey)) {
            detail::XMLDepth::increment(m_depthCounter);
            return true;
        }
        if (m_depthCounter == 1) {
            for (XMLPartDeserializerMethods *child : m_boundChildren) {
                if (child->mayTake(name))
                    child->didStartElement(name, attributes);
            }
        }
        return false;
    }

    bool didEndElement(QStringView name, QStringView text) override
    {
        bind();
        if (detail::sameXMLName(name, this->m_filterKey)) {
            detail::XMLDepth::decrement(m_depthCounter);
            if (m_depthCounter == 0) {
                m_depthCounter = finishedMark;
                return true;
            }
        }
        if (m_depthCounter >= 1) {
            for (XMLPartDeserializerMethods *child : m_boundChildren) {
                if (child->mayTake(name))
                    child->didEndElement(name, text);
            }
        }
        return false;
    }

    /// The end rule of readers without children; true when this end finished the reader.
    bool didEndLeafElement(QStringView name, QStringView text)
    {
        Q_UNUSED(text);
        bind();
        if (!detail::sameXMLName(name, this->m_filterKey))
            return false;
        if (m_depthCounter == 1) {
            m_depthCounter = finishedMark;
            return true;
        }
        detail::XMLDepth::decrement(m_depthCounter);
        return false;
    }

    void prepareEventFilter() override
    {
        this->m_filterKey = elementKey();
        this->m_filterDepth = &m_depthCounter;
    }

protected:
    XMLBasePartDeserializer() = default;

    std::int64_t m_depthCounter = 0;

private:
    // The name and the children are fixed once a reader is made, so they are looked up once
    // rather than through two virtual calls for every event; the name is the filter's.
    void bind()
    {
        if (m_bound)
            return;
        XMLBasePartDeserializer::prepareEventFilter();
        m_boundChildren = childDeserializers();
        for (XMLPartDeserializerMethods *child : m_boundChildren) {
            child->prepareEventFilter();
            child->setBudget(this->m_budget);
        }
        m_bound = true;
    }

    std::span<XMLPartDeserializerMethods *const> m_boundChildren;
    bool m_bound = false;
};

/// A child reader that is made only when its element first appears.
///
/// Most elements a reader knows are absent from a given transaction, and a reader with its
/// whole subtree costs far more to make than to skip; the reader made later behaves exactly as
/// one made up front would, since until its element appears that one does nothing either.
template<typename T>
class XMLLazyDeserializer final : public XMLPartDeserializer<typename T::Element> {
public:
    using Element = typename T::Element;

    /// `key` is the element name of `T`; a `T` made from a name is made with this one.
    explicit XMLLazyDeserializer(QString key)
        : m_key(std::move(key))
    {}

    /// The reader once its element appeared, or none.
    const T *reader() const { return m_reader.get(); }

    Element makeElement() const override { return m_reader ? m_reader->makeElement() : Element{}; }

    bool didStartElement(QStringView name, const XMLAttributes &attributes) override
    {
        if (!m_reader && !make(name))
            return false;
        return m_reader->didStartElement(name, attributes);
    }

    bool didEndElement(QStringView name, QStringView text) override
    {
        if (!m_reader && !make(name))
            return false;
        return m_reader->didEndElement(name, text);
    }

    void prepareEventFilter() override
    {
        this->m_filterKey = m_key;
        this->m_filterDepth = m_reader ? m_reader->filterDepth() : &s_notBegun;
    }

private:
    bool make(QStringView name)
    {
        if (!detail::sameXMLName(name, m_key))
            return false;
        if constexpr (std::is_constructible_v<T, QString>)
            m_reader = std::make_unique<T>(m_key);
        else
            m_reader = std::make_unique<T>();
        m_reader->prepareEventFilter();
        m_reader->setBudget(this->m_budget);
        prepareEventFilter();
        return true;
    }

    static constexpr std::int64_t s_notBegun = 0;

    QString m_key;
    std::unique_ptr<T> m_reader;
};

/// Reads the text of one element.
class XMLStringDeserializer : public XMLBasePartDeserializer<QString> {
public:
    explicit XMLStringDeserializer(QString key);

    const QString &element() const { return m_element; }
    void setElement(QString element) { m_element = std::move(element); }

    QStringView elementKey() const override { return m_key; }
    QString makeElement() const override { return m_element; }
    bool didEndElement(QStringView name, QStringView text) override;

protected:
    QString m_element;
    QString m_key;
};

} // namespace tarnwick
