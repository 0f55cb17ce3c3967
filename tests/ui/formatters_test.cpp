/*
 * These tests pin down how text formatters treat input at two moments: while it is being typed,
 * and when it is turned into a value or shown from one. Tables of cases call the formatters
 * directly, and then a QLineEdit with an attached FormatterValidator shows the same rules under
 * real keys and pastes. Typing is the more lenient stage, as it lets through blanks and numbers
 * that are still too small, which the value stage trims or rejects. The last tests cover
 * upper-casing of values and the date pattern that editors share with lists.
 */
#include <model/dateformatters.h>
#include <ui/baseformatter.h>
#include <ui/dateeditformat.h>
#include <ui/formattervalidator.h>
#include <ui/integerformatter.h>
#include <ui/uppercasetexttransformer.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

using Case = BaseFormatter::CaseSensitive;
using Check = TextFormatter::PartialCheck;

const QString emoji = u"\U0001F600"_s;            // one character, two UTF-16 units
const QString thumbs = u"\U0001F44D\U0001F3FD"_s; // one character, four UTF-16 units
// Takes a whole code point, so a character outside the 16-bit range is judged once and not as two
// surrogates.
const BaseFormatter::CharacterSet lettersAndDigits = [](char32_t c) {
    return QChar::isLetterOrNumber(c);
};

// Expected results pair a flag with an optional text. False with a text means the field takes that
// text in place of the proposed one, even if both are equal; {} carries no text and means the edit
// is refused. Limits of 0 and -1 both switch the length check off. While typing, length is counted
// in UTF-16 units, so one emoji needs a limit of 2.
TEST(BaseFormatter, ChecksEveryProposedEdit)
{
    const struct {
        const char *name;
        BaseFormatter formatter;
        QString proposed;
        Check expected;
    } cases[] = {
        {"ten of ten", {10, true, Case::none}, u"0123456789"_s, {false, u"0123456789"_s}},
        {"eleventh character", {10, true, Case::none}, u"0123456789a"_s, {}},
        {"pasted fifteen", {10, true, Case::none}, u"abcdefghijklmno"_s, {}},
        {"zero means no limit",
         {0, true, Case::none},
         QString(40, u'x'),
         {false, QString(40, u'x')}},
        {"minus one means no limit",
         {-1, true, Case::none},
         QString(40, u'x'),
         {false, QString(40, u'x')}},
        {"upper case", {-1, true, Case::uppercased}, u"straße"_s, {false, u"STRASSE"_s}},
        {"lower case", {-1, true, Case::lowercased}, u"ZÜRICH"_s, {false, u"zürich"_s}},
        {"capitalised words",
         {-1, true, Case::capitalized},
         u"hELLO  wORLD"_s,
         {false, u"Hello  World"_s}},
        {"spaces kept while typing", {-1, true, Case::none}, u" abc "_s, {false, u" abc "_s}},
        {"allowed letters and digits",
         {-1, true, Case::none, lettersAndDigits},
         u"Ab1ä"_s,
         {false, u"Ab1ä"_s}},
        {"blank not allowed", {-1, true, Case::none, lettersAndDigits}, u"ab c"_s, {}},
        {"hyphen not allowed", {-1, true, Case::none, lettersAndDigits}, u"ab-c"_s, {}},
        {"emoji counts its units", {1, true, Case::none}, emoji, {}},
        {"emoji within the units", {2, true, Case::none}, emoji, {false, emoji}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.formatter.isPartialStringValid(c.proposed), c.expected);
    }
}

TEST(BaseFormatter, ShowsAndTakesValuesCutTrimmedAndInCase)
{
    const BaseFormatter ten(10, true, Case::none);
    EXPECT_EQ(ten.stringForObjectValue(u"abcdefghijklmno"_s), u"abcdefghij"_s);
    // Only texts are shown: a number or an empty variant gives no string at all, not an empty one.
    EXPECT_EQ(ten.stringForObjectValue(QVariant(42)), std::nullopt);
    EXPECT_EQ(ten.stringForObjectValue(QVariant()), std::nullopt);
    // Trimming comes before cutting: twelve letters remain after the blanks go, and ten are kept.
    // Cutting first would count the two leading blanks and leave only eight letters.
    EXPECT_EQ(ten.objectValue(u"  abcdefghijkl  "_s), QVariant(u"abcdefghij"_s));

    // With trimming off and no limit, only the case changes; the blank and the line break survive.
    const BaseFormatter unclipped(-1, false, Case::uppercased);
    EXPECT_EQ(unclipped.objectValue(u" abc\n"_s), QVariant(u" ABC\n"_s));
    EXPECT_EQ(unclipped.stringForObjectValue(u"abc"_s), u"ABC"_s);

    // Cutting counts whole characters, unlike the check while typing. A limit of 1 keeps the four
    // units of the thumb together, where cutting by units would split a surrogate pair.
    const BaseFormatter one(1, true, Case::none);
    EXPECT_EQ(one.stringForObjectValue(thumbs + u"x"_s), thumbs);
    EXPECT_EQ(one.objectValue(emoji + emoji), QVariant(emoji));

    const BaseFormatter capitalised(0, true, Case::capitalized);
    // Only a blank starts a new word here, so the letter after the hyphen stays small.
    EXPECT_EQ(capitalised.objectValue(u"  aNNA-lena mÜLLER "_s), QVariant(u"Anna-lena Müller"_s));
}

TEST(BaseFormatter, TakesTheCaseRuleAsAnInteger)
{
    BaseFormatter formatter(5, true, Case::uppercased);
    EXPECT_EQ(formatter.rawCaseSensitive(), 1);
    // The numbers run from 1 for upper case to 3 for capitalised. The setter turns the unknown 4
    // into no case rule instead of keeping the previous one, while the static conversion reports
    // an unknown number as nullopt.
    formatter.setRawCaseSensitive(3);
    EXPECT_EQ(formatter.caseSensitive(), Case::capitalized);
    formatter.setRawCaseSensitive(4);
    EXPECT_EQ(formatter.caseSensitive(), Case::none);
    EXPECT_EQ(BaseFormatter::caseSensitiveFromRaw(2), Case::lowercased);
    EXPECT_EQ(BaseFormatter::caseSensitiveFromRaw(-1), std::nullopt);
}

TEST(BaseFormatter, ShapesWhatTheUserTypesIntoAField)
{
    QLineEdit field;
    FormatterValidator::attach(&field, std::make_unique<BaseFormatter>(10, true, Case::uppercased));
    field.show();
    field.setFocus();

    // The limit applies to the converted text: two blanks and "STRASSE", in which ß became two
    // letters, make nine units. The next blank is the tenth, so the x no longer fits.
    QTest::keyClicks(&field, u"  straße x"_s);
    EXPECT_EQ(field.text(), u"  STRASSE "_s) << "the eleventh unit is refused";
    field.clear();

    QApplication::clipboard()->setText(u"abcdefghijklmno"_s);
    field.paste();
    EXPECT_EQ(field.text(), QString()) << "a paste that is too long is refused as a whole";

    QTest::keyClicks(&field, u" ab "_s);
    EXPECT_EQ(field.text(), u" AB "_s) << "trimming waits for the end of editing";
    // Return ends the editing, and only then are the outer blanks removed.
    QTest::keyClick(&field, Qt::Key_Return);
    EXPECT_EQ(field.text(), u"AB"_s);

    // The cast is unchecked and relies on attach() having installed a FormatterValidator on this
    // field.
    auto *validator = static_cast<const FormatterValidator *>(field.validator());
    // A value set by the program is cut to ten characters, whereas the same text pasted by the
    // user was refused.
    validator->setValue(&field, u"abcdefghijklmno"_s);
    EXPECT_EQ(field.text(), u"ABCDEFGHIJ"_s);
}

// Only the maximum can be enforced while typing: "1" is below the minimum of 10 but is on the way
// to "15". So "1", "5" and "-20" may stand in the field yet give no value, while "100" is refused
// at once.
TEST(IntegerFormatter, TypingHonoursTheMaximumAndTheValueBothBounds)
{
    IntegerFormatter formatter;
    formatter.setMinimum(10);
    formatter.setMaximum(99);
    const struct {
        const char *text;
        bool typable;
        std::optional<qint64> value;
    } cases[] = {
        {"", true, std::nullopt},
        {"1", true, std::nullopt},
        {"15", true, 15},
        {"5", true, std::nullopt},
        {"99", true, 99},
        {"100", false, std::nullopt},
        {"-", false, std::nullopt},
        {"+", false, std::nullopt},
        {" 42 ", true, 42},
        {"4a", false, std::nullopt},
        {"1.5", false, std::nullopt},
        {"-20", true, std::nullopt},
        {"99999999999999999999", false, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromLatin1(c.text);
        // The integer formatter only accepts or refuses; it never offers a replacement text in
        // these cases.
        EXPECT_EQ(formatter.isPartialStringValid(text), (Check{c.typable, std::nullopt}));
        const auto value = formatter.objectValue(text);
        EXPECT_EQ(value ? std::optional<qint64>(value->toLongLong()) : std::nullopt, c.value);
    }
    EXPECT_EQ(IntegerFormatter().objectValue(u"-7"_s), QVariant(qint64{-7}));

    QLineEdit field;
    // The field gets its own copy, as the validator takes ownership of the formatter it is given.
    FormatterValidator::attach(&field, std::make_unique<IntegerFormatter>(formatter));
    field.show();
    field.setFocus();
    // "10" is accepted, and the second zero would make 100, above the maximum of 99, so that key
    // is dropped.
    QTest::keyClicks(&field, u"100"_s);
    EXPECT_EQ(field.text(), u"10"_s);
    EXPECT_TRUE(field.hasAcceptableInput());
    field.clear();
    QTest::keyClicks(&field, u"5"_s);
    EXPECT_EQ(field.text(), u"5"_s);
    // The text may stay while typing, but 5 is under the minimum, so the field doesn't count as
    // complete.
    EXPECT_FALSE(field.hasAcceptableInput());
}

TEST(UppercaseTextTransformer, UpperCasesTextsOnly)
{
    EXPECT_EQ(UppercaseTextTransformer::transformedValue(u"straße"_s), u"STRASSE"_s);
    EXPECT_EQ(UppercaseTextTransformer::transformedValue(QVariant(42)), std::nullopt);
    EXPECT_EQ(UppercaseTextTransformer::transformedValue(QVariant()), std::nullopt);
}

TEST(DateEditFormat, DateEditorsShowTheMediumStyleOfTheLists)
{
    // A default-constructed QLocale holds the current default. It is put back after the loop,
    // because the default is shared by the whole process and would affect later tests. The checks
    // in between are EXPECTs, which don't leave the test early.
    const QLocale previous;
    const struct {
        const char *locale;
        QString format;
    } cases[] = {
        {"de_CH", u"dd.MM.yyyy"_s},
        {"en_US", u"MMM d, yyyy"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.locale);
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        EXPECT_EQ(mediumDateEditFormat(), c.format);
        // What the editor shows is what the lists show.
        EXPECT_EQ(QLocale().toString(QDate(2025, 3, 5), c.format),
                  mediumDateFormatter().string(QDate(2025, 3, 5)));
    }
    QLocale::setDefault(previous);
    // Unicode date patterns are translated to Qt's letters: EEEE becomes dddd, a single y becomes
    // yyyy and LL becomes MM. The era G is dropped along with the blank before it, and quoted text
    // passes through unchanged.
    EXPECT_EQ(dateEditFormat(u"EEEE, d. MMMM y 'um' G"_s), u"dddd, d. MMMM yyyy 'um'"_s);
    EXPECT_EQ(dateEditFormat(u"yy-LL-dd"_s), u"yy-MM-dd"_s);
}

} // namespace
} // namespace tarnwick
