/*
 * Takes a test from the bytes of a set's file to the rows in a MasterDataStore. SetFiles puts the
 * file on disk, storeSet reads it and waits for the replacement to end, and fetchAll and rowCount
 * then query the store's view context. The error helpers build the values that a failed read is
 * compared with.
 */
#pragma once

#include <support/platform/recorder.h>

#include <masterdata/externaldataserialization.h>
#include <masterdata/masterdatastore.h>
#include <masterdata/serializationerror.h>
#include <platform/store/objectcontext.h>
#include <resources/localizedstrings.h>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace tarnwick::test {

/// Files of one test in a folder of their own.
class SetFiles {
public:
    QString write(const QString &name, const QByteArray &content) const
    {
        const QString path = m_folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        return path;
    }
    QString path(const QString &name) const { return m_folder.filePath(name); }
    QString folder() const { return m_folder.path(); }

private:
    // Deletes the folder with its files on destruction, so a returned path is good only as long as
    // this object lives.
    QTemporaryDir m_folder;
};

inline SerializationError formatError()
{
    // The message stands in the first field here, while formatErrorTitled puts it second, behind
    // the given title.
    return {LocalizedStrings::preferencesUpdatesErrorIncorrectFormat(), std::nullopt};
}

inline SerializationError formatErrorTitled(const QString &title)
{
    return {title, LocalizedStrings::preferencesUpdatesErrorIncorrectFormat()};
}

/// The reader's error as a set error; none when it read or failed otherwise.
template<class Result>
std::optional<SerializationError> serializationError(const Result &result)
{
    if (result)
        return std::nullopt;
    return SerializationError::fromError(result.error());
}

/// Reads `file` with the set's pair and replaces the set's rows in `store`, as an update does.
template<class Writer, class Reader>
platform::Result<void> storeSet(MasterDataStore &store, ExternalData kind, const QString &file)
{
    auto rows = ExternalDataSerialization<Writer, Reader>().read(
        file, ExternalDataSetSerialization::EmptyFile::refused);
    // A file that cannot be read ends here, before the store is touched, so its present rows stay.
    if (!rows)
        return platform::Unexpected(rows.error());
    Recorder<platform::Result<void>> replaced;
    // The replacement is never cancelled. Its callback refers to the local recorder, so the wait
    // below has to come before this function returns.
    store.replaceRows(
        kind, std::move(*rows), [] { return false; },
        [&replaced](platform::Result<void> result) { replaced.record(result); });
    EXPECT_TRUE(waitFor(replaced, 1));
    return replaced.values().at(0);
}

inline QList<platform::ManagedObject *> fetchAll(MasterDataStore &store, const QString &entity,
                                                 const QString &sortKey = {})
{
    platform::FetchRequest request;
    request.entityName = entity;
    // Without a sort key the request names no order, so a test should not rely on the order of the
    // result.
    if (!sortKey.isEmpty())
        request.sortDescriptors = {
            {sortKey, true, platform::SortDescriptor::Comparison::CodePoint}};
    // A failed fetch looks like an empty result here; rowCount tells them apart, giving -1 for a
    // failed count.
    return store.viewContext().fetch(request).value_or(QList<platform::ManagedObject *>());
}

inline qsizetype rowCount(MasterDataStore &store, const QString &entity)
{
    platform::FetchRequest request;
    request.entityName = entity;
    return store.viewContext().count(request).value_or(-1);
}

} // namespace tarnwick::test
