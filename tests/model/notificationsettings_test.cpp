#include <model/notificationsettings.h>
#include <platform/userdefaults.h>

#include <gtest/gtest.h>

#include <limits>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

// The notification keys cleared for one test and again after it.
class ClearedNotificationKeys {
public:
    ClearedNotificationKeys() { clear(); }
    ~ClearedNotificationKeys() { clear(); }

private:
    static void clear()
    {
        for (const QString &key :
             {notificationKeys::shouldCreateReminder, notificationKeys::shouldCreateNotification,
              notificationKeys::daysInAdvance, notificationKeys::time,
              notificationKeys::usePrevDayIfBankingDay})
            platform::UserDefaults::standard().remove(key);
    }
};

TEST(NotificationSettings, fallBackWhenAbsentOrOfAnotherType)
{
    ClearedNotificationKeys cleared;
    EXPECT_EQ(notificationDaysInAdvance(), 1);
    EXPECT_EQ(notificationTime(), 43200.0);
    EXPECT_FALSE(shouldCreateReminder());
    EXPECT_FALSE(shouldCreateNotification());
    EXPECT_FALSE(usePrevDayIfBankingDay());

    platform::UserDefaults &defaults = platform::UserDefaults::standard();
    defaults.setValue(notificationKeys::time, u"08:30"_s);
    EXPECT_EQ(notificationTime(), 43200.0);
    defaults.setValue(notificationKeys::time, qint32(30600));
    EXPECT_EQ(notificationTime(), 30600.0);
    defaults.setValue(notificationKeys::time, 30659.5);
    EXPECT_EQ(notificationTime(), 30659.5);
    defaults.setValue(notificationKeys::time, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(notificationTime(), 43200.0);

    defaults.setValue(notificationKeys::daysInAdvance, qint32(3));
    EXPECT_EQ(notificationDaysInAdvance(), 3);
    defaults.setValue(notificationKeys::daysInAdvance, 2.0);
    EXPECT_EQ(notificationDaysInAdvance(), 2);
    defaults.setValue(notificationKeys::daysInAdvance, qint64(1) << 40);
    EXPECT_EQ(notificationDaysInAdvance(), 36500);
    defaults.setValue(notificationKeys::daysInAdvance, u"2"_s);
    EXPECT_EQ(notificationDaysInAdvance(), 1);

    defaults.setValue(notificationKeys::shouldCreateNotification, true);
    defaults.setValue(notificationKeys::shouldCreateReminder, qint32(1));
    EXPECT_TRUE(shouldCreateNotification());
    EXPECT_FALSE(shouldCreateReminder());
}

} // namespace
} // namespace tarnwick
