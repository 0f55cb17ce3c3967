#include <support/rules/ibanformats.h>
#include "vectorfile.h"

#include <rules/ibanformatter.h>
#include <rules/ibanvalidator.h>
#include <support/testenvironment.h>

#include <QDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

using Error = IBANValidator::Error;
using Code = Error::Code;
using LetterType = IBANValidator::LetterType;

Error invalidCharacter(const QString &character, int position, LetterType expected)
{
    Error error(Code::invalidCharacter);
    error.character = character;
    error.position = position;
    error.expected = expected;
    return error;
}

Error withChecksum(Code code, bool checksumCorrect, const QString &country = {})
{
    Error error(code);
    error.checksumCorrect = checksumCorrect;
    error.country = country;
    return error;
}

struct ValidateCase {
    const char *name;
    QStringList isoCodes;
    QString text;
    std::optional<Error> expected;
};

class IBANValidatorTest : public ::testing::TestWithParam<ValidateCase> {};

TEST_P(IBANValidatorTest, Validates)
{
    auto formats = test::MapIBANFormats::common();
    formats->insert(u"AT"_s, u"AT2!n5!n 0n 11!n"_s);   // the block of length 0 ends the format
    formats->insert(u"BE"_s, u"BE2!n3!nn7!n2!n"_s);    // two class letters in a row
    formats->insert(u"FR"_s, u"FR2!n5!n5!n11!c2!x"_s); // an unknown class letter
    const IBANValidator validator(GetParam().isoCodes, formats);
    EXPECT_EQ(validator.validate(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IBANValidatorTest,
    ::testing::Values(
        ValidateCase{"empty", {}, u""_s, Error(Code::tooShort)},
        ValidateCase{"twoLetters", {}, u"CH"_s, Error(Code::tooShort)},
        ValidateCase{
            "threeCharactersReachTheCountryCheck", {}, u"QQ1"_s, Error(Code::firstLettersNotISO)},
        ValidateCase{"valid", {}, u"CH9300762011623852957"_s, std::nullopt},
        ValidateCase{"lowerCase", {u"ch"_s}, u"ch9300762011623852957"_s, std::nullopt},
        ValidateCase{"notISO", {}, u"XX9300762011623852957"_s, Error(Code::firstLettersNotISO)},
        ValidateCase{"notISOWithCountries",
                     {u"XX"_s},
                     u"XX9300762011623852957"_s,
                     Error(Code::firstLettersNotISO)},
        ValidateCase{"germanAmongSwissCountries",
                     {u"CH"_s, u"LI"_s},
                     u"DE89370400440532013000"_s,
                     Error(Code::incorrectISO)},
        ValidateCase{"noFormatRightChecksum",
                     {},
                     u"NL91ABNA0417164300"_s,
                     withChecksum(Code::unknownISO, true, u"NL"_s)},
        ValidateCase{"noFormatWrongChecksum",
                     {},
                     u"NL92ABNA0417164300"_s,
                     withChecksum(Code::unknownISO, false, u"NL"_s)},
        ValidateCase{"blankKept",
                     {},
                     u"CH93 0076 2011 6238 5295 7"_s,
                     invalidCharacter(u" "_s, 4, LetterType::digit)},
        ValidateCase{"letterForDigit",
                     {},
                     u"CH9300A62011623852957"_s,
                     invalidCharacter(u"A"_s, 6, LetterType::digit)},
        ValidateCase{"lowerLetterForCapital", {}, u"GB29nWBK60161331926819"_s, std::nullopt},
        ValidateCase{"digitForCapital",
                     {},
                     u"GB29N1BK60161331926819"_s,
                     invalidCharacter(u"1"_s, 5, LetterType::uppercase)},
        ValidateCase{"oneTooLong", {}, u"CH93007620116238529570"_s, Error(Code::tooLong)},
        ValidateCase{"oneTooShort", {}, u"CH930076201162385295"_s, Error(Code::tooShort)},
        ValidateCase{
            "wrongChecksum", {}, u"CH9400762011623852957"_s, Error(Code::checksumIncorrect)},
        ValidateCase{"zeroLengthEndsFormat", {}, u"AT611904300234573201"_s, Error(Code::tooLong)},
        ValidateCase{"zeroLengthFormatAlone", {}, u"AT5419043"_s, std::nullopt},
        ValidateCase{"twoClassLetters",
                     {},
                     u"BE68539007547034"_s,
                     withChecksum(Code::incorrectFormat, true)},
        ValidateCase{"unknownClassLetter",
                     {},
                     u"FR1420041010050500013M02606"_s,
                     withChecksum(Code::incorrectFormat, true)},
        ValidateCase{"scalarPositions",
                     {},
                     u"CH93\U0001F600076"_s,
                     invalidCharacter(u"\U0001F600"_s, 4, LetterType::digit)}),
    [](const auto &testInfo) { return std::string(testInfo.param.name); });

TEST(IBANValidator, IsValidRemovesBlanksAndAcceptsUnknownCountriesByChecksum)
{
    const IBANValidator validator({}, test::MapIBANFormats::common());
    EXPECT_TRUE(validator.isValid(u"CH93 0076 2011 6238 5295 7"_s));
    EXPECT_TRUE(validator.isValid(u"nl91 abna 0417 1643 00"_s));
    EXPECT_FALSE(validator.isValid(u"NL92ABNA0417164300"_s));
    EXPECT_FALSE(validator.isValid(u"CH94 0076 2011 6238 5295 7"_s));
}

TEST(IBANValidator, StoresAllowedCountriesUpperCased)
{
    IBANValidator validator({u"ch"_s}, nullptr);
    EXPECT_EQ(validator.isoCodes(), QStringList{u"CH"_s});
    validator.setIsoCodes({u"li"_s, u"De"_s});
    EXPECT_EQ(validator.isoCodes(), (QStringList{u"LI"_s, u"DE"_s}));
}

TEST(IBANValidator, IsMod97Valid)
{
    EXPECT_TRUE(isMod97Valid(u"CH93-0076.2011 6238 5295 7"_s));
    EXPECT_TRUE(isMod97Valid(u"rf18 5390 0754 7034"_s));
    EXPECT_FALSE(isMod97Valid(u"RF18539007547035"_s));
    EXPECT_FALSE(isMod97Valid(u"RF1-8"_s));                 // four letters and digits
    EXPECT_FALSE(isMod97Valid(u"CH93007620116238529٥7"_s)); // an Arabic-Indic five
}

TEST(IBANValidator, PublicVectors)
{
    const QString folder = test::testDataFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << "no public test data";
    const auto formats =
        test::MapIBANFormats::fromRegistry(QDir(folder).filePath(u"iban/iban.dat"_s));
    const auto sections = test::readVectorSections(QDir(folder).filePath(u"vectors/iban.txt"_s));
    if (formats->isEmpty() || sections.isEmpty())
        GTEST_SKIP() << "IBAN vectors missing";
    const IBANValidator validator({}, formats);
    for (const QString &entry : sections.value(u"valid"_s)) {
        // The vectors are written with dashes and dots too; the validator removes only blanks.
        QString iban = entry;
        iban.remove(u'-').remove(u'.');
        EXPECT_TRUE(validator.isValid(iban)) << iban.toStdString();
    }
    for (const QString &iban : sections.value(u"invalid-checksum"_s)) {
        EXPECT_EQ(validator.validate(iban), Error(Code::checksumIncorrect)) << iban.toStdString();
    }
    for (const QString &iban : sections.value(u"invalid-length-but-checksum-ok"_s))
        EXPECT_FALSE(validator.isValid(iban)) << iban.toStdString();
    for (const QString &iban : sections.value(u"invalid-format-or-country"_s))
        EXPECT_FALSE(validator.isValid(iban)) << iban.toStdString();
}

TEST(IBANValidator, CreditorReferencesOfThePublicVectors)
{
    const QString folder = test::testDataFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << "no public test data";
    const auto sections =
        test::readVectorSections(QDir(folder).filePath(u"vectors/isr-qr-reference.txt"_s));
    const QStringList references = sections.value(u"creditor-reference-iso11649-valid"_s);
    if (references.isEmpty())
        GTEST_SKIP() << "reference vectors missing";
    for (const QString &reference : references) {
        EXPECT_TRUE(isMod97Valid(reference)) << reference.toStdString();
        QString broken = reference;
        broken[2] = broken[2] == u'9' ? u'0' : QChar(broken[2].unicode() + 1);
        EXPECT_FALSE(isMod97Valid(broken)) << broken.toStdString();
    }
}

struct MessageCase {
    Error error;
    QStringList isoCodes;
    std::optional<LocalizedMessage> expected;
};

TEST(IBANValidator, MessagesCarryTheirKeysAndArguments)
{
    const QList<MessageCase> cases = {
        {Error(Code::tooShort), {}, LocalizedMessage{u"iban.formatting.too_short"_s, {}}},
        {Error(Code::tooLong), {}, LocalizedMessage{u"iban.formatting.too_long"_s, {}}},
        {Error(Code::checksumIncorrect),
         {},
         LocalizedMessage{u"iban.formatting.checksum_is_incorrect"_s, {}}},
        {Error(Code::incorrectISO),
         {u"CH"_s, u"LI"_s},
         LocalizedMessage{u"iban.formatting.incorrect_iso"_s, {u"CH, LI"_s}}},
        {Error(Code::firstLettersNotISO),
         {},
         LocalizedMessage{u"iban.formatting.first_letters_should_be_ISO"_s, {}}},
        {withChecksum(Code::unknownISO, true, u"NL"_s), {}, std::nullopt},
        {withChecksum(Code::unknownISO, false, u"NL"_s),
         {},
         LocalizedMessage{u"iban.formatting.unknown_iso.checksum_incorrect"_s, {}}},
        {withChecksum(Code::incorrectFormat, true),
         {},
         LocalizedMessage{u"iban.formatting.incorrect_format.checksum_correct"_s, {}}},
        {withChecksum(Code::incorrectFormat, false),
         {},
         LocalizedMessage{u"iban.formatting.incorrect_format.checksum_incorrect"_s, {}}},
    };
    for (const MessageCase &c : cases)
        EXPECT_EQ(IBANFormatter::message(c.error, c.isoCodes), c.expected);

    const auto message = IBANFormatter::message(invalidCharacter(u"A"_s, 6, LetterType::digit), {});
    ASSERT_TRUE(message);
    EXPECT_EQ(message->key, u"iban.formatting.invalid_character"_s);
    ASSERT_EQ(message->arguments.size(), 3);
    EXPECT_EQ(message->arguments[0], FormatArgument(u"A"_s));
    EXPECT_EQ(message->arguments[1], FormatArgument(qint64(7)));
    EXPECT_EQ(
        message->arguments[2],
        FormatArgument(LocalizedMessage{u"iban.formatting.invalid_character.digits"_s, {}}.text()));
    EXPECT_TRUE(message->text().contains(u"7"_s));
}

} // namespace
} // namespace tarnwick
