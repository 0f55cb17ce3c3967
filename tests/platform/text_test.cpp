/*
 * Runs tables of UTF-16 strings through grapheme counting and two kinds of trimming, and compares
 * a Unicode-aware regular expression with a plain one. Each table row is traced by its text, so a
 * failure names the input that caused it.
 */
#include <platform/text.h>

#include <gtest/gtest.h>

using namespace tarnwick::platform;
using namespace Qt::StringLiterals;

TEST(Text, CountsUserPerceivedCharacters)
{
    const struct {
        const char16_t *text;
        qsizetype count;
    } cases[] = {
        {u"", 0},
        {u"abc", 3},
        {u"e\u0301", 1},
        {u"\U0001F1E8\U0001F1ED", 1},
        {u"\U0001F1E8\U0001F1ED\U0001F1E9\U0001F1EA", 2},
        {u"\U0001F469\u200D\U0001F469\u200D\U0001F467", 1},
        {u"\r\n", 1},
        {u"Zu\u0308rich", 6},
    };
    for (const auto &c : cases) {
        // fromUtf16() gets no length, so it reads up to the literal's terminating null. Counts are
        // per cluster: two regional indicators make one flag, so four of them give 2.
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(graphemeCount(text), c.count);
    }
}

TEST(Text, TrimsWhiteSpaceAndKeepsLineBreaks)
{
    const struct {
        const char16_t *text;
        const char16_t *withoutWhiteSpace;
        const char16_t *withoutLineBreaks;
    } cases[] = {
        {u"", u"", u""},
        {u" \t\u00a0\u3000 a b \u2009", u"a b", u"a b"},
        {u"\n a\t\r\n", u"\n a\t\r\n", u"a"},
        {u"\u2028\u0085x\u000b\u000c", u"\u2028\u0085x\u000b\u000c", u"x"},
        {u" \t ", u"", u""},
        // Zero-width space is not a space separator.
        {u"\u200b x \u200b", u"\u200b x \u200b", u"\u200b x \u200b"},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(trimWhiteSpace(text), QString::fromUtf16(c.withoutWhiteSpace));
        EXPECT_EQ(trimWhiteSpaceAndLineBreaks(text), QString::fromUtf16(c.withoutLineBreaks));
    }
}

TEST(Text, RegularExpressionClassesFollowUnicode)
{
    // U+0663 is a decimal digit outside ASCII, which \d matches only with Unicode properties on.
    EXPECT_TRUE(unicodeRegularExpression(u"^\\d$"_s).match(u"\u0663"_s).hasMatch());
    EXPECT_FALSE(QRegularExpression(u"^\\d$"_s).match(u"\u0663"_s).hasMatch());
    EXPECT_TRUE(
        unicodeRegularExpression(u"^\\w+\\s\\w+$"_s).match(u"Zürich\u00a0Genève"_s).hasMatch());

    // The pattern holds the small ß and the subject the capital ẞ, so only Unicode case folding
    // joins them.
    const auto caseless =
        unicodeRegularExpression(u"^straße$"_s, QRegularExpression::CaseInsensitiveOption);
    EXPECT_TRUE(caseless.isValid());
    EXPECT_TRUE(caseless.match(u"STRAẞE"_s).hasMatch());
}
