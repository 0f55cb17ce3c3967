#include "postalcodes.h"

#include "masterdatastore.h"
#include "setfilereading.h"

#include <platform/store/rowreplacement.h>

#include <QHash>

using namespace Qt::StringLiterals;

namespace tarnwick {

platform::Result<std::vector<PostalCodesFileSerializer::Model>>
PostalCodesFileSerializer::read(const QString &path) const
{
    auto reader = SetFileReading::openLines(path, StreamReader::Encoding::UTF8);
    if (!reader)
        return platform::Unexpected(SetFileReading::formatError());
    std::vector<Model> records;
    while (auto line = reader->nextLine()) {
        const QStringList fields = line->split(u'\t', Qt::SkipEmptyParts);
        if (fields.size() < 6)
            return platform::Unexpected(SetFileReading::formatError());
        const auto language = SetFileReading::int32(SetFileReading::withoutSpaces(fields[5]));
        if (!language)
            return platform::Unexpected(SetFileReading::formatError());
        Model model;
        model.type = fields[0].trimmed();
        model.id = fields[1].trimmed();
        model.code = fields[2].trimmed();
        model.shortName = fields[3].trimmed();
        model.longName = fields[4].trimmed();
        model.language = *language;
        if (fields.size() > 6)
            model.countryCode = SetFileReading::withoutSpaces(fields[6]);
        // After the canton and the additional digits, which the program does not read.
        if (fields.size() > 9 && !fields[9].trimmed().isEmpty())
            model.municipality = fields[9].trimmed();
        const auto type = SetFileReading::int32(model.type);
        const auto code = SetFileReading::int32(model.code);
        model.isMain = type == 1 && code && *code > 0;
        records.push_back(std::move(model));
    }
    // A line that does not decode must not pass for the end of the file.
    if (!SetFileReading::readToTheEnd(*reader))
        return platform::Unexpected(SetFileReading::formatError());
    return records;
}

platform::Result<void> PostalCodesSerializer::write(const std::vector<Model> &records,
                                                    ExternalDataTransaction &transaction) const
{
    // Thousands of flat rows: written as rows, not objects.
    enum Key {
        id,
        code,
        rawLanguage,
        townShortName,
        townLongName,
        isMain,
        countryCode,
        municipality
    };
    static const QStringList keys = {
        u"id"_s,           u"code"_s,   u"rawLanguage"_s, u"townShortName"_s,
        u"townLongName"_s, u"isMain"_s, u"countryCode"_s, u"municipality"_s};
    auto rows = SetFileReading::rows(transaction, keys);
    if (!rows)
        return platform::Unexpected(rows.error());
    platform::RowReplacement &row = **rows;
    // The code of each id is its main line's; the last main line of an id wins.
    QHash<QString, QString> mainCodes;
    for (const Model &record : records)
        if (SetFileReading::int32(record.type) == 1)
            mainCodes.insert(record.id, record.code);
    for (const Model &record : records) {
        const auto found = mainCodes.constFind(record.id);
        if (found == mainCodes.constEnd())
            continue;
        row.setText(id, record.id);
        row.setText(code, *found);
        row.setInt(rawLanguage, record.language);
        row.setText(townShortName, record.shortName);
        row.setText(townLongName, record.longName);
        row.setValue(isMain, record.isMain);
        if (record.countryCode)
            row.setText(countryCode, *record.countryCode);
        if (record.municipality)
            row.setText(municipality, *record.municipality);
        if (const auto inserted = row.insertRow(); !inserted)
            return platform::Unexpected(MasterDataStore::toError(inserted.error()));
    }
    return {};
}

} // namespace tarnwick
