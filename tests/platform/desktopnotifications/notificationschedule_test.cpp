#include <platform/clock.h>
#include <platform/desktopnotifications/notificationschedule.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick::platform {
namespace {

struct RecordingSink final : NotificationSink {
    void deliver(const ScheduledNotification &notification) override
    {
        delivered.append(notification);
    }
    QList<ScheduledNotification> delivered;
};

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
    void SetUp() override { Clock::pinNow(at(3, 10)); }
    void TearDown() override { Clock::pinNow(std::nullopt); }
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
        schedule.schedule(entry(u"2024-06-05"_s, at(5, 17), 3));
        schedule.schedule(entry(u"2024-06-06"_s, at(6, 9), std::nullopt));
    }
    NotificationSchedule reread(fileName(), &sink);
    const QList<ScheduledNotification> pending = reread.pending();
    ASSERT_EQ(pending.size(), 3);
    EXPECT_EQ(pending[0], entry(u"2024-06-04"_s, at(4, 8)));
    EXPECT_EQ(pending[1], entry(u"2024-06-05"_s, at(5, 17), 3));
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
        schedule.schedule(entry(u"2024-06-03"_s, at(3, 10, 0, 40)));
        schedule.schedule(entry(u"2024-06-04"_s, at(4, 12)));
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
    EXPECT_TRUE(QFile::exists(fileName() + u".unreadable"_s));
    schedule.schedule(entry(u"2024-06-05"_s, at(5, 12)));
    EXPECT_EQ(NotificationSchedule(fileName(), &sink).pending().size(), 1);
}

} // namespace
} // namespace tarnwick::platform
