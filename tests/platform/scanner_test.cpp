/*
 * Checks what Scanner reads from a text and where it stands afterwards. Each test builds a scanner
 * over a literal and makes a run of scans on it, so every call depends on the location the one
 * before it left. A scan first passes over the characters to be skipped, then reads its item and
 * stops right behind it. When it finds nothing, it answers none and goes back to where it began,
 * before the skipped characters.
 */
#include <platform/scanner.h>

#include <QStringList>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

using tarnwick::platform::Scanner;
using namespace Qt::StringLiterals;

TEST(Scanner, SkipsWhiteSpaceAndLineBreaksBeforeEachItem)
{
    // Besides the ASCII blanks and line breaks, the text holds a no-break space, a line separator
    // and an ideographic space, which are skipped like them.
    Scanner scanner(u" \t\r\n12\u00a0\u2028+ \u3000abc"_s);
    EXPECT_EQ(scanner.scanInteger(), 12);
    EXPECT_EQ(scanner.scanString(u"+"), u"+"_s);
    // No "x" follows, so the rest of the text is the answer.
    EXPECT_EQ(scanner.scanUpToString(u"x"), u"abc"_s);
    EXPECT_TRUE(scanner.isAtEnd());
}

TEST(Scanner, FailedScanLeavesLocationUnchanged)
{
    Scanner scanner(u"  abc"_s);
    EXPECT_FALSE(scanner.scanInteger());
    EXPECT_FALSE(scanner.scanString(u"x"));
    EXPECT_FALSE(scanner.scanCharacters(Scanner::CharacterSet::decimalDigits()));
    // The location is 0 and not 2: the two blanks passed over on the way to "abc" are given back
    // too.
    EXPECT_EQ(scanner.location(), 0);
}

TEST(Scanner, ScanUpToStringAnswersNoneWhenNothingIsRead)
{
    Scanner scanner(u"  >rest"_s);
    // After the blanks the ">" comes at once, so there is no text before it. That counts as a
    // failed scan, not as an empty string.
    EXPECT_FALSE(scanner.scanUpToString(u">"));
    EXPECT_EQ(scanner.location(), 0);
    EXPECT_TRUE(scanner.scanString(u">"));
    // Absent text: everything to the end is read, blanks at its end included.
    EXPECT_EQ(scanner.scanUpToString(u"+"), u"rest"_s);
    // Even absent text gives none once the scanner is at the end, so a loop on this call comes to
    // a stop.
    EXPECT_FALSE(scanner.scanUpToString(u"+"));

    Scanner fields(u"a b \t"_s);
    // Skipping happens before an item, not inside or after it, so the blank in front of the tab
    // stays in the answer. Location 4 is the tab itself; being a skipped character, it does not
    // keep isAtEnd from being true.
    EXPECT_EQ(fields.scanUpToString(u"\t"), u"a b "_s);
    EXPECT_EQ(fields.location(), 4);
    EXPECT_TRUE(fields.isAtEnd());
}

TEST(Scanner, ReadsIntegers)
{
    const struct {
        const char16_t *text;
        std::optional<int> value;
        // Where the scan must stop, counted from the start of the text with skipped blanks
        // included: " -17x" has one blank and three characters read, so 4. Numbers out of range
        // are clamped, yet their digits are read to the last: eleven nines end at 11.
        qsizetype location;
    } cases[] = {
        {u"42", 42, 2},
        {u" -17x", -17, 4},
        {u"+8", 8, 2},
        {u"3.5", 3, 1},
        {u"0012", 12, 4},
        {u"-", std::nullopt, 0},
        {u"- 1", std::nullopt, 0},
        {u"abc", std::nullopt, 0},
        {u"", std::nullopt, 0},
        {u"\u0663\u0664", 34, 2},
        {u"99999999999 ", std::numeric_limits<int>::max(), 11},
        {u"-99999999999", std::numeric_limits<int>::min(), 12},
        {u"2147483647", std::numeric_limits<int>::max(), 10},
        {u"-2147483648", std::numeric_limits<int>::min(), 11},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        Scanner scanner(text);
        EXPECT_EQ(scanner.scanInteger(), c.value);
        EXPECT_EQ(scanner.location(), c.location);
    }
}

TEST(Scanner, ReadsSixtyFourBitIntegers)
{
    // The third number is one below the smallest value and is clamped to it. The 12 behind it is
    // read properly because the clamped number was consumed whole.
    Scanner scanner(u"9223372036854775807 -9223372036854775808 -9223372036854775809 12"_s);
    EXPECT_EQ(scanner.scanInt64(), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(scanner.scanInt64(), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(scanner.scanInt64(), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(scanner.scanInt64(), 12);
}

TEST(Scanner, ReadsDecimals)
{
    using tarnwick::platform::Decimal;
    const struct {
        const char16_t *text;
        // Compared by value, so "12.50" equals 125 with exponent -1 although the text has one more
        // digit. A number of 39 digits is refused with the location kept, where the integer scans
        // would clamp.
        std::optional<Decimal> value;
        qsizetype location;
    } cases[] = {
        {u" 12.50abc", Decimal::fromParts(125, -1), 6},
        {u"\n-0.01", Decimal::fromParts(-1, -2), 6},
        {u"1234567.50>", Decimal::fromParts(123456750, -2), 10},
        {u"abc", std::nullopt, 0},
        {u" .", std::nullopt, 0},
        {u"123456789012345678901234567890123456789", std::nullopt, 0},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        Scanner scanner(text);
        EXPECT_EQ(scanner.scanDecimal(), c.value);
        EXPECT_EQ(scanner.location(), c.location);
    }
}

TEST(Scanner, IsAtEndWhenOnlySkippedCharactersAreLeft)
{
    Scanner scanner(u"7 \r\n\t"_s);
    EXPECT_FALSE(scanner.isAtEnd());
    EXPECT_EQ(scanner.scanInteger(), 7);
    EXPECT_TRUE(scanner.isAtEnd());
    // isAtEnd looks past the blanks without moving over them, so the location is still right
    // behind the 7.
    EXPECT_EQ(scanner.location(), 1);

    // With nothing to skip, the blank behind the 7 becomes content: it keeps the end away, stops
    // an integer and can be read as text.
    scanner.setCharactersToBeSkipped({});
    EXPECT_FALSE(scanner.isAtEnd());
    EXPECT_FALSE(scanner.scanInteger());
    EXPECT_EQ(scanner.scanString(u" "), u" "_s);

    EXPECT_TRUE(Scanner(QString()).isAtEnd());
}

TEST(Scanner, SkipsOnlyTheChosenCharacters)
{
    Scanner scanner(u" \n1"_s);
    scanner.setCharactersToBeSkipped(Scanner::CharacterSet::whiteSpace());
    // The blank is skipped but the line feed is not in this set, so it stands in the way of the
    // digit until it is read as an item.
    EXPECT_FALSE(scanner.scanInteger());
    EXPECT_EQ(scanner.scanString(u"\n"), u"\n"_s);
    EXPECT_EQ(scanner.scanInteger(), 1);
}

TEST(Scanner, ComparesTextsWithoutCaseUnlessAsked)
{
    Scanner scanner(u"Straße END"_s);
    EXPECT_EQ(scanner.caseSensitivity(), Qt::CaseInsensitive);
    // The answer is spelled as in the scanned text, not as in the text asked for.
    EXPECT_EQ(scanner.scanString(u"STRAße"), u"Straße"_s);
    // "END" already matches "end" here, so nothing stands before it.
    EXPECT_EQ(scanner.scanUpToString(u"end"), std::nullopt);

    scanner.setCaseSensitivity(Qt::CaseSensitive);
    EXPECT_FALSE(scanner.scanString(u"end"));
    EXPECT_EQ(scanner.scanString(u"END"), u"END"_s);
}

TEST(Scanner, ReadsRunsOfCharactersFromASet)
{
    const auto digits = Scanner::CharacterSet::decimalDigits();
    Scanner scanner(u"01-0001234-8abc"_s);
    // Reading stops in front of the "-", which is why digits fail next until the "-" has been read
    // by itself.
    EXPECT_EQ(scanner.scanUpToCharacters(Scanner::CharacterSet::fromCharacters(u"-")), u"01"_s);
    EXPECT_FALSE(scanner.scanCharacters(digits));
    EXPECT_TRUE(scanner.scanString(u"-"));
    EXPECT_EQ(scanner.scanCharacters(digits), u"0001234"_s);
    EXPECT_EQ(scanner.scanUpToCharacters(digits), u"-"_s);
    EXPECT_EQ(scanner.scanCharacters(digits), u"8"_s);
    EXPECT_FALSE(scanner.scanUpToCharacters(Scanner::CharacterSet::fromCharacters(u"a")));
    EXPECT_EQ(scanner.scanCharacters(Scanner::CharacterSet::fromCharacters(u"cab")), u"abc"_s);
}

TEST(Scanner, TreatsCharactersOutsideTheBasicPlaneAsOne)
{
    Scanner scanner(u"\U0001F600\U0001F600x"_s);
    const auto emoji = Scanner::CharacterSet::fromCharacters(u"\U0001F600");
    // Each of these characters takes two UTF-16 units. The set must match the pair as a whole, and
    // two of them move the location by 4.
    EXPECT_EQ(scanner.scanCharacters(emoji), u"\U0001F600\U0001F600"_s);
    EXPECT_EQ(scanner.location(), 4);
}

TEST(Scanner, ReadsTabSeparatedRecordsEndedByCarriageReturns)
{
    Scanner scanner(u"Schweiz\tCH\t Franken \tCHF\r\nÖsterreich\tAT\tEuro\tEUR\r\n"_s);
    QStringList fields;
    while (!scanner.isAtEnd()) {
        for (const auto separator : {u"\t", u"\t", u"\t", u"\r"}) {
            // A failed scan becomes an empty field, so it shows in the comparison below. Blanks
            // before a field are skipped and those after it kept, which turns " Franken " into
            // "Franken ". The line feed after each record is skipped ahead of the next one.
            fields.append(scanner.scanUpToString(separator).value_or(QString()));
            scanner.scanString(separator);
        }
    }
    EXPECT_EQ(fields, (QStringList{u"Schweiz"_s, u"CH"_s, u"Franken "_s, u"CHF"_s, u"Österreich"_s,
                                   u"AT"_s, u"Euro"_s, u"EUR"_s}));
}

TEST(Scanner, ClampsLocationToTheText)
{
    Scanner scanner(u"abc"_s);
    // Past the end means the length, 3, and below zero means 0, so later scans start inside the
    // text.
    scanner.setLocation(10);
    EXPECT_EQ(scanner.location(), 3);
    scanner.setLocation(-1);
    EXPECT_EQ(scanner.location(), 0);
    scanner.setLocation(1);
    EXPECT_EQ(scanner.scanUpToString(u"z"), u"bc"_s);
}
