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
    };

    Code code = Code::OpenFailed;
    int sqliteCode = 0;
    QString detail;

    friend bool operator==(const StoreError &, const StoreError &) = default;
};

} // namespace tarnwick::platform
