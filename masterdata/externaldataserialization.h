#pragma once

#include "externaldatastore.h"
#include "setfilereading.h"

#include <concepts>
#include <memory>
#include <utility>
#include <vector>

namespace tarnwick {

/// A set's file reader: the file to its record values.
template<class R>
concept FileSerialization = requires(const R reader, const QString &file)
{
    typename R::Model;
    {
        reader.read(file)
        } -> std::same_as<platform::Result<std::vector<typename R::Model>>>;
};

/// A set's store writer: one new row per record value.
template<class W>
concept CoreDataSerialization = requires(const W writer,
                                         const std::vector<typename W::Model> &records,
                                         ExternalDataTransaction &transaction)
{
    typename W::Model;
    {
        writer.write(records, transaction)
        } -> std::same_as<platform::Result<void>>;
};

/// Joins a set's store writer and file reader, which share their record type.
template<CoreDataSerialization Writer, FileSerialization Reader>
requires std::same_as<typename Writer::Model, typename Reader::Model>
class ExternalDataSerialization final : public ExternalDataSetSerialization {
public:
    platform::Result<ExternalDataStore::RowWriting> read(const QString &file,
                                                         EmptyFile emptyFile) const override
    {
        auto records = Reader().read(file);
        if (!records)
            return platform::Unexpected(records.error());
        if (records->empty() && emptyFile == EmptyFile::refused)
            return platform::Unexpected(SetFileReading::formatError());
        // Shared with the writing task, which may outlive this call.
        auto shared =
            std::make_shared<const std::vector<typename Reader::Model>>(std::move(*records));
        return ExternalDataStore::RowWriting([shared](ExternalDataTransaction &transaction) {
            return Writer().write(*shared, transaction);
        });
    }
};

} // namespace tarnwick
