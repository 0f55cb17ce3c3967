// Account statements (camt.053), read whole and read entry by entry.
#include "fuzzapplication.h"

#include <statements/camt053reader.h>

#include <QBuffer>

using tarnwick::Camt053Reader;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    tarnwick::fuzz::ensureApplication();
    QByteArray bytes = tarnwick::fuzz::bytes(data, size);
    QBuffer whole(&bytes);
    whole.open(QIODevice::ReadOnly);
    const auto read = Camt053Reader::read(whole);
    QBuffer streamed(&bytes);
    streamed.open(QIODevice::ReadOnly);
    qsizetype entries = 0;
    const auto handed = Camt053Reader::read(streamed, [&](qsizetype, auto) { ++entries; });
    // Both ways of reading must agree on whether the message is sound.
    if (read.error.has_value() != handed.error.has_value())
        __builtin_trap();
    return 0;
}
