#include <platform/calendarday.h>
#include <support/timezones.h>

#include <QTimeZone>

#include <array>
#include <vector>

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

using platform::dayOfStored;
using platform::storedDay;
using test::ScopedTimeZone;

// Summer time begins and ends on these Sundays in Europe; the new year starts a day in some
// zones while others are still in the old year.
const QDate summerTimeBegins(2026, 3, 29);
const QDate summerTimeEnds(2026, 10, 25);
const QDate lastOfYear(2026, 12, 31);

constexpr std::array readingZones = {"Europe/Zurich",       "UTC",
                                     "America/Los_Angeles", "Asia/Tokyo",
                                     "Pacific/Auckland",    "Pacific/Honolulu",
                                     "Pacific/Kiritimati"};

TEST(CalendarDay, ADayWrittenNowReadsAsThatDayInEveryZone)
{
    for (const char *written : readingZones) {
        for (const QDate day : {summerTimeBegins, summerTimeEnds, lastOfYear}) {
            qint64 stored = 0;
            {
                const ScopedTimeZone zone(written);
                stored = platform::storedDayOfMoment(platform::startOfCalendarDay(day));
                EXPECT_EQ(stored, storedDay(day));
                // A moment later that day stands for the same day.
                EXPECT_EQ(platform::storedDayOfMoment(day.endOfDay(Qt::LocalTime)), stored);
            }
            for (const char *read : readingZones) {
                const ScopedTimeZone zone(read);
                EXPECT_EQ(dayOfStored(stored), day) << written << " read in " << read;
                EXPECT_EQ(platform::calendarDay(
                              QDateTime::fromMSecsSinceEpoch(platform::momentOfStoredDay(stored))),
                          day)
                    << written << " read in " << read;
            }
        }
    }
}

// Earlier versions kept the start of the day where they ran, or a moment of the day from the
// clock.
TEST(CalendarDay, DaysOfEarlierVersionsKeepTheirDay)
{
    struct Case {
        const char *madeIn;
        QTime time;
        /// Where the day reads as it did where it was made.
        std::vector<const char *> readIn;
    };
    // Where a start of the day is read as the start of the day there: at UTC+14, the start of a
    // day at UTC-10 is the start of the next day.
    const std::vector<const char *> anywhere(readingZones.begin(), readingZones.end() - 1);
    const std::vector<Case> cases = {
        // The start of the day, from UTC-10 to UTC+13: anywhere.
        {"Europe/Zurich", QTime(0, 0), {readingZones.begin(), readingZones.end()}},
        {"America/Los_Angeles", QTime(0, 0), anywhere},
        {"Pacific/Honolulu", QTime(0, 0), anywhere},
        {"Pacific/Auckland", QTime(0, 0), anywhere},
        {"Asia/Kathmandu", QTime(0, 0), anywhere},
        // Beyond, where they were made (Chatham keeps summer time, UTC+13:45, on these days).
        {"Pacific/Chatham", QTime(0, 0), {"Pacific/Chatham"}},
        {"Pacific/Kiritimati", QTime(0, 0), {"Pacific/Kiritimati"}},
        {"Pacific/Pago_Pago", QTime(0, 0), {"Pacific/Pago_Pago"}},
        // A moment of the clock, where it was made.
        {"Europe/Zurich", QTime(15, 47, 31, 250), {"Europe/Zurich", "UTC", "America/Los_Angeles"}},
        {"Pacific/Kiritimati", QTime(9, 12, 5, 7), {"Pacific/Kiritimati"}},
    };
    for (const Case &kept : cases) {
        for (const QDate day : {summerTimeBegins, summerTimeEnds, lastOfYear}) {
            const QTimeZone madeIn(kept.madeIn);
            const QDateTime moment = kept.time == QTime(0, 0) ? day.startOfDay(madeIn)
                                                              : QDateTime(day, kept.time, madeIn);
            for (const char *read : kept.readIn) {
                const ScopedTimeZone zone(read);
                EXPECT_EQ(dayOfStored(moment.toMSecsSinceEpoch()), day)
                    << kept.madeIn << " " << kept.time.toString().toStdString() << " read in "
                    << read;
            }
        }
    }
}

TEST(CalendarDay, NoDayIsNoMoment)
{
    EXPECT_FALSE(platform::startOfCalendarDay(QDate()).isValid());
    EXPECT_FALSE(platform::calendarDay(QDateTime()).isValid());
    EXPECT_EQ(platform::calendarDay(std::optional<QDateTime>()), std::nullopt);
    EXPECT_EQ(storedDay(QDate(1970, 1, 1)), 0);
    EXPECT_EQ(dayOfStored(storedDay(QDate(1969, 12, 31))), QDate(1969, 12, 31));
}

} // namespace
} // namespace tarnwick
