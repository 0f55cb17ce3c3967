/*
 * Checks how typed text becomes an amount and how an amount becomes text again. AmountReader is
 * tested first on its own: it gives back a decimal or an error with a code, the typed text and,
 * for an ambiguous text, both possible amounts. AmountFormatter is then tested in both directions,
 * showing a value in the style of a locale and reading text back. The tables pair typed text with
 * the expected outcome, so a new rule of reading is best added as a row.
 */
#include <resources/localizedstrings.h>
#include <rules/amountformatter.h>
#include <rules/amountreader.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

using platform::Decimal;
using Code = AmountReader::Error::Code;

// Turns a literal in plain notation, with a point and no grouping, into the expected value. It
// goes through Decimal directly, so the expectation does not depend on the reader under test.
Decimal amount(const char16_t *text)
{
    return Decimal::fromString(QStringView(text)).value();
}

TEST(AmountReader, ReadsTheDecimalMarkAndTheGroupingsPeopleWrite)
{
    // A mark that occurs twice can only group, so "1,234,567" is 1234567. With two different marks
    // the last one is the decimal mark: "1.250,50" and "1,250.50" are both 1250.50.
    const struct {
        QString text;
        const char16_t *amount;
    } cases[] = {
        {u"1250,5"_s, u"1250.5"},
        {u"1250.5"_s, u"1250.5"},
        {u"0,05"_s, u"0.05"},
        {u",5"_s, u"0.5"},
        {u"12."_s, u"12"},
        {u"1250"_s, u"1250"},
        {u"1 250,50"_s, u"1250.50"},
        {u"1'250.50"_s, u"1250.50"},
        {u"1\u2019250.50"_s, u"1250.50"},
        {u"1\u2009234\u2009567,05"_s, u"1234567.05"},
        {u"1\u202F250,50"_s, u"1250.50"},
        {u"1\u00A0250"_s, u"1250"},
        {u"1.250,50"_s, u"1250.50"},
        {u"1,250.50"_s, u"1250.50"},
        {u"1,234,567"_s, u"1234567"},
        {u"1.234.567,8"_s, u"1234567.8"},
        {u"1'250"_s, u"1250"},
        // Three decimals where no grouping could stand: after a leading zero, after four
        // digits, or behind a mark that the other one already shows to be the decimal mark.
        {u"0,125"_s, u"0.125"},
        {u"1234,567"_s, u"1234.567"},
        {u"1,234.567"_s, u"1234.567"},
        {u"10.0050"_s, u"10.0050"},
        {u"  -12.50 "_s, u"-12.50"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const auto read = AmountReader::read(c.text);
        // The test stops here at a refused text, because the next line dereferences the result.
        // The error code is evaluated only when the assertion fails, which is when an error
        // exists.
        ASSERT_TRUE(read.has_value()) << int(read.error().code);
        EXPECT_EQ(*read, amount(c.amount));
    }
}

TEST(AmountReader, RefusesWhatIsNoAmountAndNamesBothReadingsOfWhatReadsTwoWays)
{
    // Groups after the first need exactly three digits, so "12,34,5" and "1'23.50" are misplaced.
    // "12,345" is well formed both ways, as 12345 and as 12.345, and is refused instead of
    // guessed. In "1'234.567" the apostrophe does not settle what the point means.
    const struct {
        QString text;
        Code code;
    } cases[] = {
        {u""_s, Code::empty},
        {u"  "_s, Code::empty},
        {u"12abc"_s, Code::invalidCharacter},
        {u"CHF 12"_s, Code::invalidCharacter},
        {u"1+2"_s, Code::invalidCharacter},
        {u"."_s, Code::noDigits},
        {u"-"_s, Code::noDigits},
        {u"'"_s, Code::noDigits},
        {u"1.234,5.6"_s, Code::misplacedSeparator},
        {u"12,34,5"_s, Code::misplacedSeparator},
        {u"1'23.50"_s, Code::misplacedSeparator},
        {u"1,23.50"_s, Code::misplacedSeparator},
        {u"1'2 34"_s, Code::misplacedSeparator},
        {u"1250'"_s, Code::misplacedSeparator},
        {u"1,5 0"_s, Code::misplacedSeparator},
        {u"12,345"_s, Code::twoReadings},
        {u"1.250"_s, Code::twoReadings},
        {u"1'234.567"_s, Code::twoReadings},
        {u"123456789012345678901234567890123456789012"_s, Code::tooLarge},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const auto read = AmountReader::read(c.text);
        ASSERT_FALSE(read.has_value());
        EXPECT_EQ(read.error().code, c.code);
        // The error carries the text as typed, with its blanks, so that a message can quote it.
        EXPECT_EQ(read.error().text, c.text);
    }
    EXPECT_EQ(AmountReader::read(u"12abc"_s).error().character, u"a"_s);
    // This character takes two UTF-16 units, so the error must hold the whole pair and not its
    // first half.
    EXPECT_EQ(AmountReader::read(u"5\U0001F600"_s).error().character, u"\U0001F600"_s);

    const auto twice = AmountReader::read(u"12,345"_s).error();
    EXPECT_EQ(twice.grouped, Decimal(12345));
    EXPECT_EQ(twice.decimal, amount(u"12.345"));
    // The sign belongs to both readings: "-1.250" is either -1250 or -1.25. The second comparison
    // also shows that a trailing zero does not make a different amount.
    const auto negative = AmountReader::read(u"-1.250"_s).error();
    EXPECT_EQ(negative.grouped, Decimal(-1250));
    EXPECT_EQ(negative.decimal, amount(u"-1.25"));
}

TEST(AmountFormatter, ShowsCentsAndEveryFurtherDecimalAndReadsItsOwnTextBack)
{
    // Cents are padded, so 1234 becomes "1,234.00", while further decimals stay, as in
    // 1234567.125. A row reads back when its text has one meaning: "0.001" does, because no group
    // starts with a lone zero.
    const struct {
        const char *locale;
        const char16_t *amount;
        QString shown;
        bool readsBack;
    } cases[] = {
        {"de_CH", u"1234.5", u"1\u2019234.50"_s, true},
        {"fr_CH", u"1234.5", u"1\u202F234,50"_s, true},
        {"it_CH", u"1234.5", u"1\u2019234.50"_s, true},
        {"en_US", u"1234.5", u"1,234.50"_s, true},
        {"en_US", u"1234", u"1,234.00"_s, true},
        {"de_CH", u"0.001", u"0.001"_s, true},
        {"en_US", u"1234567.125", u"1,234,567.125"_s, true},
        // Shown exactly, never rounded to cents; typed back so, it reads two ways.
        {"de_CH", u"10.005", u"10.005"_s, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.locale);
        const AmountFormatter formatter(c.locale);
        const QVariant value = QVariant::fromValue(amount(c.amount));
        EXPECT_EQ(formatter.stringForObjectValue(value), c.shown);
        // The formatter also takes the amount as plain text and must show it like the decimal.
        EXPECT_EQ(formatter.stringForObjectValue(QString::fromUtf16(c.amount)), c.shown);
        EXPECT_EQ(formatter.objectValue(c.shown).has_value(), c.readsBack);
        if (c.readsBack) {
            EXPECT_EQ(formatter.objectValue(c.shown), value);
        }
    }
}

TEST(AmountFormatter, TakesEveryKeyAndSaysWhyATextIsNoAmount)
{
    // The locale matters further down, where the message shows the grouped reading in the Swiss
    // style.
    const AmountFormatter formatter("de_CH");
    // No key is dropped: the keys after it would spell another amount ("-5" would be 5).
    for (const QString &typed : {u""_s, u"12,"_s, u"1 2"_s, u"1'2.3"_s, u"1\u2019"_s, u"12,345"_s,
                                 u"12a"_s, u"-5"_s, u"1e3"_s})
        EXPECT_TRUE(formatter.isPartialStringValid(typed).isValid) << typed.toStdString();
    // What has no place in an amount is no amount, with the character named; a field takes no
    // minus, though the readers of files do.
    for (const auto &[typed, named] : {std::pair{u"-5"_s, u"-"_s}, std::pair{u"-5,50"_s, u"-"_s},
                                       std::pair{u"1e5"_s, u"e"_s}, std::pair{u"12a3"_s, u"a"_s}}) {
        SCOPED_TRACE(typed.toStdString());
        EXPECT_FALSE(formatter.objectValue(typed).has_value());
        const auto read = formatter.objectValueOrError(typed);
        ASSERT_FALSE(read.has_value());
        // The expected message is built from the same key and the offending character, so a change
        // of wording does not break the test.
        EXPECT_EQ(read.error(), LocalizedStrings::format(u"amount.reading.invalid_character"_s,
                                                         {FormatArgument{named}}));
    }

    const auto twice = formatter.objectValueOrError(u"12,345"_s);
    ASSERT_FALSE(twice.has_value());
    EXPECT_TRUE(twice.error().contains(u"12,345"_s)) << twice.error().toStdString();
    // The message spells out both amounts as the formatter would show them: 12345 with the
    // typographic apostrophe and cents, and 12.345 with its three decimals.
    EXPECT_TRUE(twice.error().contains(u"12\u2019345.00"_s)) << twice.error().toStdString();
    EXPECT_TRUE(twice.error().contains(u"12.345"_s)) << twice.error().toStdString();
    EXPECT_EQ(formatter.objectValueOrError(u"1'250,5"_s).value(),
              QVariant::fromValue(amount(u"1250.5")));

    // The refusal is available without a formatter and names the first character that does not
    // fit, here the C and not the H or F.
    EXPECT_EQ(
        AmountFormatter::refusal(u"CHF 12"_s),
        LocalizedStrings::format(u"amount.reading.invalid_character"_s, {FormatArgument{u"C"_s}}));
    EXPECT_FALSE(AmountFormatter::refusal(QString()).isEmpty());
}

} // namespace
} // namespace tarnwick
