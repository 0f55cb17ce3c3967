// Lines of the bank master file, one record each.
#include "fuzzapplication.h"

#include <masterdata/bankmasterdata.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    tarnwick::fuzz::ensureApplication();
    for (const QString &line : tarnwick::fuzz::text(data, size).split(u'\n'))
        (void)tarnwick::BankMasterDataFileSerializer::readLine(line);
    return 0;
}
