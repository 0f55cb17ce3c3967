#include "preferencesfixture.h"

#include <platform/userdefaults.h>
#include <model/notificationsettings.h>
#include <preferences/supportfolder.h>

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

using test::PreferencesFixture;
namespace keys = notificationKeys;

TEST(SupportFolder, isNamedByTheApplicationElseItsIdentifier)
{
    EXPECT_EQ(supportFolderName(u"Tarnwick"_s, u"ch.brevandor"_s), u"Tarnwick"_s);
    EXPECT_EQ(supportFolderName(QString(), u"ch.brevandor"_s), u"ch.brevandor"_s);
    EXPECT_EQ(supportFolderName(QString(), QString()), u"Tarnwick 2"_s);
    const std::optional<QString> folder = applicationSupportFolderURL();
    ASSERT_TRUE(folder.has_value());
    EXPECT_TRUE(folder->endsWith(u"/"_s + QCoreApplication::applicationName()));
}

TEST(NotificationSettings, fallBackWhenAbsentOrOfAnotherType)
{
    PreferencesFixture fixture;
    EXPECT_EQ(notificationDaysInAdvance(), 1);
    EXPECT_EQ(notificationTime(), 43200.0);
    EXPECT_FALSE(shouldCreateReminder());
    EXPECT_FALSE(shouldCreateNotification());
    EXPECT_FALSE(usePrevDayIfBankingDay());

    platform::UserDefaults &defaults = platform::UserDefaults::standard();
    defaults.setValue(keys::time, u"08:30"_s);
    EXPECT_EQ(notificationTime(), 43200.0);
    defaults.setValue(keys::time, qint32(30600));
    EXPECT_EQ(notificationTime(), 30600.0);
    defaults.setValue(keys::time, 30659.5);
    EXPECT_EQ(notificationTime(), 30659.5);
    defaults.setValue(keys::time, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(notificationTime(), 43200.0);

    defaults.setValue(keys::daysInAdvance, qint32(3));
    EXPECT_EQ(notificationDaysInAdvance(), 3);
    defaults.setValue(keys::daysInAdvance, 2.0);
    EXPECT_EQ(notificationDaysInAdvance(), 2);
    defaults.setValue(keys::daysInAdvance, qint64(1) << 40);
    EXPECT_EQ(notificationDaysInAdvance(), 36500);
    defaults.setValue(keys::daysInAdvance, u"2"_s);
    EXPECT_EQ(notificationDaysInAdvance(), 1);

    defaults.setValue(keys::shouldCreateNotification, true);
    defaults.setValue(keys::shouldCreateReminder, qint32(1));
    EXPECT_TRUE(shouldCreateNotification());
    EXPECT_FALSE(shouldCreateReminder());
}

} // namespace
} // namespace tarnwick
