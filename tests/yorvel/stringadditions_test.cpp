#include <yorvel/stringadditions.h>

#include <support/qstringprinter.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(StringAdditions, CountLineBreaksAsContent)
{
    EXPECT_TRUE(yorvel::isNotEmpty(u"\n"));
    EXPECT_TRUE(yorvel::isNotEmpty(u"\r"));
    EXPECT_FALSE(yorvel::isNotEmpty(u" \t\u00a0\u3000"));
    EXPECT_TRUE(yorvel::isEmpty(u""));
    EXPECT_TRUE(yorvel::isEmpty(u" \t"));
    EXPECT_FALSE(yorvel::isEmpty(u" x "));
}

TEST(StringAdditions, DigitsOfAnyScriptAndFixedWidths)
{
    EXPECT_TRUE(yorvel::containsOnlyDigits(u""));
    EXPECT_TRUE(yorvel::containsOnlyDigits(u"0123\u0661\u0662"));
    EXPECT_FALSE(yorvel::containsOnlyDigits(u"12a"));
    EXPECT_FALSE(yorvel::containsOnlyDigits(u"1 2"));

    EXPECT_EQ(yorvel::leftAlignedStringOfLength(QString(40, u'x'), 35), QString(35, u'x'));
    EXPECT_EQ(yorvel::leftAlignedStringOfLength(u"abc"_s, 35), u"abc"_s + QString(32, u' '));
    EXPECT_EQ(yorvel::leftAlignedStringOfLength(u"abc"_s, 0), u""_s);
}
