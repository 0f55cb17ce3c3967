#pragma once

#include "xmlchunkedlist.h"
#include "xmlpartdeserializer.h"

#include <QList>

#include <algorithm>
#include <concepts>
#include <functional>
#include <memory>
#include <optional>

namespace tarnwick {

namespace detail {

/// A list of values that may move with their block (see `QTypeInfo::isRelocatable`) grows by
/// appending: Qt grows it in place where the allocator can, and otherwise moves it, so that its
/// values are not copied one by one. A list past one block gathers in chunks instead (see
/// `XMLChunkedList`).
template<typename T>
constexpr bool growsInPlace = QTypeInfo<T>::isRelocatable;

template<typename T>
qint64 listBlockBytes(qsizetype count)
{
    constexpr qint64 header = 32;
    return qint64(count) * qint64(sizeof(T)) + header;
}

/// Makes room in `list` for one more value. The grown block is charged to `budget` before it is
/// made, while the old one is still held, and the old one given back once it is freed; when the
/// grown block would pass the budget, nothing is made and false is returned (the sink then stops
/// the read), so a list never takes the memory that would pass the budget. A list that grows in
/// place is charged for twice its block here, at most what Qt grows it to, and for what it took
/// once the value is appended (`settleGrowth`).
///
/// A list of settled values (see `XMLValueBudget::settle`) charges its block as settled too.
template<typename T>
bool growForOne(QList<T> &list, XMLValueBudget *budget, bool settled = false)
{
    const qsizetype capacity = list.capacity();
    if (list.size() < capacity)
        return true;
    const bool inPlace = growsInPlace<T> && capacity > 0;
    // Most lists kept in a record hold one value (an entry's details, their transactions, a
    // remittance block), and room for more would cost every record of a statement; past that a
    // list grows by half, leaving at most a third of its block unused.
    const qsizetype grown = inPlace        ? 2 * capacity + 1
                            : capacity > 0 ? capacity + std::max<qsizetype>(capacity / 2, 1)
                                           : 1;
    if (budget) {
        if (settled)
            budget->chargeSettled(listBlockBytes<T>(grown));
        else
            budget->charge(listBlockBytes<T>(grown));
        if (budget->isExceeded())
            return false;
    }
    if (inPlace)
        return true;
    list.reserve(grown);
    if (budget && capacity > 0) {
        if (settled)
            budget->releaseSettled(listBlockBytes<T>(capacity));
        else
            budget->release(listBlockBytes<T>(capacity));
    }
    return true;
}

/// After a value was appended to a list that had `capacity` before `growForOne`: charges a
/// list that grew in place for the block it took rather than the most it could have.
template<typename T>
void settleGrowth(const QList<T> &list, qsizetype capacity, XMLValueBudget *budget,
                  bool settled = false)
{
    if (!growsInPlace<T> || !budget || capacity == 0 || list.capacity() == capacity)
        return;
    const qint64 given = listBlockBytes<T>(2 * capacity + 1) + listBlockBytes<T>(capacity);
    const qint64 taken = listBlockBytes<T>(list.capacity());
    if (settled) {
        budget->releaseSettled(given);
        budget->chargeSettled(taken);
    } else {
        budget->release(given);
        budget->charge(taken);
    }
}

} // namespace detail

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

    XMLArrayDeserializer() { this->setNotesAttaching(); }

    /// The values of the finished occurrences, in document order.
    const QList<ItemElement> &elements() const { return m_elements.list(); }
    /// The number of finished occurrences kept.
    qsizetype count() const { return m_elements.size(); }
    /// The reader of the occurrence now being read, or none.
    T *tempDeserializer() const { return m_tempDeserializer.get(); }

    /// Hands every finished value to `handler` in place of keeping it.
    void setElementHandler(ElementHandler handler) { m_elementHandler = std::move(handler); }
    /// Keeps no value that is empty (equal to one made of nothing): for an element whose empty
    /// occurrence carries nothing, so that a file of empty repeats costs nothing to read.
    void setDropsEmptyValues(bool drops) { m_dropsEmpty = drops; }
    /// Charges each kept value apart from the budget's limit once it is read (see
    /// `XMLValueBudget::settle`).
    void setSettlesValues(bool settles) { m_settles = settles; }
    /// Makes each occurrence a span of the budget (see `XMLValueBudget::openSpan`): one that
    /// hands its values on may then take what its size in the file allows.
    void setSpansOccurrences(bool spans) { m_spans = spans; }
    /// Runs on every fresh reader before it sees its first event.
    void setPreparation(Preparation preparation) { m_preparation = std::move(preparation); }
    QList<ItemElement> makeElement() const override { return m_elements.list(); }
    QList<ItemElement> takeElement() override { return m_elements.take(); }
    /// The value of the occurrence whose element began and has not ended, as far as it was
    /// read, or none; for a read that stopped in the middle of it.
    std::optional<ItemElement> makeOpenElement() const
    {
        if (!m_tempDeserializer || !m_opened)
            return std::nullopt;
        return m_tempDeserializer->makeElement();
    }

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
            if (m_spans && this->m_budget)
                this->m_budget->openSpan();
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
        // The reader is reset as soon as its value is made: the value is taken from it.
        if (m_elementHandler) {
            ItemElement element = m_tempDeserializer->takeElement();
            finishItem();
            m_elementHandler(std::move(element));
            if (this->m_budget)
                this->m_budget->rewind(m_mark);
        } else if (m_dropsEmpty) {
            keepUnlessEmpty();
        } else {
            // Made in its place in the list, not moved there.
            keep(Made{*m_tempDeserializer});
        }
        if (m_spans && this->m_budget)
            this->m_budget->closeSpan();
        return true;
    }

    void prepareEventFilter() override { this->m_filterKey = itemKey(); }

    void attached() override
    {
        m_startsWithoutReader = this->m_dispatch ? this->m_dispatch->startCount() : 0;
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
        m_elements.clear();
        m_mark = 0;
        m_startsWithoutReader = 0;
        m_opened = false;
    }

private:
    /// Gathered into one list only when asked for, which leaves the values as they were.
    mutable XMLChunkedList<ItemElement> m_elements;
    std::unique_ptr<T> m_tempDeserializer;
    /// The reader of the finished occurrence, reset, for the next one.
    std::unique_ptr<T> m_spareDeserializer;
    ElementHandler m_elementHandler;
    Preparation m_preparation;
    /// The element name of `T`, the same for every reader of the kind.
    static QStringView itemKey()
    {
        static const QString key = T().elementKey().toString();
        return key;
    }

    /// Keeps the value of the finished occurrence, as `didEndElement` keeps any other, unless it
    /// is empty; the value is made once for both.
    void keepUnlessEmpty()
    {
        ItemElement element = m_tempDeserializer->takeElement();
        bool empty = false;
        if constexpr (std::equality_comparable<ItemElement>) {
            static const ItemElement none{};
            empty = element == none;
        }
        if (empty) {
            finishItem();
            if (this->m_budget)
                this->m_budget->rewind(m_mark);
            return;
        }
        keep(std::move(element));
    }

    /// Keeps the value of the finished occurrence, made from `value`, and readies the list for
    /// the next one.
    template<typename Value>
    void keep(Value &&value)
    {
        // Charged by capacity: a growing list holds room for more values than it has. A value
        // that would pass the budget is not kept; the read stops at it.
        if (m_settles && this->m_budget)
            this->m_budget->settle(m_mark);
        const qsizetype capacity = m_elements.listCapacity();
        const auto grow = [this](QList<ItemElement> &list) {
            return detail::growForOne(list, this->m_budget, m_settles);
        };
        if (m_elements.makeRoomForOne(this->m_budget, m_settles, grow)) {
            m_elements.emplaceBack(std::forward<Value>(value));
            detail::settleGrowth(m_elements.shortList(), capacity, this->m_budget, m_settles);
        }
        finishItem();
    }

    void finishItem()
    {
        m_tempDeserializer->reset();
        m_spareDeserializer = std::move(m_tempDeserializer);
        m_startsWithoutReader = this->m_dispatch ? this->m_dispatch->startCount() : 0;
    }

    /// Converts to the value of the finished occurrence, taken from its reader; passed to the
    /// list's emplace, the value is made straight into its place in the list.
    struct Made {
        T &reader;
        operator ItemElement() const { return reader.takeElement(); }
    };

    bool make(QStringView name)
    {
        if (!detail::sameXMLName(name, itemKey()))
            return false;
        if (m_spareDeserializer) {
            m_tempDeserializer = std::move(m_spareDeserializer);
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
    /// The number of the start in hand, or of the last one, when the list was last left without
    /// a reader; only a later start can have reached it.
    std::uint64_t m_startsWithoutReader = 0;
    bool m_opened = false;
    bool m_settles = false;
    bool m_dropsEmpty = false;
    bool m_spans = false;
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
    {
        setNotesAttaching();
    }

    /// The texts of the finished occurrences, in document order.
    const QList<QString> &elements() const { return m_elements; }

    QList<QString> makeElement() const override { return m_elements; }
    QList<QString> takeElement() override { return std::move(m_elements); }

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
        // Grown and charged exactly as the list of readers grows and charges.
        const qsizetype capacity = m_elements.capacity();
        if (detail::growForOne(m_elements, this->m_budget)) {
            m_elements.emplaceBack(std::move(kept));
            detail::settleGrowth(m_elements, capacity, this->m_budget);
        }
        finishOccurrence();
        return true;
    }

    void prepareEventFilter() override { this->m_filterKey = m_key; }

    void attached() override
    {
        m_startsWithoutReader = this->m_dispatch ? this->m_dispatch->startCount() : 0;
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
