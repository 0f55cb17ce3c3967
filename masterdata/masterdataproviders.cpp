#include "masterdataproviders.h"

#include "bankholidays.h"
#include "bankmasterdata.h"
#include "configurationsupdater.h"
#include "externaldatahelper.h"
#include "externaldataserialization.h"
#include "ibanformats.h"
#include "internationalpayments.h"
#include "postalcodes.h"
#include "sepabanks.h"
#include "sepacountries.h"

namespace tarnwick {

namespace {

template<class Writer, class Reader, class Provider = ExternalDataEntityDefault>
std::unique_ptr<ExternalDataEntity>
makeProvider(ExternalData kind, std::shared_ptr<Downloader> downloader,
             std::shared_ptr<ExternalDataStore> store, const QUrl &baseAddress,
             ExternalDataEntityDefault::Decompressing decompressing = {})
{
    return std::make_unique<Provider>(kind, std::move(downloader), std::move(store),
                                      std::make_unique<ExternalDataSerialization<Writer, Reader>>(),
                                      baseAddress, std::move(decompressing));
}

} // namespace

std::unique_ptr<ExternalDataEntity>
MasterDataProviders::make(ExternalData kind, std::shared_ptr<Downloader> downloader,
                          std::shared_ptr<ExternalDataStore> store, const QUrl &baseAddress)
{
    switch (kind) {
    case ExternalData::bankMasterData:
        return makeProvider<BankMasterDataSerializer, BankMasterDataFileSerializer>(
            kind, std::move(downloader), std::move(store), baseAddress, unpackBankMasterData);
    case ExternalData::postalCodes:
        return makeProvider<PostalCodesSerializer, PostalCodesFileSerializer>(
            kind, std::move(downloader), std::move(store), baseAddress);
    case ExternalData::payments:
        return makeProvider<InternationalPaymentsCoreDataSerializer,
                            InternationalPaymentsFileSerializer>(kind, std::move(downloader),
                                                                 std::move(store), baseAddress);
    case ExternalData::sepaBanks:
        return makeProvider<SEPABanksCoreDataSerializer, SEPABanksFileSerializer>(
            kind, std::move(downloader), std::move(store), baseAddress);
    case ExternalData::sepaCountries:
        return makeProvider<SEPACountriesCoreDataSerializer, SEPACountriesFileSerializer>(
            kind, std::move(downloader), std::move(store), baseAddress);
    case ExternalData::ibanFormats:
        return makeProvider<IBANFormatsCoreDataSerializer, IBANFormatsFileSerializer>(
            kind, std::move(downloader), std::move(store), baseAddress);
    case ExternalData::holidays:
        return makeProvider<BankHolidaysCoreDataSerializer, BankHolidaysFileSerializer,
                            BankHolidays>(kind, std::move(downloader), std::move(store),
                                          baseAddress);
    case ExternalData::configuration:
        return makeProvider<ConfigurationsUpdaterCoreDataSerializer,
                            ConfigurationsUpdaterFileSerializer>(kind, std::move(downloader),
                                                                 std::move(store), baseAddress);
    }
    return nullptr;
}

void MasterDataProviders::registerShared()
{
    ExternalDataHelper::setSharedProviderMaker(&MasterDataProviders::make);
}

} // namespace tarnwick
