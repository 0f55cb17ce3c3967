/*
 * Checks which days stop a payment for a given bank and kind of payment, and how days are counted.
 * A test puts rows into the Holiday table of a PaymentRulesFixture and then asks isBankHoliday,
 * which gets no store as an argument, so the fixture has to be alive and filled before the
 * question. The answer is the name of the holiday that applies, or nothing when payments go.
 * BankHolidayCalendar must give the same answers, and wholeDays is plain date arithmetic that
 * needs no table.
 */
#include <support/rules/paymentrulesfixture.h>

#include <rules/bankholidays.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

using test::PaymentRulesFixture;

// The list of banks and the name are variants so that a row can leave them null. A null list
// stands for every bank, a null name for a holiday without one.
void holiday(PaymentRulesFixture &fixture, const QString &day, const QVariant &iids,
             bool isDomestic, bool isInternational, const QVariant &name)
{
    fixture.insert(u"Holiday"_s, {{u"dateString"_s, day},
                                  {u"iids"_s, iids},
                                  {u"isDomestic"_s, isDomestic},
                                  {u"isInternational"_s, isInternational},
                                  {u"name"_s, name}});
}

// Builds a local time in 2025. Noon as the default keeps the date away from midnight, where a
// conversion between time zones could move it.
QDateTime day(int month, int dayOfMonth, int hour = 12)
{
    return QDateTime(QDate(2025, month, dayOfMonth), QTime(hour, 0));
}

TEST(BankHolidays, InstitutionsAreWholeIdsOfTheList)
{
    PaymentRulesFixture fixture;
    // The blanks around the second id and its leading zero must not matter: " 09000 " has to match
    // "9000" and "00009000" alike. A part of an id must not match, so "70" and "900" find nothing.
    holiday(fixture, u"2025-08-15"_s, u"700| 09000 "_s, true, true, u"assumption"_s);
    // The calendar of a run splits the list once, and must answer as the single look-up does.
    const BankHolidayCalendar calendar;
    const struct {
        QString iid;
        bool expected;
    } cases[] = {
        {u"700"_s, true},   {u"0700"_s, true}, {u"9000"_s, true}, {u"00009000"_s, true},
        {u"70"_s, false},   {u"900"_s, false}, {u"0"_s, false},   {u""_s, false},
        {u"7000"_s, false}, {u"|"_s, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.iid.toStdString());
        const auto found = isBankHoliday(day(8, 15), c.iid, PaymentViewType::national);
        EXPECT_EQ(found.has_value(), c.expected);
        if (found) {
            EXPECT_EQ(*found, u"assumption"_s);
        }
        // Compares the optionals themselves, so both look-ups must agree on finding nothing as
        // well as on the name.
        EXPECT_EQ(calendar.holiday(day(8, 15), c.iid, PaymentViewType::national), found);
    }
    // The bank is listed, but the row is for the 15th, so the day before stays open in both
    // look-ups.
    EXPECT_FALSE(isBankHoliday(day(8, 14), u"700"_s, PaymentViewType::national));
    EXPECT_FALSE(calendar.holiday(day(8, 14), u"700"_s, PaymentViewType::national));
}

TEST(BankHolidays, TheListingHolidayDecidesBeforeTheOneOfEveryBank)
{
    PaymentRulesFixture fixture;
    // Domestic is false here but true in the rows for every bank. A red payment of bank 762
    // therefore shows whether the search wrongly goes on to those rows once the bank's own row has
    // said no.
    holiday(fixture, u"2025-12-26"_s, u"762"_s, false, true, u"listed"_s);
    holiday(fixture, u"2025-12-26"_s, QVariant(), true, true, u"everyone"_s);
    holiday(fixture, u"2025-12-26"_s, u""_s, true, false, u"also everyone"_s);
    // The bank's own holiday says domestic payments go.
    EXPECT_FALSE(isBankHoliday(day(12, 26), u"762"_s, PaymentViewType::red));
    EXPECT_EQ(isBankHoliday(day(12, 26), u"762"_s, PaymentViewType::international), u"listed"_s);
    // Other banks, and no bank at all, get the first holiday of every bank.
    EXPECT_EQ(isBankHoliday(day(12, 26), u"9000"_s, PaymentViewType::orange), u"everyone"_s);
    EXPECT_EQ(isBankHoliday(day(12, 26), u""_s, PaymentViewType::orange), u"everyone"_s);
}

TEST(BankHolidays, KindsOfPaymentAndNames)
{
    PaymentRulesFixture fixture;
    // A purely domestic holiday, which separates the kinds of payment below. The one in April
    // closes both domestic and international payments, so it must be found for each kind.
    holiday(fixture, u"2025-08-01"_s, QVariant(), true, false, u"national_day"_s);
    holiday(fixture, u"2025-04-18"_s, QVariant(), true, true, QVariant());
    const struct {
        PaymentViewType type;
        bool expected;
    } kinds[] = {
        {PaymentViewType::orange, true},
        {PaymentViewType::red, true},
        {PaymentViewType::national, true},
        {PaymentViewType::international, false},
        {PaymentViewType::internationalCash, false},
        // QR bills go through the Swiss clearing, as national payments do.
        {PaymentViewType::qr, true},
    };
    for (const auto &c : kinds) {
        // The enum is traced as its number, which identifies the failing row.
        SCOPED_TRACE(qint32(c.type));
        EXPECT_EQ(isBankHoliday(day(8, 1), u"762"_s, c.type).has_value(), c.expected);
        // A holiday without name still counts.
        EXPECT_EQ(isBankHoliday(day(4, 18), u"762"_s, c.type), u""_s);
    }
}

TEST(BankHolidays, TheDayIsTheDayOfTheCurrentTimeZone)
{
    PaymentRulesFixture fixture;
    holiday(fixture, u"2025-08-01"_s, QVariant(), true, true, u"national_day"_s);
    // Midnight of 1 August in Zurich is still 31 July in UTC.
    const QDateTime midnight(QDate(2025, 8, 1), QTime(0, 30));
    EXPECT_TRUE(isBankHoliday(midnight, {}, PaymentViewType::national));
    // The same instant written in UTC is 31 July, 22:30, so taking the date without converting it
    // would miss the holiday.
    EXPECT_TRUE(isBankHoliday(midnight.toUTC(), {}, PaymentViewType::national));
    EXPECT_TRUE(isBankHoliday(QDateTime(QDate(2025, 7, 31), QTime(23, 30), Qt::UTC), {},
                              PaymentViewType::national));
    // In Zurich this is already 2 August, 00:30. The expectations here need a current time zone at
    // least an hour and a half ahead of UTC.
    EXPECT_FALSE(isBankHoliday(QDateTime(QDate(2025, 8, 1), QTime(22, 30), Qt::UTC), {},
                               PaymentViewType::national));
}

TEST(BankHolidays, WholeDaysCountCalendarDays)
{
    // Dividing the elapsed time by 24 hours would fail several rows. From 23:59 to 00:01 is two
    // minutes but one day, 30 March has 23 hours and still counts as one, and 12 June 08:00 back
    // to 10 June 20:00 is 36 hours but gives -2.
    const struct {
        QDateTime from;
        QDateTime to;
        qint64 expected;
    } cases[] = {
        {day(6, 10, 23).addSecs(59 * 60), day(6, 11, 0).addSecs(60), 1},
        {day(6, 10, 8), day(6, 10, 20), 0},
        {day(6, 12, 8), day(6, 10, 20), -2},
        // Across the change to summer time (a day of 23 hours) and back (25 hours).
        {day(3, 29, 0), day(3, 31, 0), 2},
        {day(3, 30, 0), day(3, 31, 0), 1},
        {day(10, 25, 12), day(10, 27, 1), 2},
        {day(1, 1, 0), day(12, 31, 23), 364},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.from.toString(Qt::ISODate).toStdString() + " to " +
                     c.to.toString(Qt::ISODate).toStdString());
        // The end comes first and the start second, the reverse of the table's columns; swapping
        // them changes the sign.
        EXPECT_EQ(wholeDays(c.to, c.from), c.expected);
    }
}

} // namespace
} // namespace tarnwick
