#include <support/qstringprinter.h>

#include <yorvel/arrangedobjects.h>
#include <yorvel/textadditions.h>

#include <QStringListModel>

#include <gtest/gtest.h>

using namespace yorvel;
using namespace Qt::StringLiterals;

TEST(TextAdditions, TestsOfTexts)
{
    const struct {
        std::optional<QString> text;
        bool notEmpty;
        bool empty;
        bool onlyDigits;
    } cases[] = {
        {std::nullopt, false, false, false},    {u""_s, false, true, true},
        {u" \t\u00a0"_s, false, true, false},   {u"\n"_s, true, false, false},
        {u" x "_s, true, false, false},         {u"0123"_s, true, false, true},
        {u"\u0661\u0662"_s, true, false, true}, {u"12a"_s, true, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.value_or(u"(none)"_s).toStdString());
        EXPECT_EQ(isNotEmpty(c.text), c.notEmpty);
        EXPECT_EQ(isEmpty(c.text), c.empty);
        EXPECT_EQ(containsOnlyDigits(c.text), c.onlyDigits);
        if (c.text) {
            EXPECT_EQ(isNotEmpty(*c.text), c.notEmpty);
            EXPECT_EQ(isEmpty(*c.text), c.empty);
            EXPECT_EQ(containsOnlyDigits(*c.text), c.onlyDigits);
        }
    }
}

TEST(TextAdditions, TrimsAndCutsTexts)
{
    EXPECT_EQ(stringByTrimmingWhitespace(u" a "_s), u"a"_s);
    EXPECT_EQ(stringByTrimmingWhitespace(u" \t "_s), u""_s);
    EXPECT_EQ(stringByTrimmingWhitespace(u"\na\t"_s), u"\na"_s);
    EXPECT_EQ(stringByTrimmingWhitespace(std::nullopt), std::nullopt);

    const QString forty(40, u'x');
    EXPECT_EQ(leftAlignedStringOfLength(std::optional<QString>(forty), 35), QString(35, u'x'));
    EXPECT_EQ(leftAlignedStringOfLength(std::optional<QString>(u"abc"_s), 35),
              u"abc"_s + QString(32, u' '));
    EXPECT_EQ(leftAlignedStringOfLength(std::nullopt, 35), std::nullopt);
}

TEST(TextAdditions, ReplacesControlCharacters)
{
    // A tab, a zero-width joiner (format), a line break and a format character outside the
    // basic plane each become one blank.
    EXPECT_EQ(stringWithoutControlCharacters(u"a\tb\u200dc\nd\U000E0001e"_s), u"a b c d e"_s);
    EXPECT_EQ(stringWithoutControlCharacters(u"Zürich ✓"_s), u"Zürich ✓"_s);
    EXPECT_EQ(stringWithoutControlCharacters(std::nullopt), std::nullopt);
    EXPECT_EQ(cleanStringValue(u"x\ry"_s), u"x y"_s);

    QString text = u"a\u0001b\u0002"_s;
    EXPECT_EQ(replaceControlCharactersWithString(text, u"<>"_s), 2);
    EXPECT_EQ(text, u"a<>b<>"_s);

    // A replacement that is itself a control character is not replaced again.
    QString looping = u"\u0001\u0001"_s;
    EXPECT_EQ(replaceControlCharactersWithString(looping, u"x\u0001"_s), 2);
    EXPECT_EQ(looping, u"x\u0001x\u0001"_s);
}

TEST(TextAdditions, PadsNumbersWithZeros)
{
    EXPECT_EQ(stringValueZeroPaddedToLength(42, 5), u"00042"_s);
    EXPECT_EQ(stringValueZeroPaddedToLength(42, 1), u"42"_s);
    EXPECT_EQ(stringValueZeroPaddedToLength(*tarnwick::platform::Decimal::fromString(u"12.5"), 6),
              u"0012.5"_s);
}

TEST(ArrangedObjects, ReadsTheRowsOfAList)
{
    QStringListModel model({u"a"_s, u"b"_s, u"c"_s});
    EXPECT_EQ(getCount(model), 3);
    EXPECT_EQ(objectAt(model, 1).toString(), u"b"_s);
    const auto join = [](const QVariant &sum, const QVariant &row) {
        return QVariant(sum.toString() + row.toString());
    };
    EXPECT_EQ(reduceArrangedObjects(model, u">"_s, join).toString(), u">abc"_s);
    QStringListModel empty;
    EXPECT_EQ(reduceArrangedObjects(empty, 7, join).toInt(), 7);
}
