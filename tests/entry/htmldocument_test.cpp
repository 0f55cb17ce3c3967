#include <entry/htmldocument.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

using Error = HTMLDocument::Error;

QString repeated(const QString &piece, qsizetype count)
{
    return piece.repeated(count);
}

/// The usual limits but for the time, which is out of reach: what a parse gives then does not
/// hang on how busy the machine is.
HTMLDocument::Limits untimed()
{
    HTMLDocument::Limits limits;
    limits.time = std::chrono::hours(24);
    return limits;
}

TEST(HTMLDocument, RefusesPagesWhoseMarkupIsPastTheLimits)
{
    const struct {
        const char *name;
        QString html;
        Error error;
    } cases[] = {
        {"100k nested div", repeated(u"<div>"_s, 100'000), Error::tooDeep},
        {"nested b i u", repeated(u"<b><i><u>"_s, 100'000), Error::tooDeep},
        {"300k b", repeated(u"<b>"_s, 300'000), Error::tooDeep},
        {"table of comments", u"<table>"_s + repeated(u"<!--c-->"_s, 250'000) + u"</table>"_s,
         Error::tooManyElements},
        {"closed elements", u"<body>"_s + repeated(u"<span>x</span>"_s, 150'000),
         Error::tooManyElements},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = HTMLDocument::parse(c.html);
        ASSERT_FALSE(parsed);
        EXPECT_EQ(parsed.error(), c.error);
    }
}

// The parser repairs misnested formatting by copying every open formatting element into each
// new paragraph: a page that counts few tags grows a tree a thousand times its size.
TEST(HTMLDocument, StopsATreeThatGrowsPastItsTextAtTheParserLimits)
{
    QString bomb = u"<div>"_s;
    for (int index = 0; index < 300; ++index)
        bomb += u"<b id=\"%1\">"_s.arg(index);
    bomb += u"</div>"_s + repeated(u"<p>x</p>"_s, 40'000);

    // The size limits stop it, the time limit tried on its own below.
    const auto parsed = HTMLDocument::parse(bomb, untimed());
    ASSERT_FALSE(parsed);
    EXPECT_TRUE(parsed.error() == Error::tooMuchMemory || parsed.error() == Error::tooDeep ||
                parsed.error() == Error::tooManyElements)
        << int(parsed.error());

    HTMLDocument::Limits small = untimed();
    small.memory = 1024 * 1024;
    const auto limited = HTMLDocument::parse(bomb, small);
    ASSERT_FALSE(limited);
    EXPECT_EQ(limited.error(), Error::tooMuchMemory);

    // A time limit that has passed before the parser starts stops it at its first check.
    HTMLDocument::Limits noTime;
    noTime.time = std::chrono::milliseconds(0);
    const auto late = HTMLDocument::parse(repeated(u"<p>x</p>"_s, 1'000), noTime);
    ASSERT_FALSE(late);
    EXPECT_EQ(late.error(), Error::tooSlow);
}

TEST(HTMLDocument, ReadsSloppyButOrdinaryPages)
{
    // Thousands of list items, options and cells without end tags nest nothing.
    const QString page = u"<ul>"_s + repeated(u"<li>item"_s, 5'000) + u"</ul><select id=s>"_s +
                         repeated(u"<option>o"_s, 5'000) +
                         u"<option selected value=last>l</select><table><tr>"_s +
                         repeated(u"<td>c<tr>"_s, 5'000) +
                         u"</table><script>if (a<b) x = '<div>'</script>"
                         u"<p id=p>text<b>bold</p>"_s;
    const auto parsed = HTMLDocument::parse(page, untimed());
    ASSERT_TRUE(parsed) << int(parsed.error());
    EXPECT_EQ(parsed->elementById(u"s"_s)->value, u"last"_s);
    EXPECT_EQ(parsed->elementById(u"p"_s)->innerText, u"textbold"_s);

    // Cells apart by tabs, in a row as long as the limits allow.
    const auto row = HTMLDocument::parse(u"<table><tr id=r><td id=first>a"_s +
                                             repeated(u"<td>b"_s, 90'000) + u"</table>"_s,
                                         untimed());
    ASSERT_TRUE(row) << int(row.error());
    EXPECT_EQ(row->elementById(u"r"_s)->innerText, u"a"_s + repeated(u"\tb"_s, 90'000));
    EXPECT_EQ(row->elementById(u"first"_s)->innerText, u"a"_s);
}

} // namespace
} // namespace tarnwick
