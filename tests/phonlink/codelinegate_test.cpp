#include "phonlinktestsupport.h"

#include <phonlink/codelinegate.h>
#include <platform/timer.h>

#include <QTest>

#include <numeric>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace phonlink::test {
namespace {

struct Recorder {
    QStringList delivered;
    int dropped = 0;
};

using tarnwick::platform::ManualTime;

TEST(CodelineGate, DeliversABurstAtOnceAndPacesTheRestInOrder)
{
    ManualTime time;
    Recorder recorder;
    CodelineGate gate([&recorder](const QString &line) { recorder.delivered.append(line); },
                      {.burst = 2, .queue = 3, .interval = 20ms});
    QObject::connect(&gate, &CodelineGate::dropped, [&recorder] { ++recorder.dropped; });

    // The fourth repeats the first, the eighth does not fit the queue.
    for (const QString &line : {u"a"_s, u"b"_s, u"c"_s, u"a"_s, u"d"_s, u"b"_s, u"e"_s, u"f"_s})
        gate.offer(line);
    EXPECT_EQ(recorder.delivered, (QStringList{u"a"_s, u"b"_s}));
    EXPECT_EQ(gate.queuedCount(), 3);
    EXPECT_EQ(recorder.dropped, 3);

    time.advance(19ms);
    EXPECT_EQ(recorder.delivered.size(), 2);
    time.advance(1ms);
    EXPECT_EQ(recorder.delivered.size(), 3);
    time.advance(40ms);
    EXPECT_EQ(recorder.delivered.mid(2), (QStringList{u"c"_s, u"d"_s, u"e"_s}));
    EXPECT_EQ(gate.queuedCount(), 0);

    // Once idle, a whole burst goes through again, and a line of the last burst is taken anew.
    time.advance(40ms);
    gate.offer(u"a"_s);
    gate.offer(u"g"_s);
    EXPECT_EQ(recorder.delivered.mid(5), (QStringList{u"a"_s, u"g"_s}));
}

TEST(CodelineGate, ClearForgetsWhatWaits)
{
    ManualTime time;
    QStringList delivered;
    CodelineGate gate([&delivered](const QString &line) { delivered.append(line); },
                      {.burst = 1, .queue = 5, .interval = 10ms});
    gate.offer(u"a"_s);
    gate.offer(u"b"_s);
    gate.clear();
    time.advance(50ms);
    EXPECT_EQ(delivered, QStringList{u"a"_s});
    gate.offer(u"a"_s);
    EXPECT_EQ(delivered, (QStringList{u"a"_s, u"a"_s}));
}

using CodelineBurstTest = PhoneLinkTest;

TEST_F(CodelineBurstTest, ABurstOpensAFewPaymentsAndTheUserIsToldOfTheDropped)
{
    // The queued lines would follow one per interval while the answers are read.
    ManualTime time;
    const auto phone = pairedPhone();
    const CodelineGate::Limits limits = m_manager->codelineGate()->limits();
    constexpr int sent = 2000;
    QByteArray burst;
    for (int i = 0; i < sent; ++i)
        burst += frame("bvd_codeline|" + QByteArray::number(i) + "|line " + QByteArray::number(i));
    phone->sendRaw(burst);

    // Every line is answered, so the phone is not left waiting.
    for (int i = 0; i < sent; ++i)
        ASSERT_EQ(phone->readFrame(), frame("bvd_codelineanswer|" + QByteArray::number(i)));
    EXPECT_EQ(m_delegate.codelines.size(), limits.burst);
    EXPECT_EQ(m_delegate.codelines.first(), u"line 0"_s);
    EXPECT_EQ(m_manager->codelineGate()->queuedCount(), limits.queue);

    // The user is told of every line dropped, once a turn of the event loop at most.
    const auto told = [this] {
        return std::accumulate(m_prompts.dropped.cbegin(), m_prompts.dropped.cend(), 0);
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return told() == sent - limits.burst - limits.queue; }));
    EXPECT_LT(m_prompts.dropped.size(), 100);

    // The server closing drops what still waits.
    m_manager->stopServer();
    time.advance(limits.interval * (limits.queue + 1));
    EXPECT_EQ(m_delegate.codelines.size(), limits.burst);
}

} // namespace
} // namespace phonlink::test
