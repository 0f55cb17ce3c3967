#pragma once

#include "xmlpartdeserializer.h"

#include <QList>

#include <functional>
#include <memory>
#include <new>
#include <vector>

namespace tarnwick {

/// Reads a repeated element: every occurrence is read by a reader of kind `T` as freshly made.
///
/// The value of an occurrence is made at its end tag and its reader is reset at once, to read
/// the next occurrence, so that a long list costs the memory of its values and one reader only.
/// With an element handler the values go to the handler instead and are not kept, which lets a
/// statement of any size read in bounded memory.
template<XMLInitializablePartDeserializer T>
class XMLArrayDeserializer final : public XMLPartDeserializer<QList<typename T::Element>> {
public:
    using ItemElement = typename T::Element;
    /// Takes the value as an rvalue: a handler that keeps it moves it on, and a value handed
    /// through more than one function is not moved again at every one.
    using ElementHandler = std::function<void(ItemElement &&element)>;
    using Preparation = std::function<void(T &deserializer)>;

    XMLArrayDeserializer() = default;

    /// The values of the finished occurrences, in document order.
    const QList<ItemElement> &elements() const { return m_elements; }
    /// The reader of the occurrence now being read, or none.
    T *tempDeserializer() const { return m_tempDeserializer.get(); }

    /// Hands every finished value to `handler` in place of keeping it.
    void setElementHandler(ElementHandler handler) { m_elementHandler = std::move(handler); }
    /// Runs on every fresh reader before it sees its first event.
    void setPreparation(Preparation preparation) { m_preparation = std::move(preparation); }
    /// Keeps the reader of the first kept value as it finished, instead of resetting it at once,
    /// until the list itself is reset; see `firstReader`. Has no effect with an element handler.
    void setKeepsFirstReader(bool keeps) { m_keepsFirstReader = keeps; }
    /// The finished reader of the first value while the list keeps it, or none.
    ///
    /// A parent that needs the first value twice makes it a second time from this reader, in
    /// its own place, which costs less than copying a value of many members. The reader gives
    /// the same value again: nothing reaches it once its element has ended (its own end disarmed
    /// it, and the list hands events to the reader of the next occurrence only), and making a
    /// value changes nothing a value is made from.
    const T *firstReader() const { return m_firstReader.get(); }

    QList<ItemElement> makeElement() const override { return m_elements; }

    bool didStartElement(QStringView name, const XMLAttributes &attributes) override
    {
        if (!m_tempDeserializer && !make(name))
            return false;
        const bool own = m_tempDeserializer->didStartElement(name, attributes);
        if (own && !m_opened) {
            // What the occurrence charges from here on is its own: the reader may have waited
            // through other elements, whose charges stay.
            m_opened = true;
            m_mark = this->m_budget ? this->m_budget->used() : 0;
        }
        return own;
    }

    bool didEndElement(QStringView name, QStringView text) override
    {
        if (!m_tempDeserializer) {
            // A fresh reader stands ready once a start reached the list; an end of its name
            // without a start then disables it, as it would any reader.
            if (!this->m_dispatch ||
                this->m_dispatch->lastStartReachingAll() <= m_startsWithoutReader || !make(name)) {
                return false;
            }
        }
        if (!m_tempDeserializer->didEndElement(name, text))
            return false;
        if (m_elementHandler) {
            ItemElement element = m_tempDeserializer->makeElement();
            finishItem();
            m_elementHandler(std::move(element));
            if (this->m_budget)
                this->m_budget->rewind(m_mark);
        } else {
            // Charged by capacity: a growing list holds room for more values than it has.
            const qsizetype capacity = m_elements.capacity();
            appendMade();
            if (m_keepsFirstReader && m_elements.size() == 1)
                keepFirstReader();
            else
                finishItem();
            if (this->m_budget) {
                this->m_budget->charge(qint64(m_elements.capacity() - capacity) *
                                       qint64(sizeof(ItemElement)));
            }
        }
        return true;
    }

    void prepareEventFilter() override { this->m_filterKey = itemKey(); }

    void attach(XMLDispatch *dispatch, const XMLPartDeserializerMethods *parent) override
    {
        XMLPartDeserializer<QList<ItemElement>>::attach(dispatch, parent);
        m_startsWithoutReader = dispatch ? dispatch->startCount() : 0;
    }

    void detach() override
    {
        if (m_tempDeserializer)
            m_tempDeserializer->detach();
    }

    void reset() override
    {
        if (m_tempDeserializer)
            finishItem();
        if (m_firstReader) {
            m_firstReader->reset();
            m_spareDeserializers.push_back(std::move(m_firstReader));
        }
        m_elements = QList<ItemElement>();
        m_mark = 0;
        m_startsWithoutReader = 0;
        m_opened = false;
    }

private:
    /// Values of this size or more get room for one value only when their list first grows.
    static constexpr std::size_t largeValue = 512;

    QList<ItemElement> m_elements;
    std::unique_ptr<T> m_tempDeserializer;
    /// Readers of finished occurrences, reset, for the next ones; there are two at most, when the
    /// list keeps its first reader.
    std::vector<std::unique_ptr<T>> m_spareDeserializers;
    /// The finished reader of the first value, kept as it finished (see `firstReader`).
    std::unique_ptr<T> m_firstReader;
    ElementHandler m_elementHandler;
    Preparation m_preparation;
    /// The element name of `T`, the same for every reader of the kind.
    static QStringView itemKey()
    {
        static const QString key = T().elementKey().toString();
        return key;
    }

    void finishItem()
    {
        m_tempDeserializer->reset();
        m_spareDeserializers.push_back(std::move(m_tempDeserializer));
        m_startsWithoutReader = this->m_dispatch ? this->m_dispatch->startCount() : 0;
    }

    /// Leaves the list without a reader as `finishItem` does, keeping the finished reader as it is.
    void keepFirstReader()
    {
        m_firstReader = std::move(m_tempDeserializer);
        m_startsWithoutReader = this->m_dispatch ? this->m_dispatch->startCount() : 0;
    }

    /// Converts to the value of the finished occurrence, made by its reader; passed to the
    /// list's emplace, the value is made straight into its place in the list.
    struct Made {
        const T &reader;
        operator ItemElement() const { return reader.makeElement(); }
    };

    /// Appends the value of the finished occurrence, grown as an append grows the list.
    ///
    /// The value is made in its place in the list: an append would move it twice (a value of
    /// the transaction details is some two hundred strings) and destroy what it moved from.
    void appendMade()
    {
        // A list of large values nearly always holds one (an entry's details, their
        // transactions): room for exactly one is made up front, as growing would make it.
        if constexpr (sizeof(ItemElement) >= largeValue) {
            if (m_elements.capacity() == 0)
                m_elements.reserve(1);
        }
        if (m_elements.size() < m_elements.capacity()) {
            // Room at the end: the value is made there, with no empty value made before it.
            m_elements.emplaceBack(Made{*m_tempDeserializer});
            return;
        }
        // Growing makes an empty value in the new place; the value made replaces it.
        m_elements.resize(m_elements.size() + 1);
        ItemElement *place = &m_elements.last();
        std::destroy_at(place);
        try {
            ::new (static_cast<void *>(place)) ItemElement(m_tempDeserializer->makeElement());
        } catch (...) {
            ::new (static_cast<void *>(place)) ItemElement();
            throw;
        }
    }

    bool make(QStringView name)
    {
        if (!detail::sameXMLName(name, itemKey()))
            return false;
        if (!m_spareDeserializers.empty()) {
            m_tempDeserializer = std::move(m_spareDeserializers.back());
            m_spareDeserializers.pop_back();
        } else {
            // Default-initialised: value-initialising would first zero the whole reader tree.
            m_tempDeserializer = std::make_unique_for_overwrite<T>();
        }
        m_tempDeserializer->prepareEventFilter();
        m_tempDeserializer->setBudget(this->m_budget);
        // The reader stands in the list's place: its children wait for the list's parent.
        m_tempDeserializer->attach(this->m_dispatch, this->m_parent);
        m_opened = false;
        if (m_preparation)
            m_preparation(*m_tempDeserializer);
        return true;
    }

    qint64 m_mark = 0;
    bool m_keepsFirstReader = false;
    /// The number of the start in hand, or of the last one, when the list was last left without
    /// a reader; only a later start can have reached it.
    std::uint64_t m_startsWithoutReader = 0;
    bool m_opened = false;
};

/// Reads a repeated text element ("Ustrd", "AdrLine", …) into its texts in document order.
///
/// It reads exactly as `XMLArrayDeserializer` over `XMLStringDeserializer`s of the same name
/// would (the same events open, finish and disable an occurrence, the same text is kept and the
/// same memory charged), without a reader object for the occurrence: a text element holds no
/// children and arms nothing, so all such a reader has is its depth and its text, which this
/// list keeps itself. A line then costs what its text costs rather than a reader's hand-over.
class XMLTextListDeserializer final : public XMLPartDeserializer<QList<QString>> {
public:
    explicit XMLTextListDeserializer(QString key)
        : m_key(std::move(key))
    {}

    /// The texts of the finished occurrences, in document order.
    const QList<QString> &elements() const { return m_elements; }

    QList<QString> makeElement() const override { return m_elements; }

    bool didStartElement(QStringView name, const XMLAttributes &attributes) override
    {
        Q_UNUSED(attributes);
        if (!detail::sameXMLName(name, m_key))
            return false;
        // An occurrence starts with a fresh depth, as a fresh reader of the list would.
        if (!m_open) {
            m_open = true;
            m_depth = 0;
        }
        detail::XMLDepth::increment(m_depth);
        return true;
    }

    bool didEndElement(QStringView name, QStringView text) override
    {
        if (!detail::sameXMLName(name, m_key))
            return false;
        if (!m_open) {
            // As in the list of readers: a fresh occurrence stands ready only once a start
            // reached the list; an end without one then disables it.
            if (!this->m_dispatch ||
                this->m_dispatch->lastStartReachingAll() <= m_startsWithoutReader) {
                return false;
            }
            m_open = true;
            m_depth = 0;
        }
        // The end rule of a text reader: only the end that closes its outermost start finishes.
        if (m_depth != 1) {
            detail::XMLDepth::decrement(m_depth);
            return false;
        }
        QString kept = keptText(text);
        chargeText(text.size());
        // Grown and charged by capacity exactly as the list of readers grows and charges.
        const qsizetype capacity = m_elements.capacity();
        if (m_elements.size() < m_elements.capacity()) {
            m_elements.emplaceBack(std::move(kept));
        } else {
            m_elements.resize(m_elements.size() + 1);
            m_elements.last() = std::move(kept);
        }
        finishOccurrence();
        if (this->m_budget) {
            this->m_budget->charge(qint64(m_elements.capacity() - capacity) *
                                   qint64(sizeof(QString)));
        }
        return true;
    }

    void prepareEventFilter() override { this->m_filterKey = m_key; }

    void attach(XMLDispatch *dispatch, const XMLPartDeserializerMethods *parent) override
    {
        XMLPartDeserializer<QList<QString>>::attach(dispatch, parent);
        m_startsWithoutReader = dispatch ? dispatch->startCount() : 0;
    }

    void reset() override
    {
        if (m_open)
            finishOccurrence();
        m_elements = QList<QString>();
        m_startsWithoutReader = 0;
    }

private:
    void finishOccurrence()
    {
        m_open = false;
        m_startsWithoutReader = this->m_dispatch ? this->m_dispatch->startCount() : 0;
    }

    QString m_key;
    QList<QString> m_elements;
    /// Whether an occurrence is being read (the list of readers has a reader in hand).
    bool m_open = false;
    /// The depth of the occurrence being read, counted as a text reader counts it.
    std::int64_t m_depth = 0;
    /// As in `XMLArrayDeserializer`: the start count when the list was last left without an
    /// occurrence; only a later start can have reached it.
    std::uint64_t m_startsWithoutReader = 0;
};

} // namespace tarnwick
