#include "feed.h"

#include <statements/camt053common.h>
#include <statements/camt053remittance.h>
#include <statements/xmlarraydeserializer.h>
#include <statements/xmldeserializer.h>
#include <statements/xmlpartdeserializer.h>

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <array>
#include <limits>
#include <memory>
#include <random>
#include <type_traits>
#include <utility>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

using test::feed;
using test::readWith;

TEST(XMLStringDeserializer, CollectsTextByTheSinkRules)
{
    const struct {
        const char *name;
        const char *xml;
        const char *text;
    } cases[] = {
        {"plain", "<r><Cd>ABC</Cd></r>", "ABC"},
        {"empty element", "<r><Cd/></r>", ""},
        {"only white space", "<r><Cd> \n\t \r\n</Cd></r>", ""},
        {"trimmed at both ends only", "<r><Cd>\n  a  b\tc \n</Cd></r>", "a  b\tc"},
        {"white space beyond ASCII trimmed too",
         "<r><Cd>\xc2\xa0"
         "a \xe3\x80\x80</Cd></r>",
         "a"},
        {"letters beyond ASCII at the ends kept", "<r><Cd>\xc3\xbc x\xc3\xbc</Cd></r>",
         "\xc3\xbc x\xc3\xbc"},
        {"control characters at the ends kept",
         "<r><Cd>\x7f"
         "a\x7f</Cd></r>",
         "\x7f"
         "a\x7f"},
        {"one character", "<r><Cd>x</Cd></r>", "x"},
        {"CDATA collected as text", "<r><Cd>a<![CDATA[ <b>&amp; ]]>c</Cd></r>", "a <b>&amp; c"},
        {"entities resolved", "<r><Cd>A&amp;B &#x41;</Cd></r>", "A&B A"},
        {"comment dropped", "<r><Cd>a<!-- note -->b</Cd></r>", "ab"},
        {"text before the start belongs to it", "<r>lead <Cd>X</Cd></r>", "lead X"},
        {"first occurrence wins", "<r><Cd>1</Cd><Cd>2</Cd></r>", "1"},
        {"found at any depth", "<r><a><b><Cd>deep</Cd></b></a></r>", "deep"},
        {"nested same name: outer end finishes", "<r><Cd>x<Cd>in</Cd>out</Cd></r>", "out"},
        {"name of another namespace is another name", "<r xmlns:p='urn:x'><p:Cd>X</p:Cd></r>", ""},
        {"case matters", "<r><CD>X</CD><cd>Y</cd></r>", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        XMLStringDeserializer reader(u"Cd"_s);
        EXPECT_EQ(readWith(reader, c.xml), QString::fromUtf8(c.text));
    }
}

TEST(XMLStringDeserializer, ParentTextIsWhatFollowsTheLastChildEnd)
{
    Camt053CodeOrProprietaryDeserializer codes;
    XMLStringDeserializer parent(u"CdOrPrtry"_s);
    ASSERT_TRUE(feed("<CdOrPrtry>lead<Cd>X</Cd>tail</CdOrPrtry>", codes, parent).has_value());
    EXPECT_EQ(codes.makeElement().code, u"leadX"_s);
    EXPECT_EQ(parent.element(), u"tail"_s);
}

TEST(XMLBasePartDeserializer, MovesFromNotBegunThroughOpenToFinished)
{
    Camt053CodeOrProprietaryDeserializer reader;
    XMLDeserializer<> sink({&reader});
    EXPECT_EQ(reader.depthCounter(), 0);
    sink.didStartElement(u"CdOrPrtry", {});
    EXPECT_EQ(reader.depthCounter(), 1);
    sink.didStartElement(u"CdOrPrtry", {});
    EXPECT_EQ(reader.depthCounter(), 2);
    sink.didEndElement(u"CdOrPrtry");
    EXPECT_EQ(reader.depthCounter(), 1);
    sink.didEndElement(u"CdOrPrtry");
    EXPECT_EQ(reader.depthCounter(), Camt053CodeOrProprietaryDeserializer::finishedMark);
    EXPECT_EQ(reader.depthCounter(), std::numeric_limits<std::int64_t>::min() + 1);

    // Finished for good: a later occurrence neither opens it nor changes its value.
    sink.didStartElement(u"CdOrPrtry", {});
    sink.didStartElement(u"Cd", {});
    sink.foundCharacters(u"late");
    sink.didEndElement(u"Cd");
    sink.didEndElement(u"CdOrPrtry");
    EXPECT_EQ(reader.makeElement().code, QString());
}

TEST(XMLBasePartDeserializer, ChildrenTakeOnlyWhatStandsDirectlyInTheirParent)
{
    // Neither the "Cd" inside the nested "CdOrPrtry" nor the one inside another element is the
    // reader's: its child sees neither their starts nor their ends, and takes the "Cd" that
    // stands directly in the reader's element.
    Camt053CodeOrProprietaryDeserializer reader;
    const auto value = readWith(reader, "<CdOrPrtry><CdOrPrtry><Cd>in</Cd></CdOrPrtry>"
                                        "<X><Prtry>deep</Prtry></X><Cd>out</Cd><Prtry>P</Prtry>"
                                        "</CdOrPrtry>");
    EXPECT_EQ(value.code, u"out"_s);
    EXPECT_EQ(value.proprietary, u"P"_s);
}

TEST(XMLBasePartDeserializer, AnUnmatchedEndDisablesAReader)
{
    XMLStringDeserializer reader(u"Cd"_s);
    XMLDeserializer<> sink({&reader});
    sink.didEndElement(u"Cd");
    EXPECT_EQ(reader.depthCounter(), -1);
    sink.didStartElement(u"Cd", {});
    sink.foundCharacters(u"X");
    sink.didEndElement(u"Cd");
    EXPECT_EQ(reader.depthCounter(), -1);
    EXPECT_EQ(reader.element(), QString());
}

TEST(XMLBasePartDeserializer, DepthCountStopsAtItsLimit)
{
    const auto smallest = std::numeric_limits<std::int64_t>::min();
    XMLStringDeserializer leaf(u"Cd"_s);
    Camt053CodeOrProprietaryDeserializer parent;
    Camt053AmountDeserializer amount;
    leaf.setDepthCounter(smallest);
    parent.setDepthCounter(smallest);
    amount.setDepthCounter(smallest);
    XMLDeserializer<> sink({&leaf, &parent, &amount});
    sink.didEndElement(u"Cd");
    sink.didEndElement(u"CdOrPrtry");
    sink.didEndElement(u"Amt");
    EXPECT_EQ(leaf.depthCounter(), smallest);
    EXPECT_EQ(parent.depthCounter(), smallest);
    EXPECT_EQ(amount.depthCounter(), smallest);

    // From the finished mark two unmatched ends reach the limit and stay there.
    XMLStringDeserializer finished(u"Cd"_s);
    finished.setDepthCounter(XMLStringDeserializer::finishedMark);
    XMLDeserializer<> second({&finished});
    second.didEndElement(u"Cd");
    second.didEndElement(u"Cd");
    EXPECT_EQ(finished.depthCounter(), smallest);
}

/// A reader with a child of its own name and one of another, to pin down which events reach a
/// child while its parent nests.
struct NamedPair {
    QString same;
    QString other;
};

class NamedPairReader final : public XMLBasePartDeserializer<NamedPair> {
public:
    NamedPairReader()
        : m_same(u"P"_s)
        , m_other(u"Q"_s)
    {}

    QStringView elementKey() const override { return u"P"; }
    std::span<XMLPartDeserializerMethods *const> childDeserializers() const override
    {
        return m_children;
    }
    NamedPair makeElement() const override { return {m_same.element(), m_other.element()}; }

private:
    XMLStringDeserializer m_same;
    XMLStringDeserializer m_other;
    std::array<XMLPartDeserializerMethods *, 2> m_children{&m_same, &m_other};
};

TEST(XMLBasePartDeserializer, ChildrenSeeOnlyWhatPassesEveryOpenParent)
{
    const struct {
        const char *name;
        const char *xml;
        const char *same;
        const char *other;
    } cases[] = {
        // The parent's own starts and ends are its own: its child of the same name only ever
        // sees the ends, and is disabled by the first.
        {"own name nested", "<P>a<P>b</P>c</P>", "", ""},
        {"own name, other child still reads", "<r><P><Q>1</Q><P><Q>2</Q></P><P>x</P></P></r>", "",
         "1"},
        {"start held back inside the nested parent", "<P><P><Q>in</Q></P><Q>out</Q></P>", "",
         "out"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        NamedPairReader reader;
        const NamedPair value = readWith(reader, c.xml);
        EXPECT_EQ(value.same, QString::fromUtf8(c.same));
        EXPECT_EQ(value.other, QString::fromUtf8(c.other));
        EXPECT_EQ(reader.depthCounter(), NamedPairReader::finishedMark);
    }
}

/// What a "P" holds: the texts of an "A" and a "B" standing directly in it.
struct DirectPair {
    QString direct;
    QString other;

    friend bool operator==(const DirectPair &, const DirectPair &) = default;
};

/// Takes its "A" and "B" through children, which the dispatch arms as direct ones.
class DirectChildReader final : public XMLBasePartDeserializer<DirectPair> {
public:
    DirectChildReader()
        : m_direct(u"A"_s)
        , m_other(u"B"_s)
    {}

    QStringView elementKey() const override { return u"P"; }
    std::span<XMLPartDeserializerMethods *const> childDeserializers() const override
    {
        return m_children;
    }
    DirectPair makeElement() const override { return {m_direct.element(), m_other.element()}; }

private:
    XMLStringDeserializer m_direct;
    XMLStringDeserializer m_other;
    std::array<XMLPartDeserializerMethods *, 2> m_children{&m_direct, &m_other};
};

/// Takes its "A" by watching every event below it and counting the elements open there: the
/// long way, which the direct child must match event for event. Its "B" is an ordinary child.
class WatchingReader final : public XMLBasePartDeserializer<DirectPair> {
public:
    WatchingReader()
        : m_direct(u"A"_s)
        , m_other(u"B"_s)
    {
        m_direct.prepareEventFilter();
    }

    QStringView elementKey() const override { return u"P"; }
    std::span<XMLPartDeserializerMethods *const> childDeserializers() const override
    {
        return m_children;
    }
    DirectPair makeElement() const override { return {m_direct.element(), m_other.element()}; }
    void reset() override
    {
        XMLBasePartDeserializer::reset();
        m_innerDepth = 0;
        m_ownStartInHand = false;
        m_direct.reset();
    }

    bool didStartElement(QStringView name, const XMLAttributes &attributes) override
    {
        const bool own = XMLBasePartDeserializer::didStartElement(name, attributes);
        m_ownStartInHand = own;
        return own;
    }

    void watchStartElement(QStringView name, const XMLAttributes &attributes) override
    {
        // The start that opened the reader reaches it as a watcher too. A "P" in the "P" is
        // just another element below it: the list opens a reader only for a "P" that stands
        // directly in the "O".
        if (std::exchange(m_ownStartInHand, false) || m_depthCounter < 1)
            return;
        if (m_depthCounter == 1 && m_innerDepth == 0 && name == u"A") {
            m_direct.setBudget(m_budget);
            m_direct.didStartElement(name, attributes);
        }
        ++m_innerDepth;
    }

    void watchEndElement(QStringView name, QStringView text) override
    {
        if (m_depthCounter < 1)
            return;
        if (m_innerDepth > 0)
            --m_innerDepth;
        if (m_depthCounter == 1 && m_innerDepth == 0 && name == u"A")
            m_direct.didEndElement(name, text);
    }

protected:
    bool watchesDescendants() const override { return true; }

private:
    std::int64_t m_innerDepth = 0;
    bool m_ownStartInHand = false;
    XMLStringDeserializer m_direct;
    XMLStringDeserializer m_other;
    std::array<XMLPartDeserializerMethods *, 1> m_children{&m_other};
};

/// "O", holding a list of "P" read by `Inner`, as the transaction details stand in an entry.
template<typename Inner>
class PairListReader final : public XMLBasePartDeserializer<QList<DirectPair>> {
public:
    QStringView elementKey() const override { return u"O"; }
    std::span<XMLPartDeserializerMethods *const> childDeserializers() const override
    {
        return m_children;
    }
    QList<DirectPair> makeElement() const override { return m_pairs.makeElement(); }

private:
    XMLArrayDeserializer<Inner> m_pairs;
    std::array<XMLPartDeserializerMethods *, 1> m_children{&m_pairs};
};

/// Both ways of reading `xml`, which must agree.
void expectDirectMatchesWatching(const QByteArray &xml)
{
    PairListReader<DirectChildReader> direct;
    PairListReader<WatchingReader> watching;
    const auto directParsed = test::feed(xml.constData(), direct);
    const auto watchingParsed = test::feed(xml.constData(), watching);
    EXPECT_EQ(directParsed.has_value(), watchingParsed.has_value()) << xml.constData();
    EXPECT_EQ(direct.makeElement(), watching.makeElement()) << xml.constData();
}

TEST(XMLDispatch, DirectChildTakesOnlyWhatStandsDirectlyInItsParent)
{
    const struct {
        const char *name;
        const char *xml;
        QList<DirectPair> pairs;
    } cases[] = {
        {"deeper one passed over",
         "<O><P><X><A>deep</A></X><A>1</A><B>b</B></P><P><A>2</A></P></O>",
         {{u"1"_s, u"b"_s}, {u"2"_s, QString()}}},
        {"inside its own name", "<O><P><P><A>in</A></P><A>out</A></P></O>", {{u"out"_s, {}}}},
        {"after an element of another name closed",
         "<O><P><X/><X><Y/></X><A>a</A></P></O>",
         {{u"a"_s, {}}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PairListReader<DirectChildReader> reader;
        EXPECT_EQ(readWith(reader, c.xml), c.pairs);
        expectDirectMatchesWatching(c.xml);
    }
}

TEST(XMLDispatch, DirectChildrenReadAsWatchingWouldInAnyNesting)
{
    // Among these names, "O" and "P" nest in themselves and in each other, which holds starts
    // back from the direct children's parent while their ends still come.
    const char *const names[] = {"O", "P", "A", "B", "X"};
    std::mt19937 random(36);
    int textNumber = 0;
    const auto element = [&](auto &&self, int depth) -> QByteArray {
        const QByteArray name = names[random() % std::size(names)];
        QByteArray xml = "<" + name + ">";
        const unsigned children = depth < 6 ? random() % 4 : 0;
        for (unsigned index = 0; index < children; ++index)
            xml += self(self, depth + 1);
        if (children == 0)
            xml += QByteArray::number(++textNumber);
        return xml + "</" + name + ">";
    };
    for (int document = 0; document < 2000; ++document)
        expectDirectMatchesWatching("<r>" + element(element, 0) + element(element, 0) + "</r>");
}

TEST(XMLDispatch, DirectChildrenReadAsWatchingWouldOnStrayAndMismatchedEnds)
{
    // The sink takes events the parser would refuse: ends with nothing open, ends of another
    // name than the last start.
    const QStringView names[] = {u"O", u"P", u"A", u"X"};
    std::mt19937 random(53);
    for (int sequence = 0; sequence < 2000; ++sequence) {
        PairListReader<DirectChildReader> direct;
        PairListReader<WatchingReader> watching;
        XMLDeserializer<> directSink({&direct});
        XMLDeserializer<> watchingSink({&watching});
        QString trace;
        for (int event = 0; event < 24; ++event) {
            const QStringView name = names[random() % std::size(names)];
            const bool start = random() % 2 == 0;
            const QString text = QString::number(event);
            trace += (start ? u" <"_s : u" </"_s) + name.toString();
            if (start) {
                directSink.didStartElement(name, {});
                watchingSink.didStartElement(name, {});
            } else {
                directSink.foundCharacters(text);
                watchingSink.foundCharacters(text);
                directSink.didEndElement(name);
                watchingSink.didEndElement(name);
            }
        }
        EXPECT_EQ(direct.makeElement(), watching.makeElement()) << trace.toStdString();
    }
}

TEST(XMLArrayDeserializer, AnEndBeforeAnyStartReachedTheListIsPassedOver)
{
    // A stray end of "Ustrd" (which the sink takes, though no parser would hand it on) disables
    // a fresh line reader only when some start reached the list before it.
    for (const bool startBefore : {false, true}) {
        SCOPED_TRACE(startBefore);
        Camt053RemittanceInformationDeserializer remittance;
        XMLDeserializer<> sink({&remittance});
        sink.didStartElement(u"RmtInf", {});
        if (startBefore) {
            sink.didStartElement(u"x", {});
            sink.didEndElement(u"x");
        }
        sink.didEndElement(u"Ustrd");
        sink.didStartElement(u"Ustrd", {});
        sink.foundCharacters(u"out");
        sink.didEndElement(u"Ustrd");
        sink.didEndElement(u"RmtInf");
        EXPECT_EQ(remittance.makeElement().unstructured,
                  startBefore ? QList<QString>() : QList<QString>{u"out"_s});
    }
}

TEST(XMLArrayDeserializer, GivesEveryOccurrenceAFreshReaderInDocumentOrder)
{
    XMLArrayDeserializer<Camt053Unstructured> lines;
    const auto value =
        readWith(lines, "<RmtInf><Ustrd>one</Ustrd><x/><Ustrd> two </Ustrd><Ustrd/></RmtInf>");
    EXPECT_EQ(value, (QList<QString>{u"one"_s, u"two"_s, QString()}));
    EXPECT_EQ(lines.tempDeserializer(), nullptr);
}

/// A "RmtInf" that reads its "Ustrd" lines through a list of kind `Lines`.
template<typename Lines>
class LinesReader final : public XMLBasePartDeserializer<QList<QString>> {
public:
    LinesReader()
    {
        if constexpr (std::is_default_constructible_v<Lines>)
            m_lines = std::make_unique<Lines>();
        else
            m_lines = std::make_unique<Lines>(u"Ustrd"_s);
        m_children[0] = m_lines.get();
    }

    QStringView elementKey() const override { return u"RmtInf"; }
    std::span<XMLPartDeserializerMethods *const> childDeserializers() const override
    {
        return m_children;
    }
    QList<QString> makeElement() const override { return m_lines->makeElement(); }

private:
    std::unique_ptr<Lines> m_lines;
    std::array<XMLPartDeserializerMethods *, 1> m_children{};
};

TEST(XMLTextListDeserializer, ReadsAndChargesAsAListOfTextReaders)
{
    QByteArray manyLines = "<Doc><RmtInf>";
    for (int index = 0; index < 40; ++index)
        manyLines += "<Ustrd>line " + QByteArray::number(index) + "</Ustrd>";
    manyLines += "</RmtInf></Doc>";
    const char *const documents[] = {
        "<Doc><RmtInf><Ustrd>one</Ustrd><x/><Ustrd> two </Ustrd><Ustrd/></RmtInf>"
        "<RmtInf><Ustrd>3</Ustrd></RmtInf></Doc>",
        "<Doc><RmtInf><Ustrd><Ustrd>in</Ustrd>out</Ustrd><Ustrd>c</Ustrd></RmtInf></Doc>",
        "<Doc><RmtInf><Ustrd><Ustrd><Ustrd>a</Ustrd></Ustrd>b</Ustrd><Ustrd>c</Ustrd></RmtInf></"
        "Doc>",
        "<Doc><RmtInf><RmtInf><Ustrd>in</Ustrd></RmtInf><Ustrd>out</Ustrd></RmtInf></Doc>",
        "<Doc><RmtInf><x/><RmtInf><Ustrd>in</Ustrd></RmtInf><Ustrd>out</Ustrd><Ustrd>after</Ustrd>"
        "</RmtInf><RmtInf><Ustrd>next</Ustrd></RmtInf></Doc>",
        "<Doc><Ustrd>outside</Ustrd><RmtInf><a><Ustrd>deeper</Ustrd></a></RmtInf></Doc>",
        manyLines.constData(),
    };
    for (const char *xml : documents) {
        SCOPED_TRACE(xml);
        XMLArrayDeserializer<LinesReader<XMLArrayDeserializer<Camt053Unstructured>>> readers;
        XMLArrayDeserializer<LinesReader<XMLTextListDeserializer>> texts;
        XMLValueBudget readersBudget(1 << 20);
        XMLValueBudget textsBudget(1 << 20);
        readers.setBudget(&readersBudget);
        texts.setBudget(&textsBudget);
        const QList<QList<QString>> expected = readWith(readers, xml);
        EXPECT_EQ(readWith(texts, xml), expected);
        EXPECT_EQ(textsBudget.used(), readersBudget.used());
        EXPECT_GT(textsBudget.used(), 0);
    }
}

TEST(XMLDeserializer, ReadsAmongMoreElementNamesThanTheDispatchNumbers)
{
    // Names no reader waits for are numbered up to a bound; past it, and for very long names,
    // they are looked up every time, and the readers' own names must still be found.
    QByteArray xml = "<RmtInf>";
    for (int index = 0; index < 1500; ++index)
        xml += "<n" + QByteArray::number(index) + "/>";
    const QByteArray longName(300, 'L');
    xml += "<" + longName + "><Ustrd>a</Ustrd></" + longName + ">";
    xml += "<n7><Ustrd>b</Ustrd></n7><\xc3\x84rger><Ustrd>c</Ustrd></\xc3\x84rger>";
    for (int index = 1500; index < 1600; ++index)
        xml += "<n" + QByteArray::number(index) + "><Ustrd>d</Ustrd></n" +
               QByteArray::number(index) + ">";
    xml += "</RmtInf>";
    XMLArrayDeserializer<Camt053Unstructured> lines;
    const auto value = readWith(lines, xml.constData());
    ASSERT_EQ(value.size(), 103);
    EXPECT_EQ(value.mid(0, 3), (QList<QString>{u"a"_s, u"b"_s, u"c"_s}));
    EXPECT_EQ(value.last(), u"d"_s);
}

TEST(XMLArrayDeserializer, LeavesNoReaderOpenOnceItsValueIsMade)
{
    XMLArrayDeserializer<Camt053Unstructured> lines;
    XMLDeserializer<> sink({&lines});
    sink.didStartElement(u"Ustrd", {});
    const Camt053Unstructured *open = lines.tempDeserializer();
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->depthCounter(), 1);
    sink.foundCharacters(u"a");
    sink.didEndElement(u"Ustrd");
    EXPECT_EQ(lines.tempDeserializer(), nullptr);
    EXPECT_EQ(lines.elements(), QList<QString>{u"a"_s});
}

TEST(XMLArrayDeserializer, HandsValuesToItsHandlerWithoutKeepingThem)
{
    XMLArrayDeserializer<Camt053Unstructured> lines;
    QList<QString> handed;
    lines.setElementHandler([&handed](QString line) { handed.append(line); });
    readWith(lines, "<RmtInf><Ustrd>a</Ustrd><Ustrd>b</Ustrd></RmtInf>");
    EXPECT_EQ(handed, (QList<QString>{u"a"_s, u"b"_s}));
    EXPECT_TRUE(lines.elements().isEmpty());
}

TEST(XMLArrayDeserializer, KeepsEveryValueInOrderOnceItsListOutgrowsOneBlock)
{
    // Past a block of values a list gathers them in chunks and moves them into one list when
    // asked: the values of the first block, of every chunk and of the last, partly filled one
    // all come back, in document order, and asking twice gives the same list.
    constexpr qsizetype count = 3 * XMLChunkedList<QString>::chunkCapacity + 7;
    QByteArray xml = "<RmtInf>";
    QList<QString> expected;
    for (qsizetype index = 0; index < count; ++index) {
        xml += "<Ustrd>" + QByteArray::number(index) + "</Ustrd>";
        expected.append(QString::number(index));
    }
    xml += "</RmtInf>";
    XMLArrayDeserializer<Camt053Unstructured> lines;
    XMLValueBudget budget(qint64(1) << 30);
    lines.setBudget(&budget);
    EXPECT_EQ(readWith(lines, xml.constData()), expected);
    EXPECT_EQ(lines.count(), count);
    EXPECT_EQ(lines.elements(), expected);
    // What the list was charged covers the one block it ends in.
    EXPECT_GE(budget.used(), count * qint64(sizeof(QString)));
    lines.reset();
    EXPECT_EQ(lines.count(), 0);
    EXPECT_TRUE(lines.elements().isEmpty());
}

TEST(XMLDeserializer, MalformedDocumentKeepsWhatClosedBeforeTheFault)
{
    Camt053RemittanceInformationDeserializer remittance;
    const auto parsed =
        feed("<RmtInf><Ustrd>closed</Ustrd><Ustrd>open</Ustrd><Ustrd>never", remittance);
    ASSERT_FALSE(parsed.has_value());
    EXPECT_EQ(parsed.error().line, 1);
    EXPECT_FALSE(parsed.error().message.isEmpty());
    EXPECT_EQ(remittance.makeElement().unstructured, (QList<QString>{u"closed"_s, u"open"_s}));
}

TEST(XMLDeserializer, ClearsTextOnlyAfterEveryItemSawTheEnd)
{
    XMLStringDeserializer first(u"Cd"_s);
    XMLStringDeserializer second(u"Cd"_s);
    ASSERT_TRUE(feed("<r><Cd>both</Cd></r>", first, second).has_value());
    EXPECT_EQ(first.element(), u"both"_s);
    EXPECT_EQ(second.element(), u"both"_s);
}

TEST(XMLStreamParser, RefusesADocumentTypeDeclaration)
{
    XMLStringDeserializer reader(u"Cd"_s);
    const auto parsed = feed("<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY a \"x\">]>"
                             "<r><Cd>&a;</Cd></r>",
                             reader);
    ASSERT_FALSE(parsed.has_value());
    EXPECT_EQ(parsed.error().kind, XMLStreamParser::Error::Kind::documentType);
    EXPECT_EQ(parsed.error().line, 2);
    EXPECT_EQ(reader.element(), QString());
}

} // namespace
} // namespace tarnwick
