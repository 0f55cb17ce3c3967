#pragma once

#include "externaldata.h"

#include <platform/result.h>

#include <QDateTime>

#include <functional>
#include <optional>

namespace tarnwick {

/// What a set's new rows are written into while they replace the old ones; the store that runs
/// the replacement defines what it offers.
class ExternalDataTransaction {
public:
    virtual ~ExternalDataTransaction() = default;

protected:
    ExternalDataTransaction() = default;
    ExternalDataTransaction(const ExternalDataTransaction &) = default;
    ExternalDataTransaction &operator=(const ExternalDataTransaction &) = default;
};

/// The store side of a set update: the sets' bookkeeping dates and the replacement of rows.
class ExternalDataStore {
public:
    /// Inserts a set's new rows.
    using RowWriting = std::function<platform::Result<void>(ExternalDataTransaction &transaction)>;
    using Replaced = std::function<void(platform::Result<void> result)>;

    virtual ~ExternalDataStore() = default;

    /// The dates of a set. Any thread may ask; a failed read gives none and a failed write is
    /// dropped, so a set then only looks out of date.
    virtual std::optional<QDateTime> lastUpdate(ExternalData kind) = 0;
    virtual void setLastUpdate(ExternalData kind, const std::optional<QDateTime> &date) = 0;
    virtual std::optional<QDateTime> lastUpdateServerDate(ExternalData kind) = 0;
    virtual void setLastUpdateServerDate(ExternalData kind,
                                         const std::optional<QDateTime> &date) = 0;
    /// How many rows the set holds; none when the store cannot tell.
    virtual std::optional<qint64> rowCount(ExternalData kind)
    {
        Q_UNUSED(kind)
        return std::nullopt;
    }

    /// In a background task, one transaction removes every row of the set, lets `write` insert
    /// the new ones and commits. When `write` fails, or `isCanceled` answers true before the
    /// commit, it is rolled back and the old rows stay. `replaced` runs on that task's thread,
    /// with `ExternalDataEntityError::cancelled` for a cancel.
    virtual void replaceRows(ExternalData kind, RowWriting write, std::function<bool()> isCanceled,
                             Replaced replaced) = 0;

protected:
    ExternalDataStore() = default;
    ExternalDataStore(const ExternalDataStore &) = default;
    ExternalDataStore &operator=(const ExternalDataStore &) = default;
};

/// Reads a set's file into rows that are ready to be written.
class ExternalDataSetSerialization {
public:
    /// Whether a file without a single record may replace the set's rows.
    enum class EmptyFile { refused, allowed };

    virtual ~ExternalDataSetSerialization() = default;
    /// Rejects the whole file at its first malformed part, and a file without records unless
    /// \a emptyFile allows one: a cut-short download must not empty a set.
    virtual platform::Result<ExternalDataStore::RowWriting> read(const QString &file,
                                                                 EmptyFile emptyFile) const = 0;

protected:
    ExternalDataSetSerialization() = default;
    ExternalDataSetSerialization(const ExternalDataSetSerialization &) = default;
    ExternalDataSetSerialization &operator=(const ExternalDataSetSerialization &) = default;
};

} // namespace tarnwick
