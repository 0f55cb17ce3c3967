/*
 * Drives timers with a clock that the test moves by hand, and checks the order of firing without
 * waiting. While a ManualTime exists, advance() fires the timers that come due; a zero-interval
 * timer fires from the event loop, and once the ManualTime is gone a timer still running goes on
 * in real time.
 */
#include <platform/timer.h>
#include <support/qstringprinter.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace tarnwick::platform {
namespace {

TEST(ManualTime, FiresEachTimerWhenItsTimeComesInTheOrderTheyComeDue)
{
    ManualTime time;
    QStringList fired;
    Timer once;
    once.setSingleShot(true);
    Timer repeating;
    Timer sameMoment;
    sameMoment.setSingleShot(true);
    QObject::connect(&once, &Timer::timeout, [&] { fired << u"once"_s; });
    QObject::connect(&repeating, &Timer::timeout, [&] { fired << u"repeating"_s; });
    QObject::connect(&sameMoment, &Timer::timeout, [&] { fired << u"same"_s; });
    once.start(250ms);
    repeating.start(100ms);
    sameMoment.start(200ms);
    EXPECT_TRUE(once.isActive());

    time.advance(99ms);
    EXPECT_TRUE(fired.isEmpty());
    // At 200 ms the single shot goes first: the repeating timer began its second round later.
    time.advance(201ms);
    // The repeating timer comes due at 100, 200 and 300 ms, the single shots at 200 and 250 ms,
    // all inside one call to advance().
    EXPECT_EQ(fired,
              (QStringList{u"repeating"_s, u"same"_s, u"repeating"_s, u"once"_s, u"repeating"_s}));
    EXPECT_FALSE(once.isActive());
    EXPECT_TRUE(repeating.isActive());
    EXPECT_EQ(time.now(), 300ms);
    EXPECT_EQ(Timer::now(), 300ms);

    // Started again, a timer counts from now; stopped, it does not fire.
    fired.clear();
    repeating.stop();
    once.start();
    time.advance(200ms);
    // This restart drops the 200 ms already counted, so after 200 ms more the timer is still 50 ms
    // short of its 250 ms.
    once.start();
    time.advance(200ms);
    EXPECT_TRUE(fired.isEmpty());
    time.advance(50ms);
    EXPECT_EQ(fired, QStringList{u"once"_s});
}

TEST(ManualTime, AReceiverMayRestartStopOrDeleteItsTimer)
{
    ManualTime time;
    auto restarted = std::make_unique<Timer>();
    restarted->setSingleShot(true);
    int restarts = 0;
    // Starting the timer from its own slot makes it due at 10, 20 and 30 ms; the single advance of
    // 1 s below must reach all three.
    QObject::connect(restarted.get(), &Timer::timeout, [&] {
        if (++restarts < 3)
            restarted->start(10ms);
    });
    auto deleted = std::make_unique<Timer>();
    // The receiver destroys the sender during its own signal, so advance() must not touch that
    // timer afterwards.
    QObject::connect(deleted.get(), &Timer::timeout, [&] { deleted.reset(); });
    restarted->start(10ms);
    deleted->start(15ms);

    time.advance(1s);
    EXPECT_EQ(restarts, 3);
    EXPECT_EQ(deleted, nullptr);
    EXPECT_FALSE(restarted->isActive());
}

TEST(ManualTime, TimersOfNoIntervalAndTimersLeftRunningGoOnTheEventLoop)
{
    auto time = std::make_unique<ManualTime>();
    Timer next;
    next.setSingleShot(true);
    QSignalSpy nextTurn(&next, &Timer::timeout);
    next.start(0ms);
    Timer left;
    left.setSingleShot(true);
    QSignalSpy leftFired(&left, &Timer::timeout);
    left.start(1ms);

    EXPECT_TRUE(nextTurn.wait());
    QCoreApplication::processEvents();
    EXPECT_EQ(leftFired.count(), 0);

    // Once the test lets time go, the timer it left running fires in real time.
    time.reset();
    EXPECT_TRUE(left.isActive());
    EXPECT_TRUE(leftFired.wait());
}

} // namespace
} // namespace tarnwick::platform
