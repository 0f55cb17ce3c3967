#pragma once

#include "xmldispatch.h"
#include "xmlstringcache.h"
#include "xmlvaluebudget.h"

#include <QtGlobal>
#include <QString>
#include <QStringView>
#include <QAnyStringView>
#include <QUtf8StringView>

#include <concepts>
#include <cstring>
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
    /// The names and values one after the other, ending with a null pointer, or null.
    const char *const *pairs() const { return m_pairs; }
    /// The value of the attribute of that name (prefix included), or none.
    std::optional<QString> value(QStringView name) const
    {
        if (const char *utf8 = utf8Value(name))
            return QString::fromUtf8(utf8);
        return std::nullopt;
    }
    /// The value of the attribute of that name as the parser gave it (UTF-8, ending with a null
    /// byte), or null; for readers that make their string otherwise than `value` would.
    const char *utf8Value(QStringView name) const
    {
        if (!m_pairs)
            return nullptr;
        for (const char *const *pair = m_pairs; pair[0]; pair += 2) {
            if (isNamed(pair[0], name))
                return pair[1];
        }
        return nullptr;
    }

private:
    /// Whether a UTF-8 attribute name is `name`; names are nearly always ASCII, which is
    /// compared character by character.
    static bool isNamed(const char *utf8, QStringView name)
    {
        for (qsizetype index = 0;; ++index) {
            const auto byte = static_cast<unsigned char>(utf8[index]);
            if (byte >= 0x80)
                return QAnyStringView::compare(QUtf8StringView(utf8), name) == 0;
            if (index == name.size())
                return byte == 0;
            if (byte != name[index].unicode())
                return false;
        }
    }

    // Most elements have no attributes, and only one attribute is ever read: converting them
    // all for every start would cost more than the rest of the event.
    const char *const *m_pairs = nullptr;
};

namespace detail {

/// Exact name comparison, kept inline: every event is compared with many readers' names.
Q_ALWAYS_INLINE bool sameXMLName(QStringView name, QStringView key)
{
    const qsizetype size = name.size();
    if (size != key.size())
        return false;
    const char16_t *left = name.utf16();
    const char16_t *right = key.utf16();
    // The dispatch hands each reader its own name, which needs no look at the characters.
    if (left == right)
        return true;
    return sameUTF16Characters(left, right, size);
}

} // namespace detail

/// The events that every part reader takes from the dispatch of a read.
class XMLPartDeserializerMethods {
public:
    virtual ~XMLPartDeserializerMethods() = default;

    /// A start of the reader's own element name; true when it was one of the reader's own.
    virtual bool didStartElement(QStringView name, const XMLAttributes &attributes) = 0;
    /// An end of the reader's own element name; true when it finished the reader. `text` is
    /// the collected, trimmed text.
    virtual bool didEndElement(QStringView name, QStringView text) = 0;

    /// Any start below an open reader that watches them (see `XMLDispatch::watch`).
    virtual void watchStartElement(QStringView name, const XMLAttributes &attributes)
    {
        Q_UNUSED(name);
        Q_UNUSED(attributes);
    }
    /// Any end below an open reader that watches them.
    virtual void watchEndElement(QStringView name, QStringView text)
    {
        Q_UNUSED(name);
        Q_UNUSED(text);
    }

    /// The elements that alone may stand directly in the reader's, or none when any may; see
    /// `XMLDispatch::checkChildren`.
    virtual const XMLChildNames *checkedChildren() const { return nullptr; }

    /// Sets up the reader's name for the dispatch; a parent calls it once for each child before
    /// the child is armed.
    virtual void prepareEventFilter() {}
    /// Disarms whatever the reader armed below itself, when the reader itself is disarmed.
    virtual void detach() {}
    /// Returns the reader, once it and everything below it are disarmed, to the state it was
    /// made in, so that it can read another occurrence of its element; only what it looked up
    /// once (its name and children, their numbers in the dispatch) stays.
    ///
    /// Reusing the readers of repeated elements saves making and freeing a tree of readers, and
    /// looking up its names again, for every entry and transaction.
    virtual void reset() {}

    /// The budget that the reader charges for what it keeps; parents hand theirs to children.
    void setBudget(XMLValueBudget *budget) { m_budget = budget; }
    /// The reader's open depth, which its children's starts wait for, or none.
    const std::int64_t *filterDepth() const { return m_filterDepth; }
    /// Joins the reader to the dispatch of a read below `parent`, the reader that arms it (none
    /// for a reader the sink holds). Every open element attaches each of its children, so only
    /// the few readers that note when they were attached (`setNotesAttaching`) take a call.
    void attach(XMLDispatch *dispatch, const XMLPartDeserializerMethods *parent)
    {
        m_dispatch = dispatch;
        m_parent = parent;
        if (m_notesAttaching) [[unlikely]]
            attached();
    }

protected:
    XMLPartDeserializerMethods() = default;

    /// Called by `attach` once the dispatch and parent are set, for a reader that asked for it.
    virtual void attached() {}
    void setNotesAttaching() { m_notesAttaching = true; }
    XMLPartDeserializerMethods(const XMLPartDeserializerMethods &) = delete;
    XMLPartDeserializerMethods &operator=(const XMLPartDeserializerMethods &) = delete;

    /// The string to keep of an element's text; through the read's dispatch, texts repeated
    /// across entries share one string.
    QString keptText(QStringView text) const
    {
        return m_dispatch ? m_dispatch->keptText(text) : text.toString();
    }

    /// Accounts for a string of `characters` UTF-16 code units that the reader keeps.
    void chargeText(qsizetype characters)
    {
        if (m_budget)
            m_budget->charge(XMLValueBudget::stringBytes(characters));
    }

    /// Whether the dispatch handed `reader` an event since the last call.
    static bool takeTouched(XMLPartDeserializerMethods &reader)
    {
        const bool touched = reader.m_touched;
        reader.m_touched = false;
        return touched;
    }

    QStringView m_filterKey;
    const std::int64_t *m_filterDepth = nullptr;
    XMLValueBudget *m_budget = nullptr;
    XMLDispatch *m_dispatch = nullptr;
    const XMLPartDeserializerMethods *m_parent = nullptr;

private:
    friend class XMLDispatch;

    /// The list of the name under which the reader is armed as a plain one, or none.
    XMLReaderList *m_armedList = nullptr;
    /// For a reader with children, once it opened: where they are armed (see `XMLChildTable`).
    std::unique_ptr<XMLChildTable> m_childTable;
    /// Whether the reader is armed as a direct child (see `XMLDispatch::openParent`).
    bool m_direct = false;
    bool m_notesAttaching = false;
    /// Whether the dispatch handed the reader an event since its parent last reset it.
    bool m_touched = false;
    /// For a reader whose direct children are armed: whether the dispatch counts the elements
    /// open below it one by one, rather than reading that count off its own depth.
    bool m_countsInner = false;
    /// For such a reader: the dispatch's depth with its own element open, and, once the
    /// dispatch counts them, the elements open below it that are not of its own name.
    std::size_t m_openDepth = 0;
    std::int64_t m_innerOpen = 0;
    /// The number of the reader's name in the dispatch of serial `m_nameSerial` (0: none), and
    /// the list of the readers armed under it there.
    int m_nameID = -1;
    XMLReaderList *m_nameList = nullptr;
    std::uint64_t m_nameSerial = 0;
};

// Inline: most readers are armed many times with their name's number known.
Q_ALWAYS_INLINE void XMLDispatch::arm(XMLPartDeserializerMethods *reader)
{
    reader->m_dispatch = this;
    // A reused reader keeps its name's number and list, valid for the dispatch that looked them
    // up (a reader may take part in more than one read).
    if (reader->m_nameSerial != m_serial) [[unlikely]]
        lookUpName(reader);
    reader->m_armedList = reader->m_nameList;
    reader->m_direct = false;
    reader->m_armedList->push(reader);
}

// Every child is armed as a direct one, and disarmed, each time its parent opens and closes.
Q_ALWAYS_INLINE void XMLDispatch::openParent(XMLPartDeserializerMethods *parent,
                                             std::span<XMLPartDeserializerMethods *const> children)
{
    if (parent->m_nameSerial != m_serial) [[unlikely]]
        lookUpName(parent);
    if (!parent->m_childTable || parent->m_childTable->serial != m_serial) [[unlikely]]
        makeChildTable(parent, children);
    parent->m_openDepth = m_openIDs.size();
    parent->m_countsInner = false;
    parent->m_innerOpen = 0;
    m_directParents.push(parent);
    const XMLChildTable &table = *parent->m_childTable;
    for (const XMLChildTable::Child &child : table.children) {
        child.reader->m_dispatch = this;
        child.reader->m_parent = parent;
        child.reader->m_direct = true;
        child.list->push(child.reader);
    }
    // Only the few children that note when they were attached take a call.
    for (XMLPartDeserializerMethods *child : table.noting)
        child->attached();
}

Q_ALWAYS_INLINE void XMLDispatch::closeParent(XMLPartDeserializerMethods *parent)
{
    for (const XMLChildTable::Child &child : parent->m_childTable->children) {
        XMLReaderList *readers = child.list;
        // Nearly always the child is the latest one armed under its name.
        if (readers != m_inHand && !readers->empty() && readers->back() == child.reader)
            readers->pop();
        else
            remove(*readers, child.reader);
        // A child that was handed no event since its parent last reset it armed nothing.
        if (child.reader->m_touched)
            child.reader->detach();
    }
    // Parents close in the reverse order of opening, nearly always uncounted.
    if (!m_directParents.empty() && m_directParents.back() == parent && !parent->m_countsInner)
        [[likely]] {
        m_directParents.pop();
        return;
    }
    removeDirectParent(parent);
}

Q_ALWAYS_INLINE void XMLDispatch::disarm(XMLPartDeserializerMethods *reader)
{
    XMLReaderList *readers = reader->m_armedList;
    if (!readers)
        return;
    // Nearly always the reader is the latest one armed under its name.
    if (readers != m_inHand && !readers->empty() && readers->back() == reader)
        readers->pop();
    else
        remove(*readers, reader);
    reader->m_armedList = nullptr;
    // A reader that was handed no event since its parent last reset it armed nothing.
    if (reader->m_touched)
        reader->detach();
}

/// A part reader that yields a value of type `E` once its element has been read.
template<typename E>
class XMLPartDeserializer : public XMLPartDeserializerMethods {
public:
    using Element = E;

    virtual Element makeElement() const = 0;
    /// The same value, for a reader that is reset next: what it holds may be moved into the
    /// value rather than copied, as nothing reads it before the reset. A record of a statement
    /// holds some dozens of strings, and a copy and its release cost each of them two atomic
    /// operations.
    virtual Element takeElement() { return makeElement(); }
};

/// The value of a child reader, from a parent that makes its own value (`makeElement`) or
/// takes it (`takeElement`): made from a child that stays as it is, taken from one that is
/// reset next with its parent.
template<typename Reader>
auto valueOf(const Reader &reader)
{
    return reader.makeElement();
}

template<typename Reader>
requires(!std::is_const_v<Reader>) auto valueOf(Reader &reader)
{
    return reader.takeElement();
}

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
    ///
    /// A child takes its element only where it stands directly in the reader's, never deeper
    /// (see `XMLDispatch::openParent`): a value comes from its own place in the document, and an
    /// element of the same name further down (a credit line's amount inside a balance, a
    /// transaction's reference inside an entry) belongs to another reader or to none.
    virtual std::span<XMLPartDeserializerMethods *const> childDeserializers() const { return {}; }

    std::int64_t depthCounter() const { return m_depthCounter; }
    void setDepthCounter(std::int64_t depthCounter) { m_depthCounter = depthCounter; }

    /// The element name the reader reads.
    virtual QStringView elementKey() const = 0;

    E makeElement() const override { return E{}; }

    bool didStartElement(QStringView name, const XMLAttributes &attributes) override
    {
        Q_UNUSED(attributes);
        bind();
        if (!detail::sameXMLName(name, this->m_filterKey))
            return false;
        const std::int64_t before = m_depthCounter;
        detail::XMLDepth::increment(m_depthCounter);
        depthChanged(before);
        return true;
    }

    bool didEndElement(QStringView name, QStringView text) override
    {
        Q_UNUSED(text);
        bind();
        if (!detail::sameXMLName(name, this->m_filterKey))
            return false;
        const std::int64_t before = m_depthCounter;
        detail::XMLDepth::decrement(m_depthCounter);
        const bool finished = m_depthCounter == 0;
        if (finished)
            m_depthCounter = finishedMark;
        depthChanged(before);
        return finished;
    }

    /// The end rule of readers without children; true when this end finished the reader.
    bool didEndLeafElement(QStringView name, QStringView text)
    {
        Q_UNUSED(text);
        bind();
        if (!detail::sameXMLName(name, this->m_filterKey))
            return false;
        const std::int64_t before = m_depthCounter;
        const bool finished = m_depthCounter == 1;
        if (finished)
            m_depthCounter = finishedMark;
        else
            detail::XMLDepth::decrement(m_depthCounter);
        depthChanged(before);
        return finished;
    }

    void prepareEventFilter() override
    {
        this->m_filterKey = elementKey();
        this->m_filterDepth = &m_depthCounter;
    }

    void reset() override
    {
        // A reader at depth 0 never opened, so it armed nothing and its children saw nothing:
        // it reaches 1 only at a start of its own, and falls from 1 only to the finished mark.
        if (m_depthCounter == 0)
            return;
        // Everything below is disarmed already when a reader is reset at its own end or its
        // parent's; this keeps the dispatch sound should a reset come while it is still open.
        XMLBasePartDeserializer::detach();
        // A child is changed only by the events it is handed (a reader that hands events on,
        // as a list or a wrapper does, resets what it handed them to itself), so a child that
        // was handed none since its last reset is as it was made.
        for (XMLPartDeserializerMethods *child : m_boundChildren) {
            if (this->takeTouched(*child))
                child->reset();
        }
        m_depthCounter = 0;
    }

    void detach() override
    {
        if (!m_armed)
            return;
        m_armed = false;
        if (m_hasChildren)
            this->m_dispatch->closeParent(this);
        if (m_watches)
            this->m_dispatch->unwatch(this);
        if (m_checksChildren)
            this->m_dispatch->uncheckChildren(this);
        if (m_depthCounter >= 2 && m_hasChildren)
            this->m_dispatch->changeNestedCount(-1);
    }

protected:
    XMLBasePartDeserializer() = default;

    std::int64_t m_depthCounter = 0;

    /// Whether the reader, while open, takes every event below it through `watchStartElement`
    /// and `watchEndElement`, on top of the events of its children's names.
    virtual bool watchesDescendants() const { return false; }

private:
    // The name and the children are fixed once a reader is made, so they are looked up once
    // rather than through two virtual calls for every event; the name is the dispatch's. The
    // check is inline in every event, the look-up is not.
    Q_ALWAYS_INLINE void bind()
    {
        if (!m_bound) [[unlikely]]
            bindOnce();
    }

    Q_NEVER_INLINE void bindOnce()
    {
        XMLBasePartDeserializer::prepareEventFilter();
        m_boundChildren = childDeserializers();
        for (XMLPartDeserializerMethods *child : m_boundChildren) {
            child->prepareEventFilter();
            child->setBudget(this->m_budget);
        }
        m_hasChildren = !m_boundChildren.empty();
        m_checkedChildren = this->checkedChildren();
        m_checksChildren = m_checkedChildren != nullptr;
        m_watches = watchesDescendants();
        m_armsNothing = !m_hasChildren && !m_watches && !m_checksChildren;
        m_bound = true;
    }

    /// Arms the children when the reader opens and disarms them when it closes; counts it while
    /// a nested element of its own name holds its children's starts back. Most readers arm
    /// nothing, which is checked inline in every event.
    Q_ALWAYS_INLINE void depthChanged(std::int64_t before)
    {
        if (!this->m_dispatch || m_armsNothing)
            return;
        changeArming(before);
    }

    void changeArming(std::int64_t before)
    {
        XMLDispatch *dispatch = this->m_dispatch;
        if (before < 1 && m_depthCounter >= 1) {
            m_armed = true;
            if (m_hasChildren)
                dispatch->openParent(this, m_boundChildren);
            if (m_watches)
                dispatch->watch(this);
            if (m_checksChildren)
                dispatch->checkChildren(this, *m_checkedChildren);
        } else if (before >= 1 && m_depthCounter < 1) {
            detach();
            return;
        }
        if (!m_hasChildren || !m_armed)
            return;
        if (before < 2 && m_depthCounter >= 2)
            dispatch->changeNestedCount(1);
        else if (before >= 2 && m_depthCounter < 2)
            dispatch->changeNestedCount(-1);
    }

    std::span<XMLPartDeserializerMethods *const> m_boundChildren;
    const XMLChildNames *m_checkedChildren = nullptr;
    bool m_bound = false;
    bool m_watches = false;
    bool m_checksChildren = false;
    bool m_hasChildren = false;
    /// A reader without children that watches nothing has nothing to arm (most are texts).
    bool m_armsNothing = false;
    bool m_armed = false;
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
    const T *reader() const { return m_made ? m_reader.get() : nullptr; }
    /// Charges `bytes` to the budget each time the element appears, for a value that is kept
    /// apart from its parent's only when it appeared.
    void setChargedBytes(qint64 bytes) { m_chargedBytes = bytes; }

    Element makeElement() const override { return m_made ? m_reader->makeElement() : Element{}; }
    Element takeElement() override { return m_made ? m_reader->takeElement() : Element{}; }

    bool didStartElement(QStringView name, const XMLAttributes &attributes) override
    {
        if (!m_made && !make(name))
            return false;
        return m_reader->didStartElement(name, attributes);
    }

    bool didEndElement(QStringView name, QStringView text) override
    {
        if (!m_made && !make(name))
            return false;
        return m_reader->didEndElement(name, text);
    }

    void prepareEventFilter() override
    {
        this->m_filterKey = m_key;
        this->m_filterDepth = m_made ? m_reader->filterDepth() : &s_notBegun;
    }

    void detach() override
    {
        if (m_made)
            m_reader->detach();
    }

    /// The reader made before is kept, reset, for the next time the element appears.
    void reset() override
    {
        if (!m_made)
            return;
        m_reader->reset();
        m_made = false;
        this->m_filterDepth = &s_notBegun;
    }

private:
    bool make(QStringView name)
    {
        if (!detail::sameXMLName(name, m_key))
            return false;
        if (!m_reader) {
            if constexpr (std::is_constructible_v<T, QString>)
                m_reader = std::make_unique<T>(m_key);
            else
                m_reader = std::make_unique<T>();
        }
        m_made = true;
        if (m_chargedBytes > 0 && this->m_budget)
            this->m_budget->charge(m_chargedBytes);
        m_reader->prepareEventFilter();
        m_reader->setBudget(this->m_budget);
        // The reader stands in the wrapper's place: its children wait for the wrapper's parent.
        m_reader->attach(this->m_dispatch, this->m_parent);
        prepareEventFilter();
        return true;
    }

    static constexpr std::int64_t s_notBegun = 0;

    QString m_key;
    /// Made at the first appearance of the element and kept from then on.
    std::unique_ptr<T> m_reader;
    /// Whether the element appeared since the wrapper was made or reset.
    bool m_made = false;
    qint64 m_chargedBytes = 0;
};

/// Reads the text of one element.
class XMLStringDeserializer : public XMLBasePartDeserializer<QString> {
public:
    explicit XMLStringDeserializer(QString key);

    const QString &element() const { return m_element; }
    void setElement(QString element) { m_element = std::move(element); }

    QStringView elementKey() const override { return m_key; }
    QString makeElement() const override { return m_element; }
    QString takeElement() override { return std::move(m_element); }
    bool didEndElement(QStringView name, QStringView text) override;
    void reset() override
    {
        XMLBasePartDeserializer::reset();
        m_element = QString();
    }

protected:
    QString m_element;
    QString m_key;
};

} // namespace tarnwick
