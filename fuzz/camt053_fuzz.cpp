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
    // And on the entries: none may be lost or added on either way, and the statements agree.
    if (!read.error.has_value()) {
        qsizetype kept = 0;
        for (const auto &statement : read.statement.statements)
            kept += statement.entities.size();
        if (kept != entries ||
            read.statement.statements.size() != handed.statement.statements.size())
            __builtin_trap();
    }
    return 0;
}
