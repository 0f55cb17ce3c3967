#pragma once

#include "persistentstore.h"
#include "storeerror.h"

#include "../expected.h"

#include <QString>

namespace tarnwick::platform {

/// What a store file holds, told without changing it or anything beside it: the file is read as
/// SQLite would find it once it had finished what a writer that ended midway left beside it (a
/// write-ahead log is read, a hot journal rolled back), but everything SQLite writes meanwhile
/// stays in memory. So another program's database is told apart from a document before the
/// store's own open can checkpoint its log or roll its journal back.
namespace storeexamination {

struct Examination {
    enum class Found {
        /// No file, an empty one, or a database without tables: what a new store starts from.
        nothing,
        /// A store's metadata table, with what it says.
        store,
        /// A database, but no store: another program's, or one whose metadata table is not the
        /// plain table a store has (a generated column, a view, a virtual table).
        other,
    };
    Found found = Found::nothing;
    PersistentStore::Metadata metadata;
};

/// No value of the file is computed (a generated column is never read), no stored value past
/// `sqlite::Connection::maximumRowBytes` is read, and SQLite's work on the schema is bounded: a
/// file whose schema takes more than any store's is `other`. A file that is no database fails
/// with SQLite's code for one, a damaged one with its code; `interruption` stops the reading.
Expected<Examination, StoreError> examine(const QString &path,
                                          const StoreOpenInterruption *interruption = nullptr);

} // namespace storeexamination

} // namespace tarnwick::platform
