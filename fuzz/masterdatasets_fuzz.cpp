// The set files the master-data server hands out, each read by its own reader from a file: the
// first byte picks the set, the rest is the file.
#include "fuzzapplication.h"

#include <masterdata/bankholidays.h>
#include <masterdata/bankmasterdata.h>
#include <masterdata/configurationsupdater.h>
#include <masterdata/ibanformats.h>
#include <masterdata/internationalpayments.h>
#include <masterdata/postalcodes.h>
#include <masterdata/sepabanks.h>
#include <masterdata/sepacountries.h>

#include <QFile>
#include <QTemporaryDir>

using namespace tarnwick;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::ensureApplication();
    if (size < 1)
        return 0;
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("set"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(fuzz::bytes(data + 1, size - 1));
    }
    switch (data[0] % 8) {
    case 0:
        (void)BankMasterDataFileSerializer().read(path);
        break;
    case 1:
        (void)PostalCodesFileSerializer().read(path);
        break;
    case 2:
        (void)SEPABanksFileSerializer().read(path);
        break;
    case 3:
        (void)SEPACountriesFileSerializer().read(path);
        break;
    case 4:
        (void)IBANFormatsFileSerializer().read(path);
        break;
    case 5:
        (void)BankHolidaysFileSerializer().read(path);
        break;
    case 6:
        (void)InternationalPaymentsFileSerializer().read(path);
        break;
    default:
        (void)ConfigurationsUpdaterFileSerializer().read(path);
        break;
    }
    return 0;
}
