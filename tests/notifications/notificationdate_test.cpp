#include <support/rules/preferencesfixture.h>

#include <model/notificationsettings.h>
#include <notifications/notificationdate.h>
#include <platform/userdefaults.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

using test::PreferencesFixture;
namespace keys = notificationKeys;

QDateTime at(int year, int month, int day, int hour = 0, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute));
}

TEST(NotificationDate, stepsBackOffWeekendsOnlyWithABankAndAForm)
{
    PreferencesFixture fixture;
    const QDateTime monday = at(2024, 6, 3, 9, 15);
    EXPECT_EQ(notificationDate(monday, u"00762"_s, PaymentViewType::qr), at(2024, 5, 31, 12));
    EXPECT_EQ(notificationDate(monday, std::nullopt, PaymentViewType::qr), at(2024, 6, 2, 12));
    EXPECT_EQ(notificationDate(monday, u"00762"_s, std::nullopt), at(2024, 6, 2, 12));

    // Across the autumn change the clock time stays.
    EXPECT_EQ(notificationDate(at(2024, 10, 28), u"00762"_s, PaymentViewType::red),
              at(2024, 10, 25, 12));

    fixture.addHoliday(QDate(2024, 5, 31), u"00762"_s);
    EXPECT_EQ(notificationDate(monday, u"00762"_s, PaymentViewType::qr), at(2024, 5, 30, 12));
    EXPECT_EQ(notificationDate(monday, u"09000"_s, PaymentViewType::qr), at(2024, 5, 31, 12));
}

TEST(NotificationDate, takesHoursAndMinutesOfTheTimeAndRollsOver)
{
    PreferencesFixture fixture;
    platform::UserDefaults &defaults = platform::UserDefaults::standard();
    const QDateTime wednesday = at(2024, 6, 5, 16);
    struct Case {
        double seconds;
        qint64 days;
        QDateTime expected;
    };
    const Case cases[] = {
        {30600, 1, at(2024, 6, 4, 8, 30)},   {30659, 1, at(2024, 6, 4, 8, 30)},
        {30659.9, 0, at(2024, 6, 5, 8, 30)}, {90000, 1, at(2024, 6, 5, 1)},
        {-3600, 1, at(2024, 6, 3, 23)},      {0, -2, at(2024, 6, 7)},
    };
    for (const Case &c : cases) {
        defaults.setValue(keys::time, c.seconds);
        defaults.setValue(keys::daysInAdvance, c.days);
        EXPECT_EQ(notificationDate(wednesday, std::nullopt, std::nullopt), c.expected)
            << c.seconds << " " << c.days;
    }

    // A time in the gap of the spring change moves forward by the gap.
    defaults.setValue(keys::time, 9000.0);
    defaults.setValue(keys::daysInAdvance, qint64(0));
    EXPECT_EQ(notificationDate(at(2024, 3, 31, 10), std::nullopt, std::nullopt),
              at(2024, 3, 31, 3, 30));
}

} // namespace
} // namespace tarnwick
