#include <support/platform/privatebus.h>

#include <model/supportfolder.h>
#include <notifier/notificationagent.h>
#include <platform/desktopnotifications/notificationschedule.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

using platform::NotificationSchedule;
using platform::ScheduledNotification;

struct RecordingSink final : platform::NotificationSink {
    bool deliver(const ScheduledNotification &notification) override
    {
        delivered.append(notification);
        return true;
    }
    QList<ScheduledNotification> delivered;
};

ScheduledNotification notification(const QDateTime &date, const QString &body)
{
    return {date.toString(u"yyyy-MM-dd"_s), date, u"Zahlungen fällig"_s, body, 1, u"alarm"_s};
}

/// The helper as the desktop starts it at login: the installed program, on the session's bus,
/// with the user's folders, over the record the program wrote.
class NotificationHelperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (bus.address().isEmpty())
            GTEST_SKIP() << "no dbus-daemon to start";
        ASSERT_TRUE(home.isValid());
        service = bus.connect(u"tarnwick-test-notifications"_s);
        ASSERT_TRUE(fake.serve(service));
        QDir().mkpath(home.filePath(u"data"_s));
    }
    void TearDown() override
    {
        for (QProcess *helper : {&first, &second}) {
            if (helper->state() == QProcess::NotRunning)
                continue;
            helper->terminate();
            helper->waitForFinished(30000);
        }
    }

    /// Where the helper, given this data folder, finds the program's record.
    QString record() const
    {
        return home.filePath(u"data/%1/notifications.json"_s.arg(programName()));
    }
    void startHelper(QProcess &helper)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, bus.address());
        environment.insert(u"XDG_DATA_HOME"_s, home.filePath(u"data"_s));
        helper.setProcessEnvironment(environment);
        helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        helper.start(QString::fromUtf8(TARNWICK_NOTIFIER), QStringList());
        ASSERT_TRUE(helper.waitForStarted(30000));
    }

    tarnwick::test::PrivateBus bus;
    QTemporaryDir home;
    QDBusConnection service{QString()};
    tarnwick::test::FakeNotificationService fake;
    QProcess first;
    QProcess second;
};

TEST_F(NotificationHelperTest, showsWhatIsDueOnceAndKeepsWhatIsNot)
{
    const QDateTime now = QDateTime::currentDateTime();
    {
        NotificationSchedule program(record(), nullptr);
        program.schedule(notification(now.addSecs(-3600), u"Zahlungen fällig am heute"_s));
        program.schedule(notification(now.addDays(30), u"Zahlungen fällig in einem Monat"_s));
    }
    QSignalSpy notified(&fake, &tarnwick::test::FakeNotificationService::notified);
    startHelper(first);
    ASSERT_TRUE(notified.wait(60000));
    ASSERT_EQ(fake.calls.size(), 1);
    EXPECT_EQ(fake.calls[0].application, programName());
    EXPECT_EQ(fake.calls[0].summary, u"Zahlungen fällig"_s);
    EXPECT_EQ(fake.calls[0].body, u"Zahlungen fällig am heute"_s);

    // The program, started afterwards, finds the shown one gone and the other still waiting.
    {
        RecordingSink programSink;
        NotificationSchedule program(record(), &programSink);
        program.start();
        EXPECT_TRUE(programSink.delivered.isEmpty());
        ASSERT_EQ(program.pending().size(), 1);
        EXPECT_EQ(program.pending()[0].body, u"Zahlungen fällig in einem Monat"_s);
    }

    // One helper per session: a second start ends at once and shows nothing.
    startHelper(second);
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);

    // What the program schedules while the helper runs is seen by it.
    NotificationSchedule(record(), nullptr)
        .schedule(notification(now.addSecs(-60), u"Zahlungen fällig nachgetragen"_s));
    ASSERT_TRUE(notified.wait(60000));
    ASSERT_EQ(fake.calls.size(), 2);
    EXPECT_EQ(fake.calls[1].body, u"Zahlungen fällig nachgetragen"_s);
    EXPECT_EQ(NotificationSchedule(record(), nullptr).pending().size(), 1);
    EXPECT_EQ(first.state(), QProcess::Running);
}

// A process that keeps the record's lock (a program stopped while it held it) does not keep the
// user from what is due: the helper shows it all the same.
TEST_F(NotificationHelperTest, showsWhatIsDueWhileAnotherProcessHoldsTheLock)
{
    const QDateTime now = QDateTime::currentDateTime();
    NotificationSchedule(record(), nullptr)
        .schedule(notification(now.addSecs(-3600), u"Zahlungen fällig am heute"_s));
    const QString lock = record() + u".lock"_s;
    QProcess holder;
    holder.start(u"flock"_s, {u"--exclusive"_s, lock, u"cat"_s});
    ASSERT_TRUE(holder.waitForStarted(30000));
    const int probe = ::open(QFile::encodeName(lock).constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(probe, 0);
    // Held once this process can no longer take it.
    const bool held = QTest::qWaitFor(
        [probe] {
            if (::flock(probe, LOCK_EX | LOCK_NB) != 0)
                return true;
            ::flock(probe, LOCK_UN);
            return false;
        },
        60000);
    ::close(probe);
    ASSERT_TRUE(held);

    QSignalSpy notified(&fake, &tarnwick::test::FakeNotificationService::notified);
    startHelper(first);
    ASSERT_TRUE(notified.wait(60000));
    ASSERT_EQ(fake.calls.size(), 1);
    EXPECT_EQ(fake.calls[0].body, u"Zahlungen fällig am heute"_s);
    holder.closeWriteChannel();
    EXPECT_TRUE(holder.waitForFinished(30000));
}

// The program and the helper both watch the record; whoever takes a due notification first
// shows it, and the other finds it gone.
TEST(NotificationRecord, twoProcessesOnOneRecordShowEachNotificationOnce)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(u"notifications.json"_s);
    RecordingSink programSink;
    RecordingSink helperSink;
    NotificationSchedule program(file, &programSink);
    NotificationSchedule helper(file, &helperSink);
    const QDateTime due = QDateTime::currentDateTime().addSecs(-120);
    program.schedule(notification(due, u"fällig"_s));
    EXPECT_EQ(helper.deliverDue(), 1);
    EXPECT_EQ(program.deliverDue(), 0);

    // Scheduled again by a process that had not seen it go: recorded as shown, not shown.
    program.schedule(notification(due, u"fällig"_s));
    EXPECT_EQ(program.deliverDue(), 0);
    EXPECT_EQ(helper.deliverDue(), 0);
    EXPECT_EQ(helperSink.delivered.size(), 1);
    EXPECT_TRUE(programSink.delivered.isEmpty());
    EXPECT_TRUE(program.pending().isEmpty());
}

} // namespace
} // namespace tarnwick
