/*
 * Checks a schedule that keeps notifications in a JSON file and hands the due ones to a sink.
 * Scheduling and removing go to the file under a lock, so a second schedule on the same name
 * stands for the next program start or another process. start() and deliverDue() compare the
 * entries with the pinned clock; what the sink accepts leaves the file, and what it refuses stays.
 * Further tests cover damaged, oversized and linked files, a lock held elsewhere, and a timer that
 * keeps looking at the clock.
 */
#include <platform/clock.h>
#include <platform/desktopnotifications/notificationschedule.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace tarnwick::platform {
namespace {

// The returned bool decides what becomes of an entry: after false the schedule keeps it and tries
// again later.
struct RecordingSink final : NotificationSink {
    bool deliver(const ScheduledNotification &notification) override
    {
        if (!reachable)
            return false;
        delivered.append(notification);
        return true;
    }
    QList<ScheduledNotification> delivered;
    /// Whether the notification service is there, as it is not once the session has ended.
    bool reachable = true;
};

// Uses lstat, so a link would show its own mode and not that of its target. The mask drops the
// file type bits, and a missing path gives 0 because the struct starts zeroed.
mode_t modeOf(const QString &path)
{
    struct stat status {};
    ::lstat(QFile::encodeName(path).constData(), &status);
    return status.st_mode & 0777;
}

QDateTime at(int day, int hour, int minute = 0, int second = 0)
{
    return QDateTime(QDate(2024, 6, day), QTime(hour, minute, second));
}

ScheduledNotification entry(const QString &identifier, const QDateTime &date,
                            std::optional<qint64> count = 1)
{
    return {identifier, date, u"Payments due"_s, u"Body "_s + identifier, count, u"alarm"_s};
}

class NotificationScheduleTest : public ::testing::Test {
protected:
    // The clock is shared by the whole process, so TearDown has to release it, or later tests
    // would run at 10:00 on 3 June 2024.
    void SetUp() override { Clock::pinNow(at(3, 10)); }
    void TearDown() override { Clock::pinNow(std::nullopt); }
    // The support folder does not exist at first; a test that puts a file there itself has to make
    // it.
    QString fileName() const { return folder.filePath(u"support/notifications.json"_s); }

    QTemporaryDir folder;
    RecordingSink sink;
};

TEST_F(NotificationScheduleTest, keepsOneEntryPerIdentifierAcrossRestarts)
{
    {
        NotificationSchedule schedule(fileName(), &sink);
        schedule.schedule(entry(u"2024-06-05"_s, at(5, 12)));
        schedule.schedule(entry(u"2024-06-04"_s, at(4, 8)));
        // The same identifier again replaces the first entry, so 5 June moves from 12:00 to 17:00
        // with count 3 and is not listed twice.
        schedule.schedule(entry(u"2024-06-05"_s, at(5, 17), 3));
        schedule.schedule(entry(u"2024-06-06"_s, at(6, 9), std::nullopt));
    }
    NotificationSchedule reread(fileName(), &sink);
    const QList<ScheduledNotification> pending = reread.pending();
    // In order of date, although 5 June was scheduled before 4 June.
    ASSERT_EQ(pending.size(), 3);
    EXPECT_EQ(pending[0], entry(u"2024-06-04"_s, at(4, 8)));
    EXPECT_EQ(pending[1], entry(u"2024-06-05"_s, at(5, 17), 3));
    // A missing count must survive the file as missing, not come back as 0 or 1.
    EXPECT_EQ(pending[2].referenceCount, std::nullopt);

    reread.remove(u"2024-06-04"_s);
    reread.remove(u"2024-01-01"_s);
    EXPECT_EQ(NotificationSchedule(fileName(), &sink).pending().size(), 2);
    reread.removeAll();
    EXPECT_TRUE(NotificationSchedule(fileName(), &sink).pending().isEmpty());
    EXPECT_TRUE(sink.delivered.isEmpty());
}

TEST_F(NotificationScheduleTest, deliversWhatCameDueWhileClosedOnceAtStart)
{
    {
        NotificationSchedule schedule(fileName(), &sink);
        schedule.schedule(entry(u"2024-06-01"_s, at(1, 12)));
        // Forty seconds ahead of the clock, yet due: entries are due from the start of their
        // minute.
        schedule.schedule(entry(u"2024-06-03"_s, at(3, 10, 0, 40)));
        schedule.schedule(entry(u"2024-06-04"_s, at(4, 12)));
        // Nothing is set to fire before start(), even with an overdue entry.
        EXPECT_EQ(schedule.nextFire(), std::nullopt);
    }
    NotificationSchedule schedule(fileName(), &sink);
    schedule.start();
    ASSERT_EQ(sink.delivered.size(), 2);
    EXPECT_EQ(sink.delivered[0].identifier, u"2024-06-01"_s);
    EXPECT_EQ(sink.delivered[1].identifier, u"2024-06-03"_s);
    EXPECT_EQ(schedule.nextFire(), at(4, 12));

    NotificationSchedule again(fileName(), &sink);
    again.start();
    EXPECT_EQ(sink.delivered.size(), 2);
    ASSERT_EQ(again.pending().size(), 1);

    Clock::pinNow(at(4, 12, 0, 5));
    EXPECT_EQ(again.deliverDue(), 1);
    EXPECT_EQ(sink.delivered.size(), 3);
    EXPECT_TRUE(NotificationSchedule(fileName(), &sink).pending().isEmpty());
}

TEST_F(NotificationScheduleTest, theTimerDeliversWhenTheMinuteComes)
{
    NotificationSchedule schedule(fileName(), &sink);
    schedule.start();
    schedule.schedule(entry(u"2024-06-04"_s, at(4, 12)));
    EXPECT_EQ(schedule.nextFire(), at(4, 12));
    // Scheduled for this minute: due at once.
    schedule.schedule(entry(u"2024-06-03"_s, at(3, 10, 0, 50)));
    // The seconds are cut off, so 10:00:50 fires at 10:00. The entry is still pending here,
    // because delivery comes from the event loop and not from within schedule().
    EXPECT_EQ(schedule.nextFire(), at(3, 10));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    ASSERT_EQ(sink.delivered.size(), 1);
    EXPECT_EQ(sink.delivered.first().identifier, u"2024-06-03"_s);
    EXPECT_EQ(schedule.nextFire(), at(4, 12));
}

TEST_F(NotificationScheduleTest, keepsAnUnreadableFileAside)
{
    QDir().mkpath(folder.filePath(u"support"_s));
    QFile file(fileName());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{not json");
    file.close();
    NotificationSchedule schedule(fileName(), &sink);
    EXPECT_TRUE(schedule.pending().isEmpty());
    // The damaged file is set aside under another name, so the next schedule() can write a new
    // record without losing the old bytes.
    EXPECT_TRUE(QFile::exists(fileName() + u".unreadable"_s));
    schedule.schedule(entry(u"2024-06-05"_s, at(5, 12)));
    EXPECT_EQ(NotificationSchedule(fileName(), &sink).pending().size(), 1);
}

TEST_F(NotificationScheduleTest, keepsTheRecordPrivate)
{
    // A folder others may enter is closed; the record and its lock are the user's alone.
    ASSERT_TRUE(QDir().mkpath(folder.filePath(u"support"_s)));
    // Set explicitly, because the mode mkpath() gives depends on the umask.
    ASSERT_EQ(::chmod(QFile::encodeName(folder.filePath(u"support"_s)).constData(), 0755), 0);
    NotificationSchedule schedule(fileName(), &sink);
    schedule.schedule(entry(u"2024-06-05"_s, at(5, 12)));
    EXPECT_EQ(modeOf(folder.filePath(u"support"_s)), 0700u);
    EXPECT_EQ(modeOf(fileName()), 0600u);
    EXPECT_EQ(modeOf(fileName() + u".lock"_s), 0600u);
}

TEST_F(NotificationScheduleTest, refusesLinksAtTheRecordAndItsLock)
{
    const struct {
        const char *name;
        QString link;
    } cases[] = {{"record", fileName()}, {"lock", fileName() + u".lock"_s}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case from an empty folder. The target lies outside it and is removed on its
        // own, so that in the lock case it does not exist and its content reads as empty.
        QDir(folder.filePath(u"support"_s)).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder.filePath(u"support"_s)));
        // The target of the record's link holds what someone wants overwritten; the lock's
        // link points where nothing is yet.
        const QString target = folder.filePath(u"elsewhere"_s);
        QFile::remove(target);
        if (c.link == fileName()) {
            QFile file(target);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("{\"notifications\": []}");
        }
        const QByteArray before = [&] {
            QFile file(target);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        ASSERT_TRUE(QFile::link(target, c.link));

        NotificationSchedule schedule(fileName(), &sink);
        schedule.schedule(entry(u"2024-06-05"_s, at(5, 12)));
        EXPECT_TRUE(QFileInfo(c.link).isSymLink()) << "refused, not replaced";
        if (c.link == fileName()) {
            QFile file(target);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), before) << "not written through";
        } else {
            // Opening a dangling link with O_CREAT would create its target. Without its lock the
            // schedule must not write the record either.
            EXPECT_FALSE(QFileInfo::exists(target)) << "no target made";
            EXPECT_FALSE(QFileInfo::exists(fileName())) << "nothing written unlocked";
        }
    }
}

TEST_F(NotificationScheduleTest, boundsWhatItReads)
{
    ASSERT_TRUE(QDir().mkpath(folder.filePath(u"support"_s)));
    // Too many entries: the earliest are kept, the rest dropped.
    {
        // 1200 entries a day apart, more than the limit keeps. They carry only an identifier and a
        // date, which is enough for an entry to be read.
        QByteArray many = "{\"notifications\": [";
        for (int day = 0; day < 1200; ++day) {
            const QDateTime date = at(1, 12).addDays(day);
            many += (day > 0 ? "," : "") + QByteArray("{\"identifier\": \"") +
                    QByteArray::number(day) + "\", \"date\": \"" +
                    date.toUTC().toString(Qt::ISODate).toLatin1() + "\"}";
        }
        many += "]}";
        // Closed at the end of the block, so the bytes are in the file before the schedule reads
        // it.
        QFile file(fileName());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(many);
    }
    NotificationSchedule schedule(fileName(), &sink);
    const QList<ScheduledNotification> pending = schedule.pending();
    ASSERT_EQ(pending.size(), schedule.limits().pending);
    EXPECT_EQ(pending.first().identifier, u"0"_s);

    // Too large: kept aside unread.
    {
        QFile file(fileName());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{\"notifications\": [], \"padding\": \"");
        // The padding alone fills the limit and the JSON around it goes past it. The text is still
        // valid JSON, so only its size can have it set aside.
        file.write(QByteArray(schedule.limits().recordBytes, 'x'));
        file.write("\"}");
    }
    EXPECT_TRUE(NotificationSchedule(fileName(), &sink).pending().isEmpty());
    EXPECT_TRUE(QFile::exists(fileName() + u".unreadable"_s));
    EXPECT_FALSE(QFile::exists(fileName()));
}

TEST_F(NotificationScheduleTest, showsManyDueAtOnceAsAFewAndOneSummary)
{
    NotificationSchedule schedule(fileName(), &sink);
    QList<ScheduledNotification> summarised;
    // Receives the due entries beyond those shown one by one and returns the one notification that
    // stands for them.
    schedule.setSummary([&](const QList<ScheduledNotification> &beyond) {
        summarised = beyond;
        return entry(u"summary"_s, at(3, 10));
    });
    for (int day = 1; day <= 10; ++day)
        schedule.schedule(entry(u"day "_s + QString::number(day), at(1, 8).addSecs(day * 60)));
    // Three are shown and the other seven share one summary, which makes 4. All ten leave the
    // record, the summarised ones too.
    EXPECT_EQ(schedule.deliverDue(), 4);
    ASSERT_EQ(sink.delivered.size(), 4);
    EXPECT_EQ(sink.delivered[0].identifier, u"day 1"_s);
    EXPECT_EQ(sink.delivered[3].identifier, u"summary"_s);
    EXPECT_EQ(summarised.size(), 7);
    EXPECT_TRUE(schedule.pending().isEmpty());
}

TEST_F(NotificationScheduleTest, keepsWhatItCouldNotShowForALaterSession)
{
    {
        // The helper that outlived its session: the bus is gone.
        sink.reachable = false;
        NotificationSchedule schedule(fileName(), &sink);
        schedule.schedule(entry(u"2024-06-03"_s, at(3, 9)));
        // Tries the overdue entry at once and is refused; the entry must stay in the file and
        // deliverDue() must not count it.
        schedule.start();
        EXPECT_EQ(schedule.deliverDue(), 0);
        EXPECT_EQ(schedule.pending().size(), 1);
        // What stays due is looked at again after a pause, not at once and again.
        EXPECT_EQ(schedule.timerInterval(), schedule.limits().wakeCheck);
    }
    sink.reachable = true;
    NotificationSchedule next(fileName(), &sink);
    next.start();
    ASSERT_EQ(sink.delivered.size(), 1);
    EXPECT_EQ(sink.delivered.first().identifier, u"2024-06-03"_s);
    EXPECT_TRUE(next.pending().isEmpty());
}

TEST_F(NotificationScheduleTest, waitsForTheLockNoLongerThanItsLimit)
{
    ASSERT_TRUE(QDir().mkpath(folder.filePath(u"support"_s)));
    // flock() belongs to the open file description, so the schedule's own descriptor has to wait
    // for this one even within the same process.
    const int held = ::open(QFile::encodeName(fileName() + u".lock"_s).constData(),
                            O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    NotificationSchedule schedule(fileName(), &sink);
    NotificationSchedule::Limits limits = schedule.limits();
    limits.lockWait = std::chrono::milliseconds(20);
    schedule.setLimits(limits);
    // Returns, and writes nothing that another process could lose.
    schedule.schedule(entry(u"2024-06-05"_s, at(5, 12)));
    EXPECT_FALSE(QFile::exists(fileName()));
    ::close(held);
    schedule.schedule(entry(u"2024-06-05"_s, at(5, 12)));
    EXPECT_EQ(NotificationSchedule(fileName(), &sink).pending().size(), 1);
}

// The helper shows what is due while another process keeps the lock, once, and records it as
// shown when the lock is free again; a schedule that does not show unrecorded waits.
TEST_F(NotificationScheduleTest, showsWhatIsDueWhileLockedAndRecordsItLater)
{
    {
        // With no sink this schedule only records, as a program does that leaves showing to a
        // helper.
        NotificationSchedule program(fileName(), nullptr);
        program.schedule(entry(u"2024-06-03"_s, at(3, 9)));
        program.schedule(entry(u"2024-06-05"_s, at(5, 12)));
    }
    // No O_CREAT: the schedule above has already made the lock file.
    const int held =
        ::open(QFile::encodeName(fileName() + u".lock"_s).constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    // The order matters: the waiting helper shows and records nothing, so the second one finds the
    // same file and an empty sink. The lock is released in the second round only.
    for (const bool shows : {false, true}) {
        SCOPED_TRACE(shows ? "shows while locked" : "waits for the lock");
        NotificationSchedule helper(fileName(), &sink);
        NotificationSchedule::Limits limits = helper.limits();
        limits.lockWait = std::chrono::milliseconds(20);
        helper.setLimits(limits);
        helper.setShowsWhileLocked(shows);
        EXPECT_EQ(helper.deliverDue(), shows ? 1 : 0);
        // The file still lists the entry, so a helper that has shown it must remember that in
        // memory.
        EXPECT_EQ(helper.deliverDue(), 0) << "shown once";
        if (!shows)
            continue;
        ASSERT_EQ(sink.delivered.size(), 1);
        EXPECT_EQ(sink.delivered.first().identifier, u"2024-06-03"_s);
        EXPECT_EQ(NotificationSchedule(fileName(), nullptr).pending().size(), 2) << "unrecorded";

        ::close(held);
        // With the lock free, this call takes the shown entry out of the file and shows nothing,
        // hence 0.
        EXPECT_EQ(helper.deliverDue(), 0);
        EXPECT_EQ(sink.delivered.size(), 1);
        // Recorded now: a program that reads the file finds it shown and shows it no more.
        RecordingSink programSink;
        NotificationSchedule program(fileName(), &programSink);
        EXPECT_EQ(program.deliverDue(), 0);
        ASSERT_EQ(program.pending().size(), 1);
        EXPECT_EQ(program.pending().first().identifier, u"2024-06-05"_s);
    }
}

TEST_F(NotificationScheduleTest, looksAtTheWallClockSoThatSleepDoesNotDelay)
{
    NotificationSchedule schedule(fileName(), &sink);
    schedule.start();
    schedule.schedule(entry(u"2024-06-05"_s, at(5, 12)));
    // Two days ahead, the timer still wakes within a minute to look at the clock.
    ASSERT_TRUE(schedule.timerInterval());
    EXPECT_LE(*schedule.timerInterval(), schedule.limits().wakeCheck);

    // The computer slept past the minute: the timer's own clock did not count it.
    NotificationSchedule::Limits limits = schedule.limits();
    limits.wakeCheck = std::chrono::milliseconds(1);
    schedule.setLimits(limits);
    // The clock jumps over the 50 hours from 3 June 10:00 to the due minute while hardly any real
    // time passes. A timer set for the whole 50 hours would not fire within the wait below.
    Clock::pinNow(at(5, 12, 30));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !sink.delivered.isEmpty(); }, 30000));
    ASSERT_EQ(sink.delivered.size(), 1);
    EXPECT_EQ(sink.delivered.first().identifier, u"2024-06-05"_s);
}

} // namespace
} // namespace tarnwick::platform
