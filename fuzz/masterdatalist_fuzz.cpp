// The master-data server's list of set files ("files.json"), read for every kind of set.
#include "fuzzapplication.h"

#include <masterdata/externaldataupdates.h>

#include <QFile>
#include <QTemporaryDir>

using namespace tarnwick;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::ensureApplication();
    static const std::vector<ExternalData> kinds = {
        ExternalData::bankMasterData, ExternalData::postalCodes,   ExternalData::payments,
        ExternalData::sepaBanks,      ExternalData::sepaCountries, ExternalData::ibanFormats,
        ExternalData::holidays,       ExternalData::configuration};
    // The list is read from the file its download left behind, as the program reads it.
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("files.json"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(fuzz::bytes(data, size));
    }
    ExternalDataUpdates::read(platform::Result<QString>(path), kinds,
                              [](const platform::Result<ExternalDataUpdates> &) {});
    return 0;
}
