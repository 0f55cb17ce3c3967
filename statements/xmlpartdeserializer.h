#pragma once

#include <QHash>
#include <QString>
#include <QStringView>

#include <concepts>
#include <cstdint>
#include <limits>
#include <span>

namespace tarnwick {

/// Attributes of one element start, by name as written.
using XMLAttributes = QHash<QString, QString>;

/// The two events that every part reader takes from the event sink.
class XMLPartDeserializerMethods {
public:
    virtual ~XMLPartDeserializerMethods() = default;

    /// True when the start was one of the reader's own element.
    virtual bool didStartElement(QStringView name, const XMLAttributes &attributes) = 0;
    /// True when this end finished the reader; `text` is the collected, trimmed text.
    virtual bool didEndElement(QStringView name, QStringView text) = 0;

protected:
    XMLPartDeserializerMethods() = default;
    XMLPartDeserializerMethods(const XMLPartDeserializerMethods &) = delete;
    XMLPartDeserializerMethods &operator=(const XMLPartDeserializerMethods &) = delete;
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

/// Depth bookkeeping shared by every part reader, kept out of the templates.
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

    static bool didStartElement(std::int64_t &depth, QStringView key,
                                std::span<XMLPartDeserializerMethods *const> children,
                                QStringView name, const XMLAttributes &attributes);
    static bool didEndElement(std::int64_t &depth, QStringView key,
                              std::span<XMLPartDeserializerMethods *const> children,
                              QStringView name, QStringView text);
    static bool didEndLeafElement(std::int64_t &depth, QStringView key, QStringView name);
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
        return detail::XMLDepth::didStartElement(m_depthCounter, elementKey(), childDeserializers(),
                                                 name, attributes);
    }
    bool didEndElement(QStringView name, QStringView text) override
    {
        return detail::XMLDepth::didEndElement(m_depthCounter, elementKey(), childDeserializers(),
                                               name, text);
    }

    /// The end rule of readers without children; true when this end finished the reader.
    bool didEndLeafElement(QStringView name, QStringView text)
    {
        Q_UNUSED(text);
        return detail::XMLDepth::didEndLeafElement(m_depthCounter, elementKey(), name);
    }

protected:
    XMLBasePartDeserializer() = default;

    std::int64_t m_depthCounter = 0;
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
