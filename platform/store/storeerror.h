#pragma once

#include "tarnwick_platform_export.h"

#include <QString>

#include <cerrno>

namespace tarnwick::platform {

/// Why a store operation failed; `sqliteCode` carries SQLite's primary result code when SQLite
/// refused (11 = the file is corrupt), else 0; `systemError` the system's error number beneath a
/// save that failed at the file (`errno`), else 0.
struct StoreError {
    enum class Code {
        OpenFailed,
        IncompatibleModel,
        MissingMappingModel,
        MigrationFailed,
        SaveFailed,
        FetchFailed,
        UnknownEntity,
        UnknownKey,
        InvalidPredicate,
        WrongThread,
        FileOperationFailed,
        ValidationFailed,
        /// The file holds a trigger, a view, or a table, column or index that the model does not
        /// declare: SQL of the file's own that would run, or change what the store reads.
        ForeignSchema,
        /// A text in the file is longer than the model lets its attribute be.
        TextTooLong,
        /// Another process has the document open for writing.
        Locked,
    };

    Code code = Code::OpenFailed;
    int sqliteCode = 0;
    QString detail;
    int systemError = 0;

    /// Whether a save found no room where the file lies: the disk is full, or the user's quota
    /// is used up. SQLite names only a full disk as such; a quota shows as a failed write.
    bool isOutOfRoom() const
    {
        return sqliteCode == full ||
               (isFileFailure() && (systemError == ENOSPC || systemError == EDQUOT));
    }
    /// Whether a save failed because the file system holding the file is mounted read-only.
    bool isReadOnlyFileSystem() const { return isFileFailure() && systemError == EROFS; }

    friend bool operator==(const StoreError &, const StoreError &) = default;

private:
    // SQLite's SQLITE_FULL, SQLITE_IOERR and SQLITE_CANTOPEN. SQLite notes the system's error
    // only for the last two, so any other result's `systemError` may be an earlier one's.
    static constexpr int full = 13;
    static constexpr int ioError = 10;
    static constexpr int cannotOpen = 14;
    bool isFileFailure() const { return sqliteCode == ioError || sqliteCode == cannotOpen; }
};

} // namespace tarnwick::platform
