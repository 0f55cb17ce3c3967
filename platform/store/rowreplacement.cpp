/*
 * Swaps all rows of one entity for new ones inside a single SQLite transaction. `begin` checks the
 * request, takes the connection's lock, prepares the insert, opens the transaction and deletes the
 * old rows while noting their ids. The setters bind values straight into the insert, and
 * `insertRow` fills in defaults, assigns a key and steps it. `commit` ends the transaction, gives
 * up the lock and announces both lists of ids; destroying the object earlier rolls back. `m_open`
 * tells whether the transaction still runs, and without it inserting, committing and looking for
 * repeats are refused.
 */
#include "rowreplacement.h"

#include "objectcontext.h"
#include "sqliteconnection.h"
#include "storevalue.h"

#include <QStringList>

#include <algorithm>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace tarnwick::platform {

namespace {

/// Attributes only, and no relationship anywhere in the model can point at one of its rows:
/// then deleting the rows in SQL leaves no reference and no join row behind.
bool isPlain(const EntityDescription &entity)
{
    for (const EntityDescription *member : entity.family()) {
        for (const PropertyDescription *property : member->properties()) {
            if (property->isRelationship())
                return false;
        }
    }
    // A relationship may name an ancestor of the entity and still hold its rows, so the test asks
    // whether a family member is a kind of the destination, not whether the two are the same.
    for (const EntityDescription *other : entity.model().entities()) {
        for (const PropertyDescription *property : other->properties()) {
            if (!property->isRelationship())
                continue;
            for (const EntityDescription *member : entity.family()) {
                if (member->isKindOf(property->destination))
                    return false;
            }
        }
    }
    return true;
}

QString entityFilter(const EntityDescription &entity)
{
    QStringList ids;
    for (const EntityDescription *member : entity.family())
        ids.append(QString::number(member->entityId()));
    return u"Z_ENT IN ("_s + ids.join(u", "_s) + u')';
}

// Tells whether `setInt` may bind the number as it is. For Int16, 32767 passes and 32768 does not;
// a type that is no integer gives false, so `setInt` leaves the value to the coercion in
// `setValue`.
bool fitsInteger(AttributeType type, qint64 value)
{
    switch (type) {
    case AttributeType::Int16:
        return value >= -32768 && value <= 32767;
    case AttributeType::Int32:
        return value >= std::numeric_limits<qint32>::min() &&
               value <= std::numeric_limits<qint32>::max();
    case AttributeType::Int64:
        return true;
    default:
        return false;
    }
}

} // namespace

RowReplacement::RowReplacement(ObjectContext &context, const EntityDescription &entity)
    : m_context(context)
    , m_entity(entity)
    , m_connection(context.m_connection)
    , m_lock(m_connection->mutex())
{}

RowReplacement::~RowReplacement()
{
    // Still open means that no commit succeeded and no failure has rolled back yet, so this undoes
    // an abandoned replacement, including one that `begin` gives up halfway.
    if (m_open)
        rollback();
    returnUnusedKeys();
    // The statement goes before the lock that guards its connection.
    m_insert.reset();
}

// Reads the connection's most recent error, so it has to be called before anything else runs on
// that connection, a rollback included.
StoreError RowReplacement::failure(StoreError::Code code) const
{
    return {code, m_connection->lastCode(), m_connection->lastMessage()};
}

void RowReplacement::returnUnusedKeys()
{
    // The range is half open: `m_nextKey` is the next key to use and `m_keysEnd` lies one past the
    // block. Keys already given to rows stay used even when those rows are rolled back. Zeroing
    // both makes a second call, from the destructor after a commit, do nothing.
    if (m_nextKey < m_keysEnd)
        m_context.m_store->returnPrimaryKeys(m_entity, m_nextKey, m_keysEnd);
    m_nextKey = m_keysEnd = 0;
}

void RowReplacement::rollback()
{
    m_connection->execute(u"ROLLBACK"_s);
    m_open = false;
}

Expected<std::unique_ptr<RowReplacement>, StoreError>
RowReplacement::begin(ObjectContext &context, const QString &entityName, const QStringList &keys)
{
    if (!context.isOnContextThread())
        return Unexpected(context.wrongThread());
    const EntityDescription *entity = context.model().entity(entityName);
    if (!entity || entity->isAbstract())
        return Unexpected(StoreError{StoreError::Code::UnknownEntity, 0, entityName});
    if (!isPlain(*entity))
        return Unexpected(
            StoreError{StoreError::Code::UnknownEntity, 0, entityName + u" has relationships"_s});
    if (context.hasPendingChanges(*entity->root()))
        return Unexpected(StoreError{StoreError::Code::SaveFailed, 0,
                                     u"The context has unsaved changes of "_s + entityName});

    // From here on the lock is held, and an early return destroys `replacement`, whose destructor
    // undoes what was begun.
    std::unique_ptr<RowReplacement> replacement(new RowReplacement(context, *entity));
    RowReplacement &r = *replacement;
    QStringList names = {u"Z_PK"_s, u"Z_ENT"_s};
    QStringList marks = {u"?"_s, u"?"_s};
    for (const PropertyDescription *property : entity->properties()) {
        if (property->storage != PropertyDescription::Storage::Column)
            continue;
        r.m_columns.push_back(property);
        r.m_defaults.push_back(
            storevalue::coerce(property->defaultValue, property->type).value_or(QVariant()));
        names.append(sqlite::quoted(property->column));
        marks.append(u"?"_s);
    }
    r.m_set.assign(r.m_columns.size(), false);
    // Keys become positions in `m_columns` once, so the setters need no look-up by name for each
    // row. A property that has no column is refused like an unknown key.
    for (const QString &key : keys) {
        const PropertyDescription *property = entity->property(key);
        const auto found = std::find(r.m_columns.begin(), r.m_columns.end(), property);
        if (!property || found == r.m_columns.end())
            return Unexpected(StoreError{StoreError::Code::UnknownKey, 0, key});
        r.m_keyColumns.push_back(int(found - r.m_columns.begin()));
    }

    sqlite::Connection &connection = *r.m_connection;
    // Prepared apart from the connection's cache, which may drop statements it did not hand out
    // to a caller that is stepping them.
    const QByteArray insert =
        u"INSERT INTO %1 (%2) VALUES (%3)"_s
            .arg(sqlite::quoted(entity->tableName()), names.join(u", "_s), marks.join(u", "_s))
            .toUtf8();
    if (sqlite3_prepare_v2(connection.handle(), insert.constData(), int(insert.size()),
                           &r.m_insertHandle, nullptr) != SQLITE_OK) {
        sqlite3_finalize(r.m_insertHandle);
        return Unexpected(r.failure(StoreError::Code::SaveFailed));
    }
    r.m_insert = std::make_unique<sqlite::Statement>(r.m_insertHandle);
    // Bound once for all rows: `insertRow` uses `sqlite3_reset`, which keeps bindings, while
    // `Statement::reset` would clear this one and leave Z_ENT NULL.
    r.m_insert->bindInt(2, entity->entityId());

    // IMMEDIATE takes the write lock at once, so a competing writer shows up here and not at the
    // delete. SQLite does not nest BEGIN, so this also fails when the connection is already in a
    // transaction.
    if (connection.execute(u"BEGIN IMMEDIATE"_s) != SQLITE_OK)
        return Unexpected(r.failure(StoreError::Code::SaveFailed));
    r.m_open = true;
    const QString table = sqlite::quoted(entity->tableName());
    const QString filter = entityFilter(*entity);
    sqlite::Statement *old =
        connection.prepare(u"SELECT Z_PK, Z_ENT FROM %1 WHERE %2"_s.arg(table, filter));
    if (!old)
        return Unexpected(r.failure(StoreError::Code::SaveFailed));
    int code;
    // The ids must be collected before the delete, for `commit` to announce. Each keeps the row's
    // own Z_ENT, since the row may belong to a sub-entity.
    while ((code = old->step()) == SQLITE_ROW)
        r.m_deleted.append({context.store().serial(), int(old->columnInt(1)), old->columnInt(0)});
    old->reset();
    if (code != SQLITE_DONE)
        return Unexpected(r.failure(StoreError::Code::SaveFailed));
    // When the entity's family fills the whole table, the delete names no rows, which lets SQLite
    // drop the table's pages at once instead of removing row after row and index entry after
    // index entry.
    const QString deletion = entity->root() == entity
                                 ? u"DELETE FROM %1"_s.arg(table)
                                 : u"DELETE FROM %1 WHERE %2"_s.arg(table, filter);
    if (connection.execute(deletion) != SQLITE_OK)
        return Unexpected(r.failure(StoreError::Code::SaveFailed));
    return replacement;
}

bool RowReplacement::setNull(int index)
{
    const int column = m_keyColumns.at(std::size_t(index));
    // Parameters count from 1 and the first two are Z_PK and Z_ENT, so column 0 is parameter 3 and
    // column 1 is parameter 4. Marking the column as set keeps the NULL where `insertRow` would
    // otherwise bind the default.
    m_insert->bindNull(column + 3);
    m_set[std::size_t(column)] = true;
    return true;
}

bool RowReplacement::setInt(int index, qint64 value)
{
    const int column = m_keyColumns.at(std::size_t(index));
    if (!fitsInteger(m_columns[std::size_t(column)]->type, value))
        return setValue(index, QVariant(value));
    m_insert->bindInt(column + 3, value);
    m_set[std::size_t(column)] = true;
    return true;
}

bool RowReplacement::setText(int index, const QString &text)
{
    const int column = m_keyColumns.at(std::size_t(index));
    if (m_columns[std::size_t(column)]->type != AttributeType::String)
        return setValue(index, QVariant(text));
    // The text is copied during the bind, so `text` may go away before `insertRow`, unlike the
    // bytes given to `setUtf8Text`.
    m_insert->bindText(column + 3, text);
    m_set[std::size_t(column)] = true;
    return true;
}

bool RowReplacement::setUtf8Text(int index, QByteArrayView text)
{
    const int column = m_keyColumns.at(std::size_t(index));
    if (m_columns[std::size_t(column)]->type != AttributeType::String)
        return setValue(index, QVariant(QString::fromUtf8(text)));
    // An empty view may have no data, which SQLite would take for NULL.
    sqlite3_bind_text(m_insertHandle, column + 3, text.isEmpty() ? "" : text.data(),
                      int(text.size()), SQLITE_STATIC);
    m_set[std::size_t(column)] = true;
    return true;
}

bool RowReplacement::setValue(int index, const QVariant &value)
{
    const int column = m_keyColumns.at(std::size_t(index));
    const PropertyDescription &property = *m_columns[std::size_t(column)];
    const auto coerced = storevalue::coerce(value, property.type);
    // A refused value changes neither the binding nor the flag, so the default, or a value set
    // earlier for this row, still goes in.
    if (!coerced)
        return false;
    m_insert->bindValue(column + 3, *coerced, property.type);
    m_set[std::size_t(column)] = true;
    return true;
}

Expected<void, StoreError> RowReplacement::insertRow()
{
    if (!m_open)
        return Unexpected(StoreError{StoreError::Code::SaveFailed, 0, u"Not open"_s});
    // Also true for the first row, when both are 0. Successive blocks hold 16, 16, 32, 64 keys and
    // so on, until 4096 caps them.
    if (m_nextKey == m_keysEnd) {
        // Blocks grow with the rows, from a few keys for a small set to thousands for a large.
        const qint64 count = std::clamp<qint64>(m_inserted.size(), 16, 4096);
        m_nextKey = m_context.m_store->reservePrimaryKeys(m_entity, count);
        m_keysEnd = m_nextKey + count;
    }
    const qint64 key = m_nextKey++;
    m_insert->bindInt(1, key);
    for (std::size_t column = 0; column < m_columns.size(); ++column) {
        if (!m_set[column])
            m_insert->bindValue(int(column) + 3, m_defaults[column], m_columns[column]->type);
        // Cleared for the next row, which would otherwise silently repeat this row's value
        // wherever it sets none.
        m_set[column] = false;
    }
    const int code = m_insert->step();
    // Every column is bound again for the next row, so the bindings stay as they are.
    sqlite3_reset(m_insertHandle);
    if (code != SQLITE_DONE) {
        // The message is taken before the rollback, which would replace it with its own outcome.
        StoreError error{StoreError::Code::SaveFailed, code & 0xff, m_connection->lastMessage()};
        rollback();
        return Unexpected(error);
    }
    m_inserted.append({m_context.store().serial(), m_entity.entityId(), key});
    return {};
}

Expected<void, StoreError> RowReplacement::commit()
{
    if (!m_open)
        return Unexpected(StoreError{StoreError::Code::SaveFailed, 0, u"Not open"_s});
    if (const auto [injected, systemError] = m_context.m_store->takeFailNextCommit(); injected) {
        rollback();
        return Unexpected(StoreError{StoreError::Code::SaveFailed, injected,
                                     u"Commit failed (test hook)"_s, systemError});
    }
    // A COMMIT that fails, for instance because the database is busy, can leave the transaction
    // open, hence the explicit rollback.
    if (const int code = m_connection->execute(u"COMMIT"_s); code != SQLITE_OK) {
        StoreError error{StoreError::Code::SaveFailed, code & 0xff, m_connection->lastMessage()};
        rollback();
        return Unexpected(error);
    }
    m_open = false;
    returnUnusedKeys();
    // The statement is finalized while the lock is still held, and the lock is given up before the
    // announcement, so contexts that respond to it do not find the connection held by this object.
    m_insert.reset();
    m_lock.unlock();
    m_context.announceSaved({m_inserted, {}, m_deleted}, true);
    return {};
}

Expected<bool, StoreError> RowReplacement::hasRepeatedRow(const QStringList &keys) const
{
    if (!m_open)
        return Unexpected(StoreError{StoreError::Code::SaveFailed, 0, u"Not open"_s});
    QStringList columns;
    for (const QString &key : keys) {
        const PropertyDescription *property = m_entity.property(key);
        if (!property || !property->isAttribute())
            return Unexpected(StoreError{StoreError::Code::UnknownKey, 0, key});
        columns.append(sqlite::quoted(property->column));
    }
    if (columns.isEmpty())
        return false;
    // Within the transaction: only the rows written by this replacement are there.
    const std::unique_ptr<sqlite::Statement> statement = m_connection->prepareOwned(
        u"SELECT 1 FROM %1 WHERE Z_ENT = %2 GROUP BY %3 HAVING COUNT(*) > 1 LIMIT 1"_s.arg(
            sqlite::quoted(m_entity.tableName()), QString::number(m_entity.entityId()),
            columns.join(u", "_s)));
    if (!statement)
        return Unexpected(failure(StoreError::Code::FetchFailed));
    // One returned row proves a repeat: the values A, B, A form a group A of two. GROUP BY treats
    // NULLs as equal, so rows that agree otherwise and are both NULL in a key count as repeated.
    const int code = statement->step();
    if (code == SQLITE_ROW)
        return true;
    if (code != SQLITE_DONE)
        return Unexpected(failure(StoreError::Code::FetchFailed));
    return false;
}

} // namespace tarnwick::platform
