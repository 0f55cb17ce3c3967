// The master-data server's list of set files ("files.json"), read for every kind of set.
#include "fuzzapplication.h"

#include <masterdata/externaldataupdates.h>

using namespace tarnwick;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::ensureApplication();
    static const std::vector<ExternalData> kinds = {
        ExternalData::bankMasterData, ExternalData::postalCodes,   ExternalData::payments,
        ExternalData::sepaBanks,      ExternalData::sepaCountries, ExternalData::ibanFormats,
        ExternalData::holidays,       ExternalData::configuration};
    ExternalDataUpdates::read(platform::Result<QString>(fuzz::text(data, size)), kinds,
                              [](const platform::Result<ExternalDataUpdates> &) {});
    return 0;
}
