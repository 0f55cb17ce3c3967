#include <support/rules/ibanformats.h>

#include <rules/ibanformatter.h>
#include <rules/ibanwithoutvalidationformatter.h>
#include <rules/lightibanformatter.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

using Selection = EditingFormatter::Selection;
using PartialEdit = EditingFormatter::PartialEdit;

TEST(GroupIBAN, GroupsByFourUpperCased)
{
    EXPECT_EQ(groupIBAN(u"ch93 00762011623852957"_s), u"CH93 0076 2011 6238 5295 7"_s);
    EXPECT_EQ(groupIBAN(u" "_s), QString());
}

struct TypingCase {
    const char *name;
    QString original;
    Selection originalSelection;
    QString proposed;
    Selection proposedSelection;
    PartialEdit expected;
};

class IBANTyping : public ::testing::TestWithParam<TypingCase> {};

TEST_P(IBANTyping, RegroupsAndKeepsTheCursor)
{
    const IBANFormatter formatter({}, test::MapIBANFormats::common());
    const TypingCase &c = GetParam();
    EXPECT_EQ(formatter.isPartialEditValid(c.proposed, c.proposedSelection, c.original,
                                           c.originalSelection),
              c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IBANTyping,
    ::testing::Values(
        TypingCase{"lowerCaseLetter", u""_s, {0, 0}, u"c"_s, {1, 0}, {false, u"C"_s, {1, 0}}},
        TypingCase{"fifthCharacterStartsAGroup",
                   u"CH93"_s,
                   {4, 0},
                   u"CH930"_s,
                   {5, 0},
                   {false, u"CH93 0"_s, {6, 0}}},
        TypingCase{"insertedInTheFirstGroup",
                   u"CH93 0076 2011"_s,
                   {2, 0},
                   u"CH593 0076 2011"_s,
                   {3, 0},
                   {false, u"CH59 3007 6201 1"_s, {3, 0}}},
        TypingCase{"insertedBeforeABlank",
                   u"CH93 0076"_s,
                   {4, 0},
                   u"CH931 0076"_s,
                   {5, 0},
                   {false, u"CH93 1007 6"_s, {6, 0}}},
        TypingCase{"insertedAfterABlank",
                   u"CH93 0076 2011"_s,
                   {5, 0},
                   u"CH93 10076 2011"_s,
                   {6, 0},
                   {false, u"CH93 1007 6201 1"_s, {6, 0}}},
        TypingCase{"deletedSelection",
                   u"CH93 0076 2011"_s,
                   {5, 4},
                   u"CH93  2011"_s,
                   {5, 0},
                   {false, u"CH93 2011"_s, {5, 0}}},
        TypingCase{"dashRefused", u"CH93"_s, {4, 0}, u"CH93-"_s, {5, 0}, {false, {}, {5, 0}}},
        TypingCase{"dotRefused", u"CH93"_s, {2, 0}, u"CH.93"_s, {3, 0}, {false, {}, {3, 0}}},
        TypingCase{"emptied", u"CH93"_s, {0, 4}, u""_s, {0, 0}, {true, {}, {0, 0}}}),
    [](const auto &testInfo) { return std::string(testInfo.param.name); });

TEST(IBANFormatter, ObjectValuesAndMessages)
{
    IBANFormatter formatter({}, test::MapIBANFormats::common());
    EXPECT_EQ(formatter.objectValue(u"ch93 0076 2011 6238 5295 7"_s),
              QVariant(u"CH9300762011623852957"_s));
    EXPECT_EQ(formatter.objectValue(u"nl91 abna 0417 1643 00"_s),
              QVariant(u"NL91ABNA0417164300"_s));
    EXPECT_EQ(formatter.error(u"C H"_s), (LocalizedMessage{u"iban.formatting.too_short"_s, {}}));
    EXPECT_FALSE(formatter.objectValueOrError(u"CH"_s).has_value());

    formatter.setIsoCodesString(u" ch ,LI\n"_s);
    EXPECT_EQ(formatter.isoCodesString(), u"CH, LI"_s);
    EXPECT_EQ(formatter.error(u"DE89 3704 0044 0532 0130 00"_s),
              (LocalizedMessage{u"iban.formatting.incorrect_iso"_s, {u"CH, LI"_s}}));
    const auto refused = formatter.objectValueOrError(u"DE89370400440532013000"_s);
    ASSERT_FALSE(refused.has_value());
    EXPECT_TRUE(refused.error().contains(u"CH, LI"_s));

    formatter.setIsoCodesString(std::nullopt);
    EXPECT_TRUE(formatter.validator().isoCodes().isEmpty());
    EXPECT_EQ(formatter.stringForObjectValue(u"DE89370400440532013000"_s),
              u"DE89 3704 0044 0532 0130 00"_s);
    EXPECT_EQ(formatter.stringForObjectValue(QVariant(42)), std::nullopt);
}

TEST(IBANFormatter, DisplayOnlyAndUnvalidatedForms)
{
    const auto formats = test::MapIBANFormats::common();
    const LightIBANFormatter light(formats);
    EXPECT_EQ(light.stringForObjectValue(u"CH9300762011623852957"_s),
              u"CH93 0076 2011 6238 5295 7"_s);
    EXPECT_EQ(light.stringForObjectValue(u"ch94 0076"_s), u"ch94 0076"_s);

    const IBANWithoutValidationFormatter loose(formats);
    EXPECT_TRUE(loose.isPartialStringValid(u"ch93 0076 ä"_s).isValid);
    EXPECT_FALSE(loose.isPartialStringValid(u"CH93-0076"_s).isValid);
    EXPECT_FALSE(loose.isPartialStringValid(u"CH93.0076"_s).isValid);
    EXPECT_EQ(loose.objectValue(u"ch9300762011623852957"_s),
              QVariant(u"CH93 0076 2011 6238 5295 7"_s));
    EXPECT_EQ(loose.objectValue(u"not an IBAN"_s), QVariant(u"not an IBAN"_s));
}

} // namespace
} // namespace tarnwick
