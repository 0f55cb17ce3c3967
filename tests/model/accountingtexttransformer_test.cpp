#include <model/accountingtexttransformer.h>

#include <QLocale>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tarnwick;

TEST(AccountingTextTransformer, ExpandsMonthsQuartersAndYears)
{
    QLocale::setDefault(QLocale(u"en_US"_s));
    const QDateTime date(QDate(2024, 1, 15), QTime(10, 0));
    EXPECT_EQ(AccountingTextTransformer::expandWildcards(u"Invoice ${MONTH}"_s, date),
              u"Invoice 01/2024"_s);
    EXPECT_EQ(AccountingTextTransformer::expandWildcards(
                  u"${PREV_MONTH} ${PREV_QUARTER} ${QUARTER} ${NEXT_YEAR} ${PREV_YEAR}"_s, date),
              u"12/2023 Q4/2023 Q1/2024 2025 2023"_s);
    const QDateTime endOfJanuary(QDate(2024, 1, 31), QTime(10, 0));
    EXPECT_EQ(AccountingTextTransformer::expandWildcards(u"${NEXT_MONTH}"_s, endOfJanuary),
              u"02/2024"_s);
    EXPECT_EQ(AccountingTextTransformer::expandWildcards(u"Rent ${DAY}"_s, date), u"Rent ${DAY}"_s);
    EXPECT_EQ(AccountingTextTransformer::expandWildcards(QString(), date), QString());
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Switzerland));
}
