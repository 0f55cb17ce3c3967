#include <paymentfiles/wildcardtoken.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

QDateTime at(int year, int month, int day)
{
    return QDateTime(QDate(year, month, day), QTime(12, 0));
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
} // namespace tarnwick
