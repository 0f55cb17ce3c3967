#include <support/rules/masterdatafixture.h>

#include <rules/bankmastercountryfrompostalcode.h>
#include <rules/externaldataibanformatsprovider.h>
#include <rules/ibanvalidator.h>
#include <rules/masterdatalookups.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

QString bankName(platform::ManagedObject *record)
{
    return record ? record->value(u"bank"_s).toString() : u"(none)"_s;
}

TEST(MasterDataLookups, BanksByClearingNumber)
{
    const test::MasterDataFixture masterData;
    platform::ObjectContext &context = masterData.context();
    EXPECT_EQ(bankName(*fetchBankRecord(762, context)), u"Test Bank AG"_s);
    EXPECT_EQ(bankName(*fetchBankRecord(4835, context)), u"(none)"_s); // branches only
    EXPECT_EQ(bankName(*fetchBankRecord(1, context)), u"(none)"_s);

    EXPECT_EQ(bankName(*fetchBankRecordWithPostAccount(762, context)), u"Test Bank AG"_s);
    EXPECT_EQ(bankName(*fetchBankRecordWithPostAccount(8390, context)), u"Test Bank AG"_s);
    EXPECT_EQ(bankName(*fetchBankRecordWithPostAccount(9000, context)), u"(none)"_s);
    EXPECT_EQ(bankName(*fetchBankRecordWithPostAccount(4835, context)), u"(none)"_s);
}

TEST(MasterDataLookups, CountriesOfPostalCodes)
{
    const test::MasterDataFixture masterData;
    platform::ObjectContext &context = masterData.context();
    EXPECT_EQ(countryCode(u"9490"_s, context), u"li"_s);
    EXPECT_EQ(countryCode(u" 9490"_s, context), std::nullopt);
    EXPECT_EQ(countryCode(u"9490 "_s, context), std::nullopt);
    EXPECT_EQ(countryCode(u"1234"_s, context), std::nullopt);

    const SwissCityLineParser parser(std::make_shared<BankMasterCountryFromPostalCode>(&context));
    EXPECT_EQ(parser.parse(u"9490 Vaduz"_s)->countryCode, u"LI"_s);
    EXPECT_EQ(parser.parse(u"1234 Nirgendwo"_s)->countryCode, u"CH"_s);
}

TEST(MasterDataLookups, IBANFormatsOfTheStore)
{
    const test::MasterDataFixture masterData;
    const ExternalDataIBANFormatsProvider formats(&masterData.context());
    EXPECT_EQ(formats.format(u"ch"_s), u"CH2!n5!n12!c"_s);
    EXPECT_EQ(formats.format(u"CH"_s), u"CH2!n5!n12!c"_s);
    EXPECT_EQ(formats.format(u"QQ"_s), std::nullopt);
    EXPECT_EQ(ExternalDataIBANFormatsProvider(nullptr).format(u"ch"_s), std::nullopt);

    const IBANValidator validator({}, ExternalDataIBANFormatsProvider::shared());
    EXPECT_EQ(validator.validate(u"CH93007620116238529570"_s),
              IBANValidator::Error(IBANValidator::Error::Code::tooLong));
    EXPECT_TRUE(validator.isValid(u"LI10 0880 0000 0201 7630 6"_s));
}

} // namespace
} // namespace tarnwick
