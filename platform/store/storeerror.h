#pragma once

#include "tarnwick_platform_export.h"

#include <QString>

namespace tarnwick::platform {

/// Why a store operation failed; `sqliteCode` carries SQLite's primary result code when SQLite
/// refused (11 = the file is corrupt), else 0.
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

    friend bool operator==(const StoreError &, const StoreError &) = default;
};

} // namespace tarnwick::platform
