#include <support/qstringprinter.h>

#include <yorvel/bkstringlist.h>

#include <gtest/gtest.h>

using namespace yorvel;
using namespace Qt::StringLiterals;

TEST(BKStringList, SplitsAndWrapsAsStoredMessagesExpect)
{
    const struct {
        const char16_t *text;
        std::uint32_t maxLines;
        std::uint32_t maxWidth;
        QStringList lines;
        bool valid;
    } cases[] = {
        {u"a\nb\nc", 0, 0, {u"a"_s, u"b\nc"_s}, true},
        {u"a\nb\nc", 2, 0, {u"a"_s, u"b"_s, u"c"_s}, false},
        {u"a\nb\nc\nd\ne", 1, 0, {u"a"_s, u"b"_s, u"c\nd\ne"_s}, false},
        {u"alpha bravo charl", 0, 10, {u"alpha"_s, u"bravo"_s, u"charl"_s}, true},
        {u"abcdefgh", 0, 5, {u"abcd"_s, u"efgh"_s}, true},
        {u"abc defghijk\nxy", 3, 5, {u"abc"_s, u"defg"_s, u"hijk"_s, u"xy"_s}, false},
        {u"abc", 0, 1, {u"a"_s, u"b"_s, u"c"_s}, true},
        {u"", 0, 0, {u""_s}, true},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        const BKStringList list(text, c.maxLines, c.maxWidth);
        EXPECT_EQ(list.list(), c.lines);
        EXPECT_EQ(list.isValid(), c.valid);
        if (c.maxWidth == 0) {
            EXPECT_EQ(list.string(), text);
        }
    }
}

TEST(BKStringList, NoTextLeavesNoLines)
{
    BKStringList list(u"a\nb"_s);
    list.setString(std::nullopt);
    EXPECT_EQ(list.lineCount(), 0);
    EXPECT_EQ(list.string(), u""_s);
}

TEST(BKStringList, AskingPastTheLastLineGivesTheFixedText)
{
    const BKStringList list(u"a\nb\nc"_s, 2, 0);
    EXPECT_EQ(list.stringAtLine(2).value(), u"c"_s);
    const auto missing = list.stringAtLine(3);
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().text(), u"There is no line 3."_s);
    EXPECT_FALSE(list.stringAtLine(-1).has_value());
}

TEST(BKStringList, EqualMeansSameLimitsAndSameText)
{
    const BKStringList list(u"a\nb"_s, 2, 0);
    EXPECT_TRUE(list.isEqualToStringList(BKStringList(u"a\nb"_s, 2, 0)));
    EXPECT_FALSE(list.isEqualToStringList(BKStringList(u"a\nb"_s, 3, 0)));
    EXPECT_FALSE(list.isEqualToStringList(BKStringList(u"a\nc"_s, 2, 0)));
}
