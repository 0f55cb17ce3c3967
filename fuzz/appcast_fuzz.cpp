// The program's update feed, and the choice of the newest item in it.
#include "fuzzapplication.h"

#include <masterdata/appcast.h>

using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    tarnwick::fuzz::ensureApplication();
    const auto items = tarnwick::Appcast::read(tarnwick::fuzz::bytes(data, size));
    if (items)
        (void)tarnwick::Appcast::newestAfter(*items, u"2.0.0"_s);
    return 0;
}
