/*
 * Pins down how CSVLineParser splits one line of text into fields, comparing whole field lists so
 * that count, order and content must match. A table covers delimiters, blanks and quotes, and a
 * second test covers combining marks. An empty line gives one empty field, not an empty list.
 */
#include <import/csv/csvlineparser.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

// Rows fill these members by position, so their order must match the table.
struct ParserCase {
    QChar delimiter;
    QString line;
    QStringList fields;
};

TEST(CSVLineParser, SplitsTheCasesOfTheLineSyntax)
{
    // A quote closes a field only if the delimiter or the line end follows, blanks aside:
    // "a,"b,c",d gives a,"b,c and d. Doubled quotes inside stay doubled. Without a closing quote,
    // the rest of the line, delimiters included, is one field that keeps its opening quote.
    const QList<ParserCase> cases = {
        {u',', u""_s, {u""_s}},
        {u',', u","_s, {u""_s, u""_s}},
        {u',', u"a,,b"_s, {u"a"_s, u""_s, u"b"_s}},
        {u',', u",a"_s, {u""_s, u"a"_s}},
        {u',', u"a,"_s, {u"a"_s, u""_s}},
        {u',', u"\"Müller, Hans\",12.50"_s, {u"Müller, Hans"_s, u"12.50"_s}},
        {u',', u"\"\",x"_s, {u""_s, u"x"_s}},
        {u',', u"\" \",x"_s, {u" "_s, u"x"_s}},
        {u',', u"\"a\"\"b\""_s, {u"a\"\"b"_s}},
        {u',', u"\"\"\"\""_s, {u"\"\""_s}},
        {u',', u"\",x"_s, {u"\",x"_s}},
        {u',', u"\"abc,d"_s, {u"\"abc,d"_s}},
        {u',', u"\"a\" ,b"_s, {u"a"_s, u"b"_s}},
        {u',', u"\"x\"\",y\""_s, {u"x\""_s, u"y\""_s}},
        {u',', u"\"a\"b\",d"_s, {u"a\"b"_s, u"d"_s}},
        {u',', u"\"a,\"b,c\",d"_s, {u"a,\"b,c"_s, u"d"_s}},
        {u';', u" \"x\"  ; \"y\" ;"_s, {u"x"_s, u"y"_s, u""_s}},
        {u',', u"x \"y z"_s, {u"x \"y z"_s}},
        {u',', u"\t\"a,b\""_s, {u"\"a"_s, u"b\""_s}},
        {u',', u"\"a\"\t,b"_s, {u"\"a\"\t,b"_s}},
        {u',', u"  a  ,   "_s, {u"a"_s, u""_s}},
        {u';', u"a,b;d"_s, {u"a,b"_s, u"d"_s}},
        {u';', u"\"x;y\";z"_s, {u"x;y"_s, u"z"_s}},
        {u'\t', u"  a\t b"_s, {u"a"_s, u"b"_s}},
        {u'\t', u"\"a\tb\"\td"_s, {u"a\tb"_s, u"d"_s}},
        // A no-break space is a blank; CR is not, and stays with the quotes it follows.
        {u',', u"\u00A0a\u00A0,\"abc\"\r"_s, {u"a"_s, u"\"abc\"\r"_s}},
    };
    for (const ParserCase &item : cases) {
        const CSVLineParser parser(item.delimiter);
        // The streamed line identifies the failing row, and EXPECT lets later rows still run.
        EXPECT_EQ(parser.fields(item.line), item.fields) << item.line.toStdString();
    }
}

TEST(CSVLineParser, TakesCharactersWithTheirCombiningMarks)
{
    const CSVLineParser parser(u',');
    // The accent stays with its letter before a delimiter...
    EXPECT_EQ(parser.fields(u"Rene\u0301,x"_s), (QStringList{u"Rene\u0301"_s, u"x"_s}));
    // ...and a delimiter or quote carrying a mark is another character.
    EXPECT_EQ(parser.fields(u"a,\u0301b"_s), (QStringList{u"a,\u0301b"_s}));
    // The marked quote cannot close the field, so the comma does not split either.
    EXPECT_EQ(parser.fields(u"\"a\"\u0301,b"_s), (QStringList{u"\"a\"\u0301,b"_s}));
}

} // namespace
} // namespace tarnwick
