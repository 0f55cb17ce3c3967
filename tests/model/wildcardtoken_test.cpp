#include <model/wildcardtoken.h>
#include <platform/clock.h>

#include <QLocale>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick::test {
namespace {

QDateTime at(int year, int month, int day, int hour = 12)
{
    return QDateTime(QDate(year, month, day), QTime(hour, 0));
}

// Sets the default locale for one scope and puts the previous one back.
class DefaultLocale {
public:
    explicit DefaultLocale(const QLocale &locale) { QLocale::setDefault(locale); }
    ~DefaultLocale() { QLocale::setDefault(m_previous); }

private:
    QLocale m_previous;
};

TEST(DateWildcardReplacement, MovesEachWildcardByItsOwnStepAndClampsToTheMonthsEnd)
{
    const struct {
        QDateTime now;
        QString text;
        QString result;
    } cases[] = {
        {at(2025, 3, 31), u"${PREV_MONTH}"_s, u"02"_s},
        {at(2025, 1, 31), u"${NEXT_MONTH}"_s, u"02"_s},
        {at(2024, 1, 31), u"${NEXT_MONTH}-${NEXT_DAY}"_s, u"02-01"_s},
        {at(2025, 1, 1), u"${PREV_DAY} ${PREV_YEAR}"_s, u"31 2024"_s},
        {at(2025, 1, 20), u"${YEAR}-${PREV_QUARTER}"_s, u"2025-04"_s},
        {at(2025, 11, 30), u"${NEXT_QUARTER}/${YEAR}"_s, u"01/2025"_s},
        {at(2024, 2, 29), u"${PREV_YEAR}-${MONTH}-${DAY}"_s, u"2023-02-29"_s},
        {at(2025, 6, 5), u"${day}${DAY }${ DAY}"_s, u"${day}${DAY }${ DAY}"_s},
        {at(2025, 6, 5), u"A${DAY}${DAY}B"_s, u"A0505B"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " on " + c.now.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(replaceDateWildcards(c.text, c.now), c.result);
    }
}

// A file name carries the day of the user's wall clock, not that of another zone.
TEST(DateWildcardReplacement, TakesTheMomentInLocalTime)
{
    const QDateTime utc(QDate(2025, 3, 31), QTime(23, 30), QTimeZone::utc());
    EXPECT_EQ(replaceDateWildcards(u"${YEAR}${MONTH}${DAY}-${QUARTER}"_s, utc), u"20250401-02"_s);
}

TEST(DateWildcardReplacement, WritesGregorianDatesInASCIIDigitsWhateverTheLocale)
{
    for (const QLocale &locale :
         {QLocale(QLocale::Thai, QLocale::Thailand), QLocale(QLocale::Arabic, QLocale::Egypt),
          QLocale(QLocale::Persian, QLocale::Iran)}) {
        SCOPED_TRACE(locale.name().toStdString());
        DefaultLocale scope(locale);
        EXPECT_EQ(replaceDateWildcards(u"${YEAR}-${MONTH}-${DAY} Q${QUARTER}"_s, at(2025, 8, 9)),
                  u"2025-08-09 Q03"_s);
    }
}

TEST(DateWildcardReplacement, ReadsTodayFromTheClock)
{
    platform::Clock::pinNow(at(2025, 12, 31, 23));
    const QString replaced = replaceDateWildcards(u"${NEXT_DAY}.${NEXT_MONTH}.${NEXT_YEAR}"_s);
    platform::Clock::pinNow(std::nullopt);
    EXPECT_EQ(replaced, u"01.01.2026"_s);
}

TEST(DateWildcardTokens, TitlesAreTheLocalizedTexts)
{
    DefaultLocale german(QLocale(QLocale::German, QLocale::Switzerland));
    EXPECT_EQ(WildcardToken::day().title, u"Tag"_s);
    for (const WildcardToken &token : WildcardToken::all()) {
        SCOPED_TRACE(token.stringValue.toStdString());
        EXPECT_FALSE(token.title.isEmpty());
        EXPECT_FALSE(token.title.startsWith(u"wildcard_tokens."_s));
    }
}

TEST(DateWildcards, ReplaceEachPartOfItsOwnMovedDate)
{
    const struct {
        QDateTime now;
        QString text;
        QString result;
    } cases[] = {
        {at(2025, 3, 3), u"Salaries ${YEAR}-${MONTH}-${DAY}.xml"_s, u"Salaries 2025-03-03.xml"_s},
        {at(2025, 3, 31), u"${PREV_MONTH}"_s, u"02"_s},
        {at(2025, 1, 1), u"${PREV_DAY}.${PREV_YEAR}"_s, u"31.2024"_s},
        {at(2025, 1, 15), u"${YEAR}-${PREV_QUARTER}"_s, u"2025-04"_s},
        {at(2025, 12, 31), u"${NEXT_DAY}${NEXT_MONTH}${NEXT_QUARTER}${NEXT_YEAR}"_s,
         u"0101012026"_s},
        {at(2025, 8, 9), u"${QUARTER}"_s, u"03"_s},
        {at(2025, 8, 9), u"${DAY}${DAY}"_s, u"0909"_s},
        {at(2025, 8, 9), u"x${DAY}y"_s, u"x09y"_s},
        {at(2025, 8, 9), u"${day} ${ DAY}"_s, u"${day} ${ DAY}"_s},
        {at(2025, 8, 9), u"Order"_s, u"Order"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(replaceDateWildcards(c.text, c.now), c.result);
    }
}

TEST(WildcardToken, EqualByWildcardText)
{
    EXPECT_EQ(WildcardToken::year().stringValue, u"${YEAR}"_s);
    EXPECT_EQ(WildcardToken::year(), (WildcardToken{u"other"_s, u"${YEAR}"_s}));
    EXPECT_FALSE(WildcardToken::day() == WildcardToken::prevDay());
    EXPECT_EQ(WildcardToken::all().size(), 12);
}

} // namespace
} // namespace tarnwick::test
