#include <support/rules/preferencesfixture.h>

#include <model/dateformatters.h>
#include <model/notificationsettings.h>
#include <notifications/notificationscreator.h>
#include <platform/desktopnotifications/notificationschedule.h>
#include <platform/userdefaults.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

QDateTime at(int month, int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2024, month, day), QTime(hour, minute));
}

class NotificationsCreatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::PreferencesFixture::pin(at(5, 27, 10));
        platform::UserDefaults::standard().setValue(notificationKeys::shouldCreateNotification,
                                                    true);
    }
    QString fileName() const { return folder.filePath(u"notifications.json"_s); }
    std::optional<LocalNotification> day(const QString &identifier)
    {
        return LocalNotificationCenter(schedule).notification(identifier);
    }

    test::PreferencesFixture fixture;
    QTemporaryDir folder;
    platform::NotificationSchedule schedule{fileName(), nullptr};
    NotificationsCreator creator{schedule};
};

TEST_F(NotificationsCreatorTest, countsThePaymentsOfADay)
{
    creator.addNotification(at(6, 3, 0), at(5, 31, 12));
    creator.addNotification(at(6, 3, 0), at(5, 31, 12));
    creator.addNotification(at(6, 4, 0), at(5, 31, 12));
    ASSERT_EQ(schedule.pending().size(), 1);
    const platform::ScheduledNotification entry = schedule.pending().first();
    EXPECT_EQ(entry.identifier, u"2024-05-31"_s);
    EXPECT_EQ(entry.date, at(5, 31, 12));
    EXPECT_EQ(entry.referenceCount, 3);
    EXPECT_EQ(entry.category, u"alarm"_s);
    EXPECT_FALSE(entry.title.isEmpty());

    // A second centre over the same file sees the same.
    platform::NotificationSchedule reread(fileName(), nullptr);
    EXPECT_EQ(LocalNotificationCenter(reread).notification(u"2024-05-31"_s)->referenceCount, 3);

    creator.removeNotification(at(6, 3, 0), at(5, 31, 12));
    creator.removeNotification(at(6, 3, 0), at(5, 31, 12));
    EXPECT_EQ(day(u"2024-05-31"_s)->referenceCount, 1);
    creator.removeNotification(at(6, 4, 0), at(5, 31, 12));
    EXPECT_TRUE(schedule.pending().isEmpty());
    creator.removeNotification(at(6, 4, 0), at(5, 31, 12));
    EXPECT_TRUE(schedule.pending().isEmpty());
}

TEST_F(NotificationsCreatorTest, aRemovalKeepsTheBodyOfAPaymentStillAnnounced)
{
    const QString third = shortDateFormatter().string(QDate(2024, 6, 3));
    const QString fourth = shortDateFormatter().string(QDate(2024, 6, 4));
    creator.addNotification(at(6, 3, 0), at(5, 31, 12));
    EXPECT_TRUE(day(u"2024-05-31"_s)->body.contains(third));
    creator.addNotification(at(6, 4, 0), at(5, 31, 12));
    EXPECT_TRUE(day(u"2024-05-31"_s)->body.contains(fourth));
    creator.removeNotification(at(6, 3, 0), at(5, 31, 12));
    EXPECT_TRUE(day(u"2024-05-31"_s)->body.contains(fourth));
}

TEST_F(NotificationsCreatorTest, oneIdentifierPerDayWhateverTheTime)
{
    EXPECT_EQ(LocalNotificationCenter::notificationIdentifier(at(5, 31, 8)),
              LocalNotificationCenter::notificationIdentifier(at(5, 31, 17)));
    creator.addNotification(at(6, 3, 0), at(5, 31, 8));
    creator.addNotification(at(6, 3, 0), at(5, 31, 17));
    ASSERT_EQ(schedule.pending().size(), 1);
    EXPECT_EQ(schedule.pending().first().referenceCount, 2);
}

TEST_F(NotificationsCreatorTest, switchedOffDoesNothing)
{
    creator.addNotification(at(6, 3, 0), at(5, 31, 12));
    platform::UserDefaults::standard().setValue(notificationKeys::shouldCreateNotification, false);
    creator.addNotification(at(6, 3, 0), at(5, 31, 12));
    creator.removeNotification(at(6, 3, 0), at(5, 31, 12));
    creator.addNotification(at(6, 5, 0), at(6, 4, 12));
    creator.shiftNotifications(-3600);
    bool called = false;
    creator.fetchPendingNotifications([&](const QList<LocalNotification> &) { called = true; });
    EXPECT_FALSE(called);
    ASSERT_EQ(schedule.pending().size(), 1);
    EXPECT_EQ(schedule.pending().first().referenceCount, 1);
    EXPECT_EQ(schedule.pending().first().date, at(5, 31, 12));
}

TEST_F(NotificationsCreatorTest, aShiftMovesEveryNotificationOnTheWallClock)
{
    creator.addNotification(at(6, 3, 0), at(5, 31, 12));
    creator.addNotification(at(6, 3, 0), at(5, 31, 12));
    creator.addNotification(at(10, 28, 0), at(10, 28, 12));
    schedule.schedule({u"2024-07-01"_s, at(7, 1, 12), u"T"_s, u"B"_s, std::nullopt, u"alarm"_s});
    const QString body = day(u"2024-05-31"_s)->body;

    creator.shiftNotifications(-3 * 3600);
    QList<LocalNotification> pending;
    creator.fetchPendingNotifications(
        [&](const QList<LocalNotification> &list) { pending = list; });
    ASSERT_EQ(pending.size(), 2);
    EXPECT_EQ(pending[0].date, at(5, 31, 9));
    EXPECT_EQ(pending[0].referenceCount, 2);
    EXPECT_EQ(pending[0].body, body);
    EXPECT_EQ(pending[1].date, at(10, 28, 9));

    // Whole days stay on the clock across the change of daylight-saving time.
    creator.shiftNotifications(-86400);
    EXPECT_EQ(day(u"2024-10-27"_s)->date, at(10, 27, 9));
    EXPECT_EQ(day(u"2024-05-30"_s)->referenceCount, 2);
}

} // namespace
} // namespace tarnwick
