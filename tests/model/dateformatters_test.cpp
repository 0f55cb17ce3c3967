#include <support/timezones.h>
#include <model/dateformatters.h>

#include <platform/clock.h>

#include <QLocale>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <ctime>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;
using tarnwick::DateFormatter;
using tarnwick::platform::Clock;
using tarnwick::test::ScopedTimeZone;

namespace {

class ScopedLocale {
public:
    explicit ScopedLocale(const QString &name) { QLocale::setDefault(QLocale(name)); }
    ~ScopedLocale() { QLocale::setDefault(m_previous); }

private:
    QLocale m_previous;
};

// 5 March 2025, half past midnight in Zurich: still 4 March in UTC.
QDateTime zurichMoment()
{
    return QDateTime(QDate(2025, 3, 5), QTime(0, 30), QTimeZone("Europe/Zurich"));
}

} // namespace

TEST(DateFormatters, FixedPatternsIgnoreTheLocaleAndItsCalendar)
{
    for (const auto *name : {"de_CH", "th_TH", "ar_EG", "en_US", "C"}) {
        SCOPED_TRACE(name);
        ScopedLocale locale(QString::fromLatin1(name));
        EXPECT_EQ(tarnwick::isoDateFormatter().string(zurichMoment()), u"2025-03-05"_s);
        EXPECT_EQ(tarnwick::dottedDateFormatter().string(zurichMoment()), u"05.03.2025"_s);
        EXPECT_EQ(tarnwick::isoDateFormatter().date(u"2025-03-05"), QDate(2025, 3, 5));
    }
}

TEST(DateFormatters, LocaleCalendarAndDigitsReachTheStyles)
{
    // The same moment as above: the style formatters do follow the Thai (Buddhist) calendar
    // and Egyptian digits, so the fixed ones are not passing by accident.
    {
        ScopedLocale locale(u"th_TH"_s);
        EXPECT_TRUE(tarnwick::mediumDateFormatter().string(zurichMoment()).contains(u"2568"));
    }
    {
        ScopedLocale locale(u"ar_EG"_s);
        EXPECT_TRUE(tarnwick::mediumDateFormatter().string(zurichMoment()).contains(u"٢٠٢٥"));
    }
    const auto explicitCalendar = DateFormatter::withStyles(
        DateFormatter::Style::Medium, DateFormatter::Style::None, "th_TH@calendar=buddhist");
    ASSERT_TRUE(explicitCalendar.has_value());
    EXPECT_TRUE(explicitCalendar->string(zurichMoment()).contains(u"2568"));
}

TEST(DateFormatters, StylesFollowTheCurrentLocale)
{
    const struct {
        const char *locale;
        const DateFormatter &(*formatter)();
        QString expected;
    } cases[] = {
        {"de_CH", tarnwick::shortDateFormatter, u"05.03.25"_s},
        {"de_CH", tarnwick::mediumDateFormatter, u"05.03.2025"_s},
        {"de_CH", tarnwick::shortDateTimeFormatter, u"05.03.25, 00:30"_s},
        {"de_CH", tarnwick::mediumDateTimeFormatter, u"05.03.2025, 00:30"_s},
        {"en_US", tarnwick::shortDateFormatter, u"3/5/25"_s},
        {"en_US", tarnwick::mediumDateFormatter, u"Mar 5, 2025"_s},
        {"en_US", tarnwick::shortDateTimeFormatter, u"3/5/25, 12:30\u202FAM"_s},
        {"en_US", tarnwick::mediumDateTimeFormatter, u"Mar 5, 2025, 12:30\u202FAM"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.locale);
        ScopedLocale locale(QString::fromLatin1(c.locale));
        EXPECT_EQ(c.formatter().string(zurichMoment()), c.expected);
    }
}

TEST(DateFormatters, FollowTheCurrentTimeZone)
{
    EXPECT_EQ(tarnwick::isoDateFormatter().string(zurichMoment()), u"2025-03-05"_s);
    {
        ScopedTimeZone zone("UTC");
        EXPECT_EQ(tarnwick::isoDateFormatter().string(zurichMoment()), u"2025-03-04"_s);
        EXPECT_EQ(tarnwick::mediumDateTimeFormatter().string(zurichMoment()),
                  u"04.03.2025, 23:30"_s);
        // A text names the day in the zone of the moment it is read.
        EXPECT_EQ(tarnwick::isoDateFormatter().dateTime(u"2025-03-04"),
                  QDateTime(QDate(2025, 3, 4), QTime(0, 0), QTimeZone::utc()));
    }
    EXPECT_EQ(tarnwick::isoDateFormatter().string(zurichMoment()), u"2025-03-05"_s);
    EXPECT_EQ(tarnwick::isoDateFormatter().dateTime(u"2025-03-05"),
              QDateTime(QDate(2025, 3, 5), QTime(0, 0)));
}

TEST(DateFormatters, DayWithoutMidnightKeepsItsDate)
{
    // São Paulo went to summer time at midnight on 4 November 2018: that day began at 01:00.
    ScopedTimeZone zone("America/Sao_Paulo");
    EXPECT_EQ(tarnwick::isoDateFormatter().string(QDate(2018, 11, 4)), u"2018-11-04"_s);
    EXPECT_EQ(tarnwick::isoDateFormatter().date(u"2018-11-04"), QDate(2018, 11, 4));
}

TEST(DateFormatters, FixedPatternsReadOnlyWholeValidDates)
{
    for (const auto *text :
         {"", "2025-02-30", "2025-03-05x", "2025-03-05 ", "05.03.2025", "2025-13-01", "abc"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(tarnwick::isoDateFormatter().date(QString::fromLatin1(text)), std::nullopt);
    }
    EXPECT_EQ(tarnwick::dottedDateFormatter().date(u"05.03.2025"), QDate(2025, 3, 5));
    EXPECT_EQ(tarnwick::dottedDateFormatter().date(u"2025-03-05"), std::nullopt);
}

TEST(DateFormatters, TwoDigitYearsFallNearNow)
{
    const auto formatter = DateFormatter::withPattern(u"yyMMdd"_s, "en_US_POSIX");
    ASSERT_TRUE(formatter.has_value());
    EXPECT_EQ(formatter->date(u"200701"), QDate(2020, 7, 1));
    EXPECT_EQ(formatter->date(u"991231"), QDate(1999, 12, 31));
    EXPECT_EQ(formatter->string(QDate(2020, 7, 1)), u"200701"_s);

    // The window moves with the pinned clock: from 1910 on, "20" is 1920.
    Clock::pinNow(QDateTime(QDate(1990, 1, 1), QTime(12, 0)));
    EXPECT_EQ(formatter->date(u"200701"), QDate(1920, 7, 1));
    Clock::pinNow(std::nullopt);
}

TEST(DateFormatters, PatternsAsScriptsWriteThem)
{
    const auto weekday = DateFormatter::withPattern(u"EEEE, d. MMMM y"_s, "de_CH");
    ASSERT_TRUE(weekday.has_value());
    EXPECT_EQ(weekday->string(zurichMoment()), u"Mittwoch, 5. März 2025"_s);

    // ICU leaves out a letter that names no field rather than refusing the pattern.
    const auto literal = DateFormatter::withPattern(u"yyyy 'Q'Q t"_s, "de_CH");
    ASSERT_TRUE(literal.has_value());
    EXPECT_EQ(literal->string(zurichMoment()), u"2025 Q1 "_s);
    EXPECT_EQ(DateFormatter::withPattern(QString()).error(), DateFormatter::Error::InvalidPattern);
}

TEST(DateFormatters, SharedFormattersAreMadeOncePerLocale)
{
    const DateFormatter *swiss = &tarnwick::mediumDateFormatter();
    {
        ScopedLocale locale(u"en_US"_s);
        EXPECT_NE(&tarnwick::mediumDateFormatter(), swiss);
    }
    EXPECT_EQ(&tarnwick::mediumDateFormatter(), swiss);
    EXPECT_EQ(&tarnwick::isoDateFormatter(), &tarnwick::isoDateFormatter());
}

TEST(DateFormatters, ManyThreadsShareOneFormatter)
{
    std::vector<QString> texts(8);
    std::vector<std::thread> threads;
    for (auto &text : texts) {
        threads.emplace_back([&text] {
            for (int i = 0; i < 200; ++i)
                text = tarnwick::shortDateTimeFormatter().string(zurichMoment().addDays(i % 2));
        });
    }
    for (auto &thread : threads)
        thread.join();
    for (const auto &text : texts)
        EXPECT_EQ(text, u"06.03.25, 00:30"_s);
}
