#pragma once

#include "managedobject.h"
#include "storeerror.h"
#include "storemodel.h"

#include "../expected.h"
#include "tarnwick_platform_export.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <mutex>
#include <vector>

struct sqlite3_stmt;

namespace tarnwick::platform {

class ObjectContext;
namespace sqlite {
class Connection;
class Statement;
} // namespace sqlite

/// Replaces every stored row of one plain entity at once, straight in SQLite: one transaction
/// deletes the old rows and takes the new ones through a single prepared insert, without an
/// object or a dictionary per row. It is for sets that are only ever replaced whole and are
/// large enough that objects would cost more than the rows (master data). A plain entity has
/// attributes only and no relationship points at it.
///
/// Until `commit()`, nothing is visible to other connections and the context's connection is
/// held; a replacement that goes without a commit is rolled back. After the commit every
/// context of the store hears of it as of a save: deleted and inserted object ids.
class TARNWICK_PLATFORM_EXPORT RowReplacement {
public:
    /// Begins the transaction and deletes the entity's rows (those of its sub-entities too).
    /// `keys` are the attributes each new row may set, in the order `set…` names them by index;
    /// the other attributes take their defaults. Fails for an unknown, abstract or not plain
    /// entity, an unknown key, a context with unsaved changes of that table, or off the
    /// context's thread.
    static Expected<std::unique_ptr<RowReplacement>, StoreError>
    begin(ObjectContext &context, const QString &entityName, const QStringList &keys);
    ~RowReplacement();
    RowReplacement(const RowReplacement &) = delete;
    RowReplacement &operator=(const RowReplacement &) = delete;

    // The values of the next row, by index into the keys. Like `ManagedObject::setValue`, a
    // value the attribute's type does not take is refused (false) and the row keeps the default.
    bool setNull(int index);
    bool setInt(int index, qint64 value);
    bool setText(int index, const QString &text);
    /// A text already in UTF-8, taken as it is: the bytes must be valid UTF-8 and stay as they
    /// are until `insertRow()`.
    bool setUtf8Text(int index, QByteArrayView text);
    bool setValue(int index, const QVariant &value);

    /// Writes the row set up so far and starts the next one.
    Expected<void, StoreError> insertRow();
    /// Commits; on failure everything is rolled back and the old rows stay.
    Expected<void, StoreError> commit();
    /// Whether two of the rows written so far agree in every one of `keys` (attributes of the
    /// entity): one record given twice.
    Expected<bool, StoreError> hasRepeatedRow(const QStringList &keys) const;
    qsizetype insertedCount() const { return m_inserted.size(); }

private:
    RowReplacement(ObjectContext &context, const EntityDescription &entity);
    StoreError failure(StoreError::Code code) const;
    void rollback();
    void returnUnusedKeys();

    ObjectContext &m_context;
    const EntityDescription &m_entity;
    std::shared_ptr<sqlite::Connection> m_connection;
    std::unique_lock<std::recursive_mutex> m_lock;
    std::unique_ptr<sqlite::Statement> m_insert;
    /// The insert's own handle, which binds UTF-8 texts without a copy.
    sqlite3_stmt *m_insertHandle = nullptr;
    /// Every column of the entity, in the order of the insert's parameters after Z_PK and Z_ENT,
    /// with the default a row that leaves it unset gets.
    std::vector<const PropertyDescription *> m_columns;
    std::vector<QVariant> m_defaults;
    /// The column of each key.
    std::vector<int> m_keyColumns;
    /// Which columns the current row has set.
    std::vector<bool> m_set;
    /// Keys reserved for the next rows, a block at a time: the store's key counter is shared
    /// with every context and would be locked for each row.
    qint64 m_nextKey = 0;
    qint64 m_keysEnd = 0;
    QList<ObjectId> m_deleted;
    QList<ObjectId> m_inserted;
    bool m_open = false;
};

} // namespace tarnwick::platform
