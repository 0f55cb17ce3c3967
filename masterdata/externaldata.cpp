#include "externaldata.h"

using namespace Qt::StringLiterals;

namespace tarnwick {

std::int32_t datesType(ExternalData kind)
{
    switch (kind) {
    case ExternalData::bankMasterData:
        return 1;
    case ExternalData::postalCodes:
        return 3;
    case ExternalData::payments:
        return 2;
    case ExternalData::sepaBanks:
        return 5;
    case ExternalData::sepaCountries:
        return 6;
    case ExternalData::ibanFormats:
        return 4;
    case ExternalData::holidays:
        return 7;
    case ExternalData::configuration:
        return 8;
    }
    return 0;
}

QString listKey(ExternalData kind)
{
    switch (kind) {
    case ExternalData::bankMasterData:
        return u"bankMaster"_s;
    case ExternalData::postalCodes:
        return u"postalCodes2"_s;
    case ExternalData::payments:
        return u"izvList"_s;
    case ExternalData::sepaBanks:
        return u"sepaBanks"_s;
    case ExternalData::sepaCountries:
        return u"sepaCountries"_s;
    case ExternalData::ibanFormats:
        return u"ibanFormats"_s;
    case ExternalData::holidays:
        return u"bankHolidays"_s;
    case ExternalData::configuration:
        return u"appConfiguration"_s;
    }
    return {};
}

QString downloadSwitchKey(ExternalData kind)
{
    switch (kind) {
    case ExternalData::bankMasterData:
        return u"preferences.download.bank_data"_s;
    case ExternalData::postalCodes:
        return u"preferences.download.postal_codes"_s;
    case ExternalData::payments:
        return u"preferences.download.international_payments"_s;
    case ExternalData::sepaBanks:
        return u"preferences.download.sepa_banks"_s;
    case ExternalData::sepaCountries:
        return u"preferences.download.sepa_countries"_s;
    case ExternalData::ibanFormats:
        return u"preferences.download.iban_formats"_s;
    case ExternalData::holidays:
        return u"preferences.download.bank_holidays"_s;
    case ExternalData::configuration:
        return u"preferences.download.app_configuration"_s;
    }
    return {};
}

QString entityName(ExternalData kind)
{
    switch (kind) {
    case ExternalData::bankMasterData:
        return u"BankRecord"_s;
    case ExternalData::postalCodes:
        return u"PostalCode"_s;
    case ExternalData::payments:
        return u"InternationalPayment"_s;
    case ExternalData::sepaBanks:
        return u"SEPABank"_s;
    case ExternalData::sepaCountries:
        return u"SEPACountry"_s;
    case ExternalData::ibanFormats:
        return u"IBANFormat"_s;
    case ExternalData::holidays:
        return u"Holiday"_s;
    case ExternalData::configuration:
        return u"ConfigurationEntity"_s;
    }
    return {};
}

} // namespace tarnwick
