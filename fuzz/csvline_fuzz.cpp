// One line of a CSV payment file; the first byte picks the delimiter.
#include "fuzzapplication.h"

#include <import/csv/csvlineparser.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    tarnwick::fuzz::ensureApplication();
    if (size < 1)
        return 0;
    static const char delimiters[] = {',', ';', '\t', '|'};
    const tarnwick::CSVLineParser parser(QChar::fromLatin1(delimiters[data[0] % 4]));
    const QString line = tarnwick::fuzz::text(data + 1, size - 1);
    (void)parser.fields(line);
    (void)tarnwick::trimmedBlanks(line);
    return 0;
}
