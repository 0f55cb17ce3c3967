// dBase tables with their memo files: the first two bytes give the memo's length, which is cut
// from the end of the input; every cell of every record is read the ways the importer reads it.
#include "fuzzapplication.h"

#include <platform/dbase/dbasetable.h>

using tarnwick::platform::DbaseTable;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    tarnwick::fuzz::ensureApplication();
    if (size < 2)
        return 0;
    const std::size_t memoSize = std::min<std::size_t>((data[0] << 8 | data[1]), size - 2);
    const QByteArray all = tarnwick::fuzz::bytes(data + 2, size - 2);
    const QByteArray table = all.left(all.size() - static_cast<qsizetype>(memoSize));
    const QByteArray memo = all.right(static_cast<qsizetype>(memoSize));
    const auto read = DbaseTable::fromData(table, memo);
    if (!read)
        return 0;
    for (int field = 0; field <= read->fieldCount(); ++field)
        (void)read->fieldName(field);
    for (int record = 0; record < read->recordCount(); ++record) {
        (void)read->isDeleted(record);
        for (int field = 0; field < read->fieldCount(); ++field) {
            (void)read->string(record, field);
            if (read->isDateField(field))
                (void)read->dateTime(record, field);
            if (read->isNumericField(field))
                (void)read->value(record, field);
        }
    }
    return 0;
}
