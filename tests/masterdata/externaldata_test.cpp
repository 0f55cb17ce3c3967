#include <masterdata/externaldata.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

TEST(ExternalData, KindsKeepTheirOrderCodesAndKeys)
{
    const struct {
        ExternalData kind;
        std::int32_t datesType;
        const char16_t *listKey;
        const char16_t *switchKey;
        const char16_t *entity;
    } table[] = {
        {ExternalData::bankMasterData, 1, u"bankMaster", u"preferences.download.bank_data",
         u"BankRecord"},
        {ExternalData::postalCodes, 3, u"postalCodes2", u"preferences.download.postal_codes",
         u"PostalCode"},
        {ExternalData::payments, 2, u"izvList", u"preferences.download.international_payments",
         u"InternationalPayment"},
        {ExternalData::sepaBanks, 5, u"sepaBanks", u"preferences.download.sepa_banks", u"SEPABank"},
        {ExternalData::sepaCountries, 6, u"sepaCountries", u"preferences.download.sepa_countries",
         u"SEPACountry"},
        {ExternalData::ibanFormats, 4, u"ibanFormats", u"preferences.download.iban_formats",
         u"IBANFormat"},
        {ExternalData::holidays, 7, u"bankHolidays", u"preferences.download.bank_holidays",
         u"Holiday"},
        {ExternalData::configuration, 8, u"appConfiguration",
         u"preferences.download.app_configuration", u"ConfigurationEntity"},
    };
    ASSERT_EQ(std::size(table), allExternalData.size());
    for (std::size_t index = 0; index < allExternalData.size(); ++index) {
        const auto &row = table[index];
        SCOPED_TRACE(index);
        EXPECT_EQ(allExternalData[index], row.kind);
        EXPECT_EQ(datesType(row.kind), row.datesType);
        EXPECT_EQ(listKey(row.kind), QString::fromUtf16(row.listKey));
        EXPECT_EQ(downloadSwitchKey(row.kind), QString::fromUtf16(row.switchKey));
        EXPECT_EQ(entityName(row.kind), QString::fromUtf16(row.entity));
    }
}

} // namespace
} // namespace tarnwick
