#include "xmldispatch.h"

#include "xmlpartdeserializer.h"
#include "xmlstreamparser.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace tarnwick {

namespace {

/// Element names are short and few; their length and three of their characters tell them apart
/// well enough for a table that is probed onwards on a clash.
inline std::size_t hashName(const char16_t *name, qsizetype length)
{
    std::size_t hash = std::size_t(length) * 0x9E3779B1u;
    if (length > 0) {
        hash ^= std::size_t(name[0]) << 7;
        hash ^= std::size_t(name[length / 2]) << 14;
        hash ^= std::size_t(name[length - 1]) << 21;
    }
    return hash * 0x9E3779B97F4A7C15ull >> 40;
}

template<typename Word>
Word word(const char *bytes)
{
    Word value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

/// Whether the parser's name of `length` bytes is `known`. Names are short: words read at both
/// ends, which may overlap, cover most of them at once.
inline bool sameUTF8Name(const char *name, std::size_t length, const std::string &known)
{
    if (known.size() != length)
        return false;
    const char *bytes = known.data();
    if (length >= 8 && length <= 16) {
        return ((word<std::uint64_t>(name) ^ word<std::uint64_t>(bytes)) |
                (word<std::uint64_t>(name + length - 8) ^
                 word<std::uint64_t>(bytes + length - 8))) == 0;
    }
    if (length >= 4 && length < 8) {
        return ((word<std::uint32_t>(name) ^ word<std::uint32_t>(bytes)) |
                (word<std::uint32_t>(name + length - 4) ^
                 word<std::uint32_t>(bytes + length - 4))) == 0;
    }
    // The shortest names ("Cd", "Id", "Nm", "Amt") are among the commonest.
    if (length >= 2 && length < 4) {
        return ((word<std::uint16_t>(name) ^ word<std::uint16_t>(bytes)) |
                (word<std::uint16_t>(name + length - 2) ^
                 word<std::uint16_t>(bytes + length - 2))) == 0;
    }
    return std::memcmp(name, bytes, length) == 0;
}

std::uint64_t nextSerial()
{
    static std::atomic<std::uint64_t> serial{0};
    return serial.fetch_add(1, std::memory_order_relaxed) + 1;
}

} // namespace

std::size_t XMLReaderList::findLast(const XMLPartDeserializerMethods *reader) const
{
    for (std::size_t index = m_size; index > 0; --index) {
        if (m_items[index - 1] == reader)
            return index - 1;
    }
    return none;
}

void XMLReaderList::erase(std::size_t index)
{
    std::copy(m_items.begin() + std::ptrdiff_t(index + 1), m_items.begin() + std::ptrdiff_t(m_size),
              m_items.begin() + std::ptrdiff_t(index));
    --m_size;
}

void XMLReaderList::eraseEmpty()
{
    const auto end =
        std::remove(m_items.begin(), m_items.begin() + std::ptrdiff_t(m_size), nullptr);
    m_size = std::size_t(end - m_items.begin());
}

void XMLReaderList::grow()
{
    m_items.resize(std::max<std::size_t>(4, m_items.size() * 2));
    m_capacity = m_items.size();
}

XMLDispatch::XMLDispatch()
    : m_serial(nextSerial())
    , m_slots(256)
    , m_keyCache(512)
{}

XMLDispatch::~XMLDispatch() = default;

int XMLDispatch::find(QStringView name) const
{
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t index = hashName(name.utf16(), name.size()) & mask;;
         index = (index + 1) & mask) {
        const Slot &slot = m_slots[index];
        if (!slot.name)
            return -1;
        if (slot.length == name.size() &&
            detail::sameXMLName(name, QStringView(slot.name, qsizetype(slot.length)))) {
            return slot.id;
        }
    }
}

int XMLDispatch::intern(QStringView name)
{
    if (const int id = find(name); id >= 0)
        return id;
    if ((m_names.size() + 1) * 2 > m_slots.size())
        grow();
    auto copy = std::make_unique<char16_t[]>(std::size_t(name.size()) + 1);
    std::copy(name.utf16(), name.utf16() + name.size(), copy.get());
    const std::size_t mask = m_slots.size() - 1;
    std::size_t index = hashName(name.utf16(), name.size()) & mask;
    while (m_slots[index].name)
        index = (index + 1) & mask;
    const int id = int(m_names.size());
    m_slots[index] = {copy.get(), int(name.size()), id};
    m_nameViews.emplace_back(copy.get(), name.size());
    m_utf8Names.emplace_back();
    m_names.push_back(std::move(copy));
    m_armed.push_back(std::make_unique<XMLReaderList>());
    m_following.resize(m_names.size() * 2, {-1, -1});
    return id;
}

void XMLDispatch::grow()
{
    std::vector<Slot> old(m_slots.size() * 2);
    old.swap(m_slots);
    const std::size_t mask = m_slots.size() - 1;
    for (const Slot &slot : old) {
        if (!slot.name)
            continue;
        std::size_t index = hashName(slot.name, slot.length) & mask;
        while (m_slots[index].name)
            index = (index + 1) & mask;
        m_slots[index] = slot;
    }
}

int XMLDispatch::keyID(QStringView key)
{
    const auto address = reinterpret_cast<std::uintptr_t>(key.utf16());
    KeyCacheSlot &slot = m_keyCache[(address >> 1) * 0x9E3779B97F4A7C15ull >> 55];
    // The characters are compared still: a name made at run time may take the place of another.
    if (slot.key != key.utf16() || slot.length != key.size() ||
        !detail::sameXMLName(key, QStringView(m_names[std::size_t(slot.id)].get(), slot.length))) {
        slot = {key.utf16(), key.size(), intern(key)};
    }
    return slot.id;
}

void XMLDispatch::watch(XMLPartDeserializerMethods *reader)
{
    m_watchers.push(reader);
}

void XMLDispatch::unwatch(XMLPartDeserializerMethods *reader)
{
    remove(m_watchers, reader);
}

void XMLDispatch::remove(XMLReaderList &readers, XMLPartDeserializerMethods *reader)
{
    // Children are disarmed when their parent closes, mostly in the reverse order of arming.
    const std::size_t place = readers.findLast(reader);
    if (place == XMLReaderList::none)
        return;
    if (&readers != m_inHand) {
        readers.erase(place);
        return;
    }
    // The list in hand keeps its places until the event is done.
    readers.clear(place);
    m_untidy.push_back(&readers);
}

void XMLDispatch::sweep()
{
    for (XMLReaderList *readers : m_untidy)
        readers->eraseEmpty();
    m_untidy.clear();
}

void XMLDispatch::lookUpName(XMLPartDeserializerMethods *reader)
{
    reader->m_nameID = keyID(reader->m_filterKey);
    reader->m_nameList = m_armed[std::size_t(reader->m_nameID)].get();
    reader->m_nameSerial = m_serial;
}

void XMLDispatch::makeChildTable(XMLPartDeserializerMethods *parent,
                                 std::span<XMLPartDeserializerMethods *const> children)
{
    if (!parent->m_childTable)
        parent->m_childTable = std::make_unique<XMLChildTable>();
    XMLChildTable &table = *parent->m_childTable;
    table.serial = m_serial;
    table.children.clear();
    table.noting.clear();
    for (XMLPartDeserializerMethods *child : children) {
        if (child->m_nameSerial != m_serial)
            lookUpName(child);
        table.children.push_back({child, child->m_nameList});
        if (child->m_notesAttaching)
            table.noting.push_back(child);
    }
}

void XMLDispatch::removeDirectParent(XMLPartDeserializerMethods *parent)
{
    const std::size_t place = m_directParents.findLast(parent);
    if (place == XMLReaderList::none)
        return;
    if (parent->m_countsInner)
        --m_countedParents;
    parent->m_countsInner = false;
    m_directParents.erase(place);
}

bool XMLDispatch::countsBelow(const XMLPartDeserializerMethods *parent, int id)
{
    // Only a reader the sink holds is nested by an element of its own name; every other reader
    // opens at an element that stands directly in its parent's, and one of its name inside it
    // is just another element below it.
    return id != parent->m_nameID || parent->m_parent != nullptr;
}

void XMLDispatch::startCounting(XMLPartDeserializerMethods *parent, std::size_t unseen)
{
    // Until now every start reached the parent's level and every end closed the last start, so
    // the elements open below the parent are the dispatch's open starts above its own.
    std::int64_t open = 0;
    const std::size_t end = m_openIDs.size() - std::min(unseen, m_openIDs.size());
    for (std::size_t index = parent->m_openDepth; index < end; ++index) {
        if (countsBelow(parent, m_openIDs[index]))
            ++open;
    }
    parent->m_innerOpen = open;
    parent->m_countsInner = true;
    ++m_countedParents;
}

void XMLDispatch::startCountingAll()
{
    for (std::size_t index = 0; index < m_directParents.size(); ++index) {
        XMLPartDeserializerMethods *parent = m_directParents[index];
        if (!parent->m_countsInner)
            startCounting(parent, 0);
    }
}

void XMLDispatch::countStart(int id)
{
    for (std::size_t index = 0; index < m_directParents.size(); ++index) {
        XMLPartDeserializerMethods *parent = m_directParents[index];
        const bool reached = m_nested <= 0 || reachesStart(parent);
        if (!parent->m_countsInner) {
            // The first start held back from the parent's level: the depth no longer counts.
            if (!reached)
                startCounting(parent, 1);
            continue;
        }
        if (reached && countsBelow(parent, id))
            ++parent->m_innerOpen;
    }
}

void XMLDispatch::countEnd(int id)
{
    for (std::size_t index = 0; index < m_directParents.size(); ++index) {
        XMLPartDeserializerMethods *parent = m_directParents[index];
        if (parent->m_countsInner && countsBelow(parent, id) && parent->m_innerOpen > 0)
            --parent->m_innerOpen;
    }
}

void XMLDispatch::checkChildren(XMLPartDeserializerMethods *reader, const XMLChildNames &names)
{
    auto table = std::find_if(m_knownTables.begin(), m_knownTables.end(),
                              [&names](const auto &entry) { return entry.first == &names; });
    if (table == m_knownTables.end()) {
        auto known = std::make_unique<std::vector<char>>();
        for (const QStringView name : names.names) {
            const auto id = std::size_t(keyID(name));
            if (known->size() <= id)
                known->resize(id + 1, 0);
            (*known)[id] = 1;
        }
        m_knownTables.emplace_back(&names, std::move(known));
        table = m_knownTables.end() - 1;
    }
    m_childChecks.push_back({reader, m_openIDs.size(), &names, table->second.get()});
}

void XMLDispatch::uncheckChildren(XMLPartDeserializerMethods *reader)
{
    // Readers close in the reverse order of opening.
    for (auto check = m_childChecks.rbegin(); check != m_childChecks.rend(); ++check) {
        if (check->reader == reader) {
            m_childChecks.erase(std::next(check).base());
            return;
        }
    }
}

inline bool XMLDispatch::refusesStart(int id) const
{
    if (m_childChecks.empty())
        return false;
    const ChildCheck &check = m_childChecks.back();
    // The start in hand is among the open starts already.
    if (m_openIDs.size() != check.depth + 1)
        return false;
    const std::vector<char> &known = *check.known;
    return id < 0 || std::size_t(id) >= known.size() || !known[std::size_t(id)];
}

void XMLDispatch::refuseStart(QStringView name)
{
    if (m_fault)
        return;
    m_fault = QStringLiteral("The element %1 stands where %2 are, and is no part of them.")
                  .arg(XMLStreamParser::displayName(name), m_childChecks.back().names->what);
}

bool XMLDispatch::reachesStart(const XMLPartDeserializerMethods *reader)
{
    for (const XMLPartDeserializerMethods *above = reader->m_parent; above;
         above = above->m_parent) {
        if (*above->m_filterDepth != 1)
            return false;
    }
    return true;
}

int XMLDispatch::findUTF8(const char *name)
{
    m_scratch.clear();
    m_scratch.appendUTF8String(name);
    const QStringView wide = m_scratch.view();
    int id = find(wide);
    if (id < 0 && m_documentNames < maximumDocumentNames &&
        wide.size() <= maximumDocumentNameLength) {
        // A name no reader waits for has no readers armed under it, so numbering it changes
        // nothing but lets the start after it be guessed.
        id = intern(wide);
        ++m_documentNames;
    }
    if (id >= 0 && m_utf8Names[std::size_t(id)].empty())
        m_utf8Names[std::size_t(id)] = name;
    return id;
}

inline bool XMLDispatch::directStartReaches(const XMLPartDeserializerMethods *reader) const
{
    const XMLPartDeserializerMethods *parent = reader->m_parent;
    if (!parent->m_countsInner)
        return m_openIDs.size() == parent->m_openDepth + 1;
    return *parent->m_filterDepth == 1 && parent->m_innerOpen == 0;
}

inline bool XMLDispatch::directEndReaches(const XMLPartDeserializerMethods *reader) const
{
    const XMLPartDeserializerMethods *parent = reader->m_parent;
    // The end in hand is off the open starts already, but not yet off the count: an element
    // other than the parent's kind is counted down after its readers had it.
    if (!parent->m_countsInner)
        return m_openIDs.size() == parent->m_openDepth;
    return *parent->m_filterDepth == 1 && parent->m_innerOpen <= 1;
}

// Inline in each caller, as is the end below: one call less for every event.
Q_ALWAYS_INLINE void XMLDispatch::handStart(int id, QStringView name,
                                            const XMLAttributes &attributes)
{
    ++m_handing;
    m_inStart = true;
    m_lastEvent = id >= 0 ? id * 2 : -1;
    m_openIDs.push_back(id);
    if (refusesStart(id)) [[unlikely]] {
        refuseStart(name);
        id = -1;
    }
    if (id >= 0) {
        const XMLReaderList &readers = *m_armed[std::size_t(id)];
        m_inHand = &readers;
        // Readers armed by this very start (a reader's child of its own name) wait for the next.
        // Each reader is handed its own name, which is the event's (it is armed under it), so
        // that the reader's own check of the name compares addresses only.
        const std::size_t count = readers.size();
        for (std::size_t index = 0; index < count; ++index) {
            XMLPartDeserializerMethods *reader = readers[index];
            if (reader && (m_nested <= 0 || reachesStart(reader)) &&
                (!reader->m_direct || directStartReaches(reader))) {
                reader->m_touched = true;
                reader->didStartElement(reader->m_filterKey, attributes);
            }
        }
    }
    m_inHand = &m_watchers;
    for (std::size_t index = 0, count = m_watchers.size(); index < count; ++index) {
        XMLPartDeserializerMethods *reader = m_watchers[index];
        if (reader && (m_nested <= 0 || reachesStart(reader))) {
            reader->m_touched = true;
            reader->watchStartElement(name, attributes);
        }
    }
    // Whether the start reached the level of each parent of direct children is known once
    // every reader of its name has taken it, as their depths may hold later starts back.
    if (!m_directParents.empty() && (m_nested > 0 || m_countedParents > 0))
        countStart(id);
    ++m_starts;
    if (m_nested <= 0)
        m_lastStartReachingAll = m_starts;
    m_inStart = false;
    m_inHand = nullptr;
    if (--m_handing == 0 && !m_untidy.empty())
        sweep();
}

Q_ALWAYS_INLINE void XMLDispatch::handEnd(int id, QStringView name, QStringView text)
{
    ++m_handing;
    m_lastEvent = id >= 0 ? id * 2 + 1 : -1;
    if (id >= 0) {
        const XMLReaderList &readers = *m_armed[std::size_t(id)];
        m_inHand = &readers;
        const std::size_t count = readers.size();
        for (std::size_t index = 0; index < count; ++index) {
            // The reader's own name, as for a start.
            XMLPartDeserializerMethods *reader = readers[index];
            if (reader && (!reader->m_direct || directEndReaches(reader))) {
                reader->m_touched = true;
                reader->didEndElement(reader->m_filterKey, text);
            }
        }
    }
    if (m_countedParents > 0)
        countEnd(id);
    m_inHand = &m_watchers;
    for (std::size_t index = 0, count = m_watchers.size(); index < count; ++index) {
        if (XMLPartDeserializerMethods *reader = m_watchers[index]) {
            reader->m_touched = true;
            reader->watchEndElement(name, text);
        }
    }
    m_inHand = nullptr;
    if (--m_handing == 0 && !m_untidy.empty())
        sweep();
}

void XMLDispatch::followWith(int id)
{
    if (m_lastEvent < 0)
        return;
    Following &following = m_following[std::size_t(m_lastEvent)];
    following = {id, following[0]};
}

void XMLDispatch::didStartElement(QStringView name, const XMLAttributes &attributes)
{
    int id = guessedStart();
    // The guess is taken only for the very name it stands for, which has no other number.
    if (id < 0 || !detail::sameXMLName(name, m_nameViews[std::size_t(id)])) {
        id = find(name);
        followWith(id);
    }
    handStart(id, name, attributes);
}

void XMLDispatch::didStartUTF8Element(const char *name, qsizetype length,
                                      const XMLAttributes &attributes)
{
    int id = guessedStart();
    // The bytes of a name appeared in the document along with its number, so they stand for it.
    if (id < 0 || !sameUTF8Name(name, std::size_t(length), m_utf8Names[std::size_t(id)])) {
        // The start that followed the same event before the last: an element whose children
        // share a name ("Cd" in a domain and in its family) is followed by one or the other.
        const int other = m_lastEvent >= 0 ? m_following[std::size_t(m_lastEvent)][1] : -1;
        if (other >= 0 && sameUTF8Name(name, std::size_t(length), m_utf8Names[std::size_t(other)]))
            id = other;
        else
            id = findUTF8(name);
        followWith(id);
    }
    handStart(id, id >= 0 ? m_nameViews[std::size_t(id)] : m_scratch.view(), attributes);
}

void XMLDispatch::didEndElement(QStringView name, QStringView text)
{
    int id = -1;
    if (!m_openIDs.empty()) {
        id = m_openIDs.back();
        // A name made known after its start, or an end that does not close the last start.
        if (id < 0 || !detail::sameXMLName(name, m_nameViews[std::size_t(id)])) {
            // The depth stands for what is open below a parent of direct children only while
            // every end closes the last start; a start without a number may have had any name.
            id = find(name);
            if (m_countedParents < m_directParents.size())
                startCountingAll();
        }
        m_openIDs.pop_back();
    } else {
        id = find(name);
        if (m_countedParents < m_directParents.size())
            startCountingAll();
    }
    handEnd(id, name, text);
}

void XMLDispatch::didEndUTF8Element(const char *name, QStringView text)
{
    int id = -1;
    if (!m_openIDs.empty()) {
        id = m_openIDs.back();
        m_openIDs.pop_back();
    } else if (m_countedParents < m_directParents.size()) {
        // The parser checks that every end closes the last start; an end with none open is
        // the only stray one the depth would miss.
        startCountingAll();
    }
    // The end closes the last start, so it has that start's number: only a name without one
    // is looked at, as it may have been made known since.
    if (id >= 0) {
        handEnd(id, m_nameViews[std::size_t(id)], text);
    } else {
        m_scratch.clear();
        m_scratch.appendUTF8String(name);
        id = find(m_scratch.view());
        handEnd(id, m_scratch.view(), text);
    }
}

} // namespace tarnwick
