#include "phonlinktestsupport.h"

#include <phonlink/promptqueue.h>
#include <platform/timer.h>

#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace phonlink::test {
namespace {

TEST(PromptQueue, ShowsOneAtATimeInOrderSkippingAskersThatLeft)
{
    PromptQueue queue(0ms);
    QStringList shown;
    const auto prompt = [&shown](const QString &name, bool wanted = true) {
        return [&shown, name, wanted] {
            shown.append(name);
            return wanted;
        };
    };
    auto gone = std::make_unique<QObject>();
    QObject removed;
    queue.enqueue(nullptr, prompt(u"a"_s));
    queue.enqueue(gone.get(), prompt(u"gone"_s));
    queue.enqueue(&removed, prompt(u"removed"_s));
    queue.enqueue(nullptr, prompt(u"unwanted"_s, false));
    queue.enqueue(nullptr, prompt(u"b"_s));
    gone.reset();
    queue.remove(&removed);
    // Not at once: the asker may be in the middle of something.
    EXPECT_TRUE(shown.isEmpty());

    ASSERT_TRUE(QTest::qWaitFor([&shown] { return !shown.isEmpty(); }));
    EXPECT_EQ(shown, QStringList{u"a"_s});
    EXPECT_TRUE(queue.isShowing());
    queue.finish();
    ASSERT_TRUE(QTest::qWaitFor([&shown] { return shown.size() == 3; }));
    EXPECT_EQ(shown, (QStringList{u"a"_s, u"unwanted"_s, u"b"_s}));
    EXPECT_EQ(queue.waitingCount(), 0);
}

TEST(PromptQueue, KeepsThePauseAfterEachPrompt)
{
    tarnwick::platform::ManualTime time;
    PromptQueue queue(200ms);
    int shown = 0;
    const auto prompt = [&shown] {
        ++shown;
        return true;
    };
    // Nothing came before the first: it opens without a pause, while no time passes.
    queue.enqueue(nullptr, prompt);
    ASSERT_TRUE(QTest::qWaitFor([&shown] { return shown == 1; }));

    queue.enqueue(nullptr, prompt);
    queue.finish();
    time.advance(199ms);
    QCoreApplication::processEvents();
    EXPECT_EQ(shown, 1);
    time.advance(1ms);
    EXPECT_EQ(shown, 2);

    // Shortening the pause lets the waiting prompt through.
    queue.setPause(1h);
    queue.enqueue(nullptr, prompt);
    queue.finish();
    QCoreApplication::processEvents();
    EXPECT_EQ(shown, 2);
    queue.setPause(0ms);
    EXPECT_TRUE(QTest::qWaitFor([&shown] { return shown == 3; }));
}

using PromptPacingTest = PhoneLinkTest;

// The address that the question on the screen names, or none.
std::optional<QString> asked(const ScriptedPrompts &prompts)
{
    if (PairingController *panel = prompts.shownPanel()) {
        return panel->peerAddress();
    }
    return prompts.approvalAsked();
}

void answer(ScriptedPrompts &prompts)
{
    if (PairingController *panel = prompts.shownPanel()) {
        panel->cancelClicked();
    } else if (prompts.approvalAsked()) {
        prompts.answerApproval(ConnectionPrompts::Approval::Denied);
    }
}

// Twenty hosts that ask at once, half to pair and half with a code line, raise one window; the
// next comes only after the pause, and each host gets its turn in the order it asked.
TEST_F(PromptPacingTest, ManyHostsRaiseOnePromptAtATimeAndEachInTurn)
{
    constexpr int hosts = 20;
    const auto userPhone = pairedPhone();
    m_manager->setLimits({.connections = hosts + 1, .messageTime = 1h, .promptPause = 0ms});

    std::vector<std::unique_ptr<Phone>> phones;
    for (int i = 0; i < hosts; ++i) {
        phones.push_back(connectPhone(QHostAddress(u"127.0.1.%1"_s.arg(i + 1))));
        phones.back()->send(i % 2 == 0 ? "bvd_pairrequest" : "bvd_codeline|1|line");
        // One at a time, so that the order of asking is known.
        if (i == 0) {
            ASSERT_TRUE(QTest::qWaitFor([this] { return asked(m_prompts) == u"127.0.1.1"_s; }));
            setPromptPause(1h);
        } else {
            ASSERT_TRUE(QTest::qWaitFor(
                [this, i] { return m_manager->promptQueue()->waitingCount() == i; }));
        }
    }
    EXPECT_EQ(asked(m_prompts), u"127.0.1.1"_s);

    // Answered, it leaves nothing on the screen while the pause runs; the user's own phone is
    // served meanwhile.
    answer(m_prompts);
    userPhone->send("bvd_bccr");
    EXPECT_EQ(userPhone->readFrame(), programFrame("bvd_bccconnect", identifier));
    EXPECT_EQ(asked(m_prompts), std::nullopt);

    setPromptPause(0ms);
    for (int i = 1; i < hosts; ++i) {
        const QString address = u"127.0.1.%1"_s.arg(i + 1);
        ASSERT_TRUE(QTest::qWaitFor([this, &address] { return asked(m_prompts) == address; }))
            << address.toStdString();
        answer(m_prompts);
    }
    EXPECT_EQ(m_manager->promptQueue()->waitingCount(), 0);
    EXPECT_TRUE(m_delegate.codelines.isEmpty());
}

} // namespace
} // namespace phonlink::test
