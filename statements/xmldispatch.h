#pragma once

#include "xmlstringcache.h"
#include "xmltextbuffer.h"

#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tarnwick {

class XMLAttributes;
class XMLPartDeserializerMethods;

/// The elements that may stand directly in a reader's element, for a reader that refuses any
/// other there (see `XMLDispatch::checkChildren`).
struct XMLChildNames {
    /// Every name the element may hold directly, in any edition of the message.
    std::span<const QStringView> names;
    /// What stands there, for the message about an element that may not: "the statements of
    /// the message".
    QStringView what;
};

/// The readers armed under one name, in the order of arming.
///
/// Arming and disarming happen for the children of every element that opens and closes, so
/// appending and taking off the end stay inline; room is made only when the list outgrows all
/// it ever held.
class XMLReaderList {
public:
    static constexpr std::size_t none = std::size_t(-1);

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    XMLPartDeserializerMethods *operator[](std::size_t index) const { return m_items[index]; }
    XMLPartDeserializerMethods *back() const { return m_items[m_size - 1]; }

    Q_ALWAYS_INLINE void push(XMLPartDeserializerMethods *reader)
    {
        if (m_size == m_capacity) [[unlikely]]
            grow();
        m_items[m_size++] = reader;
    }
    void pop() { --m_size; }
    /// The last place of `reader`, or `none`.
    std::size_t findLast(const XMLPartDeserializerMethods *reader) const;
    /// Closes the gap of the reader at `index`.
    void erase(std::size_t index);
    /// Leaves the place at `index` empty.
    void clear(std::size_t index) { m_items[index] = nullptr; }
    /// Closes every empty place.
    void eraseEmpty();

private:
    void grow();

    std::vector<XMLPartDeserializerMethods *> m_items;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};

/// What a reader with children keeps for the dispatch of a read: the list each child is armed in.
///
/// A reader's children and their names are fixed once it is bound, so they are looked up once
/// for each dispatch the reader takes part in rather than each time its element opens.
struct XMLChildTable {
    struct Child {
        XMLPartDeserializerMethods *reader = nullptr;
        XMLReaderList *list = nullptr;
    };

    /// The serial of the dispatch whose lists the table holds (0: none).
    std::uint64_t serial = 0;
    /// In the order of the children.
    std::vector<Child> children;
    /// The children that note when they are attached.
    std::vector<XMLPartDeserializerMethods *> noting;
};

/// Hands each event of one read straight to the part readers that can act on it.
///
/// A part reader acts on its own element name only, and it can meet that name only while every
/// reader above it is open. So rather than pass every event down the whole tree of readers, each
/// reader that opens arms its children here under their names, and disarms them when it closes;
/// an event then goes to the armed readers of its name alone. A few readers watch every event
/// while they are open.
///
/// Starts reach a reader only while every reader above it is open exactly once (not inside a
/// nested element of its own name); ends reach it while they are open at all. The first is
/// checked only while some reader is open more than once, which real statements rarely have.
///
/// A direct child (armed by `openParent`) is reached, on top of that, only by elements that stand
/// directly in its parent's: a start or end reaches it only while its parent is open once and
/// no other element is open below the parent. "Open below" counts every start since the parent
/// opened that reached the parent's level (by the rule above) and did not nest the parent (only
/// a reader the sink holds is nested, by an element of its own name), less every such end,
/// never below none. While every start reaches the parent's level and every end closes the last
/// start, that count is the dispatch's own depth less the parent's, so nothing is counted; from
/// the first start held back from the parent's level, or an end that does not close the last
/// start, the count is kept event by event.
///
/// Every reader arms its children as direct ones; the sink arms the readers it holds as plain
/// ones, which take their element wherever it stands.
class XMLDispatch final {
public:
    XMLDispatch();
    ~XMLDispatch();
    XMLDispatch(const XMLDispatch &) = delete;
    XMLDispatch &operator=(const XMLDispatch &) = delete;

    /// Arms `reader` under its name as a plain one. (Both are inline, in xmlpartdeserializer.h.)
    inline void arm(XMLPartDeserializerMethods *reader);
    inline void disarm(XMLPartDeserializerMethods *reader);
    /// `parent`, whose start is in hand, arms `children` under their names as direct ones,
    /// attached below itself, until `closeParent` disarms them. The children must be the same
    /// every time. (Both inline, with `arm`: every element that a reader with children reads
    /// opens and closes one.)
    inline void openParent(XMLPartDeserializerMethods *parent,
                           std::span<XMLPartDeserializerMethods *const> children);
    inline void closeParent(XMLPartDeserializerMethods *parent);
    /// Hands `reader` every event from now on, until `unwatch`.
    void watch(XMLPartDeserializerMethods *reader);
    void unwatch(XMLPartDeserializerMethods *reader);
    /// Counts readers with children that are open more than once.
    void changeNestedCount(int delta) { m_nested += delta; }

    /// `reader`, whose start is in hand, refuses from now on any element directly in its own
    /// whose name is not among `names`: such a start is handed to no reader, and `fault` says
    /// what it was. A record the reader makes of what stands there would otherwise go missing
    /// without a word: an entry in a namespace other than the statement's, a misspelt one.
    void checkChildren(XMLPartDeserializerMethods *reader, const XMLChildNames &names);
    void uncheckChildren(XMLPartDeserializerMethods *reader);
    /// Why the read must stop, once a start was refused; the sink stops it.
    const std::optional<QString> &fault() const { return m_fault; }

    /// How many starts have been handed on so far, the one in hand included.
    std::uint64_t startCount() const { return m_starts + (m_inStart ? 1 : 0); }
    /// The number (as `startCount` counts) of the last start that reached every armed reader:
    /// after it, no reader with children was open more than once.
    std::uint64_t lastStartReachingAll() const { return m_lastStartReachingAll; }

    void didStartElement(QStringView name, const XMLAttributes &attributes);
    void didEndElement(QStringView name, QStringView text);
    /// The same events with the parser's UTF-8 names (see `XMLParserDelegate`): a start whose
    /// name was seen before costs no widening, and an end closes the last start not yet closed.
    void didStartUTF8Element(const char *name, qsizetype length, const XMLAttributes &attributes);
    void didEndUTF8Element(const char *name, QStringView text);

    /// The string a reader keeps of an element's text; repeated short texts share one.
    QString keptText(QStringView text) { return m_texts.make(text); }

private:
    struct Slot {
        const char16_t *name = nullptr;
        int length = 0;
        int id = -1;
    };

    /// A reader's name is nearly always the same string literal for every reader of its kind, so
    /// its place in memory finds its number without a look at its characters.
    struct KeyCacheSlot {
        const char16_t *key = nullptr;
        qsizetype length = 0;
        int id = -1;
    };

    /// How many names of the document, beyond those of readers, are given a number; a number
    /// lets the next start be guessed, but a hostile document could have any count of names.
    static constexpr std::size_t maximumDocumentNames = 1024;
    static constexpr qsizetype maximumDocumentNameLength = 128;

    int find(QStringView name) const;
    int intern(QStringView name);
    /// The number of a UTF-8 name seen in the document, or -1; `m_scratch` holds it widened.
    int findUTF8(const char *name);
    /// The number the next start is guessed to have, or -1.
    int guessedStart() const
    {
        return m_lastEvent >= 0 ? m_following[std::size_t(m_lastEvent)][0] : -1;
    }
    /// Makes `id` the start guessed after the last event, the guess before it the other one.
    void followWith(int id);
    void handStart(int id, QStringView name, const XMLAttributes &attributes);
    void handEnd(int id, QStringView name, QStringView text);
    int keyID(QStringView key);
    /// Gives `reader` the number of its name in this dispatch.
    void lookUpName(XMLPartDeserializerMethods *reader);
    /// Looks up, for this dispatch, the lists `parent`'s children are armed in.
    void makeChildTable(XMLPartDeserializerMethods *parent,
                        std::span<XMLPartDeserializerMethods *const> children);
    /// Closes a parent of direct children that is not the last one opened, or that is counted.
    void removeDirectParent(XMLPartDeserializerMethods *parent);
    void grow();
    static bool reachesStart(const XMLPartDeserializerMethods *reader);
    inline bool directStartReaches(const XMLPartDeserializerMethods *reader) const;
    inline bool directEndReaches(const XMLPartDeserializerMethods *reader) const;
    /// Starts counting the elements open below `parent` from the dispatch's open starts, those
    /// but the last `unseen` ones.
    void startCounting(XMLPartDeserializerMethods *parent, std::size_t unseen);
    /// Starts counting for every parent of direct children not yet counted, before an end that
    /// does not close the last start.
    void startCountingAll();
    /// Whether an element of name number `id` counts as open below `parent`.
    static bool countsBelow(const XMLPartDeserializerMethods *parent, int id);
    void countStart(int id);
    void countEnd(int id);
    void remove(XMLReaderList &readers, XMLPartDeserializerMethods *reader);
    void sweep();
    /// Whether a start of name number `id` is refused by the reader whose children are checked.
    inline bool refusesStart(int id) const;
    void refuseStart(QStringView name);

    struct ChildCheck {
        XMLPartDeserializerMethods *reader = nullptr;
        /// The dispatch's depth with the reader's element open.
        std::size_t depth = 0;
        const XMLChildNames *names = nullptr;
        /// For each name number, whether the name is among `names`.
        const std::vector<char> *known = nullptr;
    };

    /// Tells this dispatch from every other of the process, even one made where it stood: the
    /// numbers of names that readers keep are valid only for the dispatch that gave them.
    const std::uint64_t m_serial;
    std::vector<Slot> m_slots;
    std::vector<KeyCacheSlot> m_keyCache;
    std::vector<std::unique_ptr<char16_t[]>> m_names;
    std::vector<QStringView> m_nameViews;
    /// Each name as the document spells it in UTF-8, once it has appeared there (empty before).
    std::vector<std::string> m_utf8Names;
    /// A UTF-8 name widened, when it was not known by its bytes.
    XMLTextBuffer m_scratch;
    /// For each name number and kind of event (start: twice the number, end: one more), the
    /// numbers of the start that last followed it and of the one before that differed, or -1:
    /// statements repeat the same sequence of elements entry after entry, so the name of the
    /// next start is nearly always known.
    using Following = std::array<int, 2>;
    std::vector<Following> m_following;
    /// Where the last event stands in `m_following`, or -1 after an unknown name.
    int m_lastEvent = -1;
    /// The name number of each start handed on and not yet ended (-1 for an unknown name): an
    /// end nearly always closes the last start, whose number it then takes without a look-up.
    std::vector<int> m_openIDs;
    /// The armed readers by name; each list has its own place, so that arming under a new name
    /// while an event is handed on leaves the list in hand where it is.
    std::vector<std::unique_ptr<XMLReaderList>> m_armed;
    XMLReaderList m_watchers;
    /// The open readers with direct children armed, and how many of them are counted.
    XMLReaderList m_directParents;
    std::size_t m_countedParents = 0;
    /// The list whose readers are being handed the event, which keeps its places until the event
    /// is done, or none.
    const XMLReaderList *m_inHand = nullptr;
    /// Lists with disarmed places to close once the event in hand is done.
    std::vector<XMLReaderList *> m_untidy;
    /// How many names were numbered for the document alone.
    std::size_t m_documentNames = 0;
    std::uint64_t m_starts = 0;
    std::uint64_t m_lastStartReachingAll = 0;
    int m_nested = 0;
    int m_handing = 0;
    bool m_inStart = false;
    XMLStringCache m_texts;
    /// The readers that refuse unknown elements in theirs, innermost last; elements nest, so
    /// only the innermost one's element can hold the start in hand directly.
    std::vector<ChildCheck> m_childChecks;
    /// For each kind of checked reader, which name numbers it knows.
    std::vector<std::pair<const XMLChildNames *, std::unique_ptr<std::vector<char>>>> m_knownTables;
    std::optional<QString> m_fault;
};

} // namespace tarnwick
