#include "objectcontext.h"

#include "sqliteconnection.h"
#include "storevalue.h"

#include <QThread>

#include <algorithm>

#include <optional>
#include <unordered_map>

#include <sqlite3.h>

#include <string>

using namespace Qt::StringLiterals;

namespace tarnwick::platform {

// Writing a context's changes: one transaction per save.

namespace {

/// A save of at least this many new rows is one of an import or the like.
constexpr qsizetype manyInsertedRows = 5000;

/// The rows of one statement that writes many new rows.
constexpr qsizetype rowsPerStatement = 32;

} // namespace

Expected<void, StoreError> ObjectContext::save()
{
    if (!isOnContextThread())
        return Unexpected(wrongThread());
    const auto runHooks = [this] {
        const QList<WillSaveHook> own = m_hooks.values();
        for (const WillSaveHook &hook : own)
            hook(*this);
        for (const PersistentStore::WillSaveHook &hook : m_store->willSaveHooks())
            hook(*this);
    };
    // The hooks change what the turn changed already (stamps, search texts of thousands of new
    // payments): they run before the turn is reported, so that observers hear of it once and
    // the lists showing those objects take them in once, not a second time for their stamps.
    // What an observer changes in answer is stamped and reported after.
    if (hasChanges())
        runHooks();
    processPendingChanges();
    if (!m_pending.isEmpty()) {
        runHooks();
        processPendingChanges();
    }
    const QList<ManagedObject *> inserted = insertedObjects();
    const QList<ManagedObject *> updated = updatedObjects();
    const QList<ManagedObject *> deleted = deletedObjects();
    if (inserted.isEmpty() && updated.isEmpty() && deleted.isEmpty())
        return {};
    if (auto written = writeChanges(inserted, updated, deleted); !written)
        return written;

    SavedChanges changes;
    changes.inserted.reserve(inserted.size());
    changes.updated.reserve(updated.size());
    for (ManagedObject *object : inserted) {
        object->m_inserted = false;
        object->m_dirty.clear();
        changes.inserted.append(object->objectId());
    }
    for (ManagedObject *object : updated) {
        object->m_dirty.clear();
        changes.updated.append(object->objectId());
    }
    for (ManagedObject *object : m_deleted.list()) {
        if (!object->m_inserted) {
            changes.deleted.append(object->objectId());
            m_store->keepDeletedPrimaryKey(*object->m_entity, object->m_primaryKey);
        }
        object->m_inserted = false;
        object->m_dirty.clear();
        m_registry.remove(object->m_entity->root()->entityId(), object->m_primaryKey);
    }
    for (ManagedObject *object : std::as_const(m_updated))
        object->m_dirty.clear();
    m_inserted.clear();
    m_updated.clear();
    m_deleted.clear();

    announceSaved(changes, false);
    return {};
}

void ObjectContext::announceSaved(const SavedChanges &changes, bool pastObjects)
{
    if (pastObjects && !changes.deleted.isEmpty())
        mergeSavedChanges({{}, {}, changes.deleted});
    Q_EMIT didSave(changes);
    m_store->forEachOtherContext(this, [&changes](ObjectContext *other) {
        if (other->thread() == QThread::currentThread()) {
            other->mergeSavedChanges(changes);
        } else {
            QMetaObject::invokeMethod(
                other, [other, changes] { other->mergeSavedChanges(changes); },
                Qt::QueuedConnection);
        }
    });
}

Expected<void, StoreError> ObjectContext::writeChanges(const QList<ManagedObject *> &inserted,
                                                       const QList<ManagedObject *> &updated,
                                                       const QList<ManagedObject *> &deleted)
{
    sqlite::Connection &connection = *m_connection;
    std::lock_guard lock(connection.mutex());
    // The pages of a save of many new rows would all stay in the page cache, up to its limit,
    // until the commit and after it: an import of 100,000 payments kept some 60 MB there. Such a
    // save writes out what does not fit in a smaller cache as it goes; the limit is back after.
    struct SmallerCache {
        sqlite::Connection *connection = nullptr;
        qint64 limit = 0;
        ~SmallerCache()
        {
            if (connection)
                connection->execute(u"PRAGMA cache_size=%1"_s.arg(limit));
        }
    } smallerCache;
    if (inserted.size() >= manyInsertedRows && m_store->kind() != PersistentStore::Kind::InMemory) {
        if (sqlite::Statement *current = connection.prepare(u"PRAGMA cache_size"_s)) {
            if (current->step() == SQLITE_ROW) {
                smallerCache.limit = current->columnInt(0);
                // Negative limits are in KiB.
                if (smallerCache.limit < -8192 || smallerCache.limit > 2048) {
                    smallerCache.connection = &connection;
                    connection.execute(u"PRAGMA cache_size=-8192"_s);
                }
            }
            current->reset();
        }
    }
    // What failed at the file says why (a full disk, a quota, a file system mounted read-only),
    // read before the rollback's own calls.
    const auto failure = [this, &connection](int code) {
        StoreError error{StoreError::Code::SaveFailed, code & 0xff, connection.lastMessage(),
                         connection.lastSystemError()};
        // A journal SQLite could not make is reported with a later call's error.
        if (error.sqliteCode == SQLITE_CANTOPEN && !error.isOutOfRoom() &&
            !error.isReadOnlyFileSystem() && m_store->kind() != PersistentStore::Kind::InMemory) {
            if (const int why = PersistentStore::newFileError(m_store->path()))
                error.systemError = why;
        }
        return error;
    };
    if (const int code = connection.execute(u"BEGIN IMMEDIATE"_s); code != SQLITE_OK)
        return Unexpected(failure(code));
    const auto failed = [&connection, &failure](int code) {
        const StoreError error = failure(code);
        connection.execute(u"ROLLBACK"_s);
        return Unexpected(error);
    };
    const auto run = [&connection](const QString &sql, const QVariantList &values) {
        sqlite::Statement *statement = connection.prepare(sql);
        if (!statement)
            return connection.lastCode() ? connection.lastCode() : SQLITE_ERROR;
        for (qsizetype i = 0; i < values.size(); ++i)
            statement->bindVariant(int(i + 1), values.at(i));
        const int code = statement->step();
        statement->reset();
        return code == SQLITE_DONE ? SQLITE_OK : code;
    };

    for (ManagedObject *object : deleted) {
        const EntityDescription *root = object->m_entity->root();
        const qint64 key = object->m_primaryKey;
        if (int code =
                run(u"DELETE FROM %1 WHERE Z_PK = ?"_s.arg(sqlite::quoted(root->name())), {key});
            code != SQLITE_OK)
            return failed(code);
        // Every reference to the row goes: foreign keys and join rows, one-way ones too.
        for (const EntityDescription *entity : model().entities()) {
            for (const PropertyDescription *property : entity->properties()) {
                if (property->owner != entity || !property->isRelationship() ||
                    property->destination->root() != root)
                    continue;
                int code = SQLITE_OK;
                if (property->isToOne()) {
                    code = run(
                        u"UPDATE %1 SET %2 = NULL WHERE %2 = ?"_s.arg(
                            sqlite::quoted(entity->tableName()), sqlite::quoted(property->column)),
                        {key});
                } else if (property->storage == PropertyDescription::Storage::JoinTable) {
                    code = run(u"DELETE FROM %1 WHERE %2 = ?"_s.arg(
                                   sqlite::quoted(property->joinTable),
                                   property->joinReversed ? u"Z_SRC"_s : u"Z_DST"_s),
                               {key});
                }
                if (code != SQLITE_OK)
                    return failed(code);
            }
            for (const PropertyDescription *property : entity->properties()) {
                if (property->owner != entity ||
                    property->storage != PropertyDescription::Storage::JoinTable ||
                    entity->root() != root)
                    continue;
                const int code = run(u"DELETE FROM %1 WHERE %2 = ?"_s.arg(
                                         sqlite::quoted(property->joinTable),
                                         property->joinReversed ? u"Z_DST"_s : u"Z_SRC"_s),
                                     {key});
                if (code != SQLITE_OK)
                    return failed(code);
            }
        }
    }

    // A column's value as the object holds it: bound in place where the object keeps it as a
    // value (every column of every new row passes here), and a to-one's key from its slot.
    const auto bindColumn = [](sqlite::Statement &statement, int index, const ManagedObject &object,
                               const PropertyDescription &property) {
        if (property.isAttribute()) {
            const auto place = std::size_t(property.place);
            const QVariant *held = object.m_values    ? &object.m_values[place].value()
                                   : object.m_changed ? object.m_changed->find(place)
                                                      : nullptr;
            if (held)
                statement.bindValue(index, *held, property.type);
            else
                statement.bindValue(index, object.attributeValue(property), property.type);
            return;
        }
        const ManagedObject::Slot &slot = object.link(property);
        const ManagedObject *target = slot.isLoaded() ? slot.target() : object.object(property);
        const qint64 key = target && !target->m_deleted ? target->m_primaryKey : 0;
        if (key != 0)
            statement.bindInt(index, key);
        else
            statement.bindNull(index);
    };
    // Each row binds every parameter of its statement: nothing of the last one stays.
    const auto step = [](sqlite::Statement &statement) {
        const int code = statement.step();
        statement.rewind();
        if (code == SQLITE_DONE)
            return SQLITE_OK;
        return code == SQLITE_ROW ? SQLITE_ERROR : code;
    };

    // New rows go in through statements of many rows each. SQLite opens a cursor on the table and
    // on each of its indexes, and closes them again, once per statement: for a payment, whose
    // table has nine indexes, that cost more than writing the row. A run too short for a
    // statement of many rows goes in one row at a time. Statements are made once per save, kept
    // apart from the connection's cache, and each row's values are bound straight from its
    // object.
    const int parameterLimit = sqlite3_limit(connection.handle(), SQLITE_LIMIT_VARIABLE_NUMBER, -1);
    struct RowsSql {
        std::unique_ptr<sqlite::Statement> one;
        std::unique_ptr<sqlite::Statement> many;
        /// Rows of `many`; below 2, there is none.
        qsizetype manyRows = 0;
    };
    // New rows and join rows go in `OR FAIL`: a statement that may stop half way otherwise keeps
    // a journal of its own, and one of many rows outgrew SQLite's in-memory room for it and was
    // written to a temporary file, some 13,000 pages for a 10,000-line import. Any failure rolls
    // the whole save back, so a statement's own rows need no undoing of their own.
    // Writes `count` rows, once per save for each table: `bindNext(statement, first)` binds the
    // next row's values from parameter `first` on.
    const auto writeRows = [&connection, &step, parameterLimit](RowsSql &sql, const QString &head,
                                                                int parameters, qsizetype count,
                                                                const auto &bindNext) {
        QStringList marks;
        for (int i = 0; i < parameters; ++i)
            marks.append(u"?"_s);
        const QString tuple = u"("_s + marks.join(u", "_s) + u")"_s;
        sql.one = connection.prepareOwned(head + tuple);
        sql.manyRows = std::min<qsizetype>(rowsPerStatement, parameterLimit / parameters);
        if (sql.manyRows >= 2 && count >= sql.manyRows) {
            QStringList tuples;
            for (qsizetype i = 0; i < sql.manyRows; ++i)
                tuples.append(tuple);
            sql.many = connection.prepareOwned(head + tuples.join(u", "_s));
        }
        if (!sql.one)
            return connection.lastCode() ? connection.lastCode() : SQLITE_ERROR;
        qsizetype row = 0;
        if (sql.many) {
            for (; count - row >= sql.manyRows; row += sql.manyRows) {
                for (qsizetype i = 0; i < sql.manyRows; ++i)
                    bindNext(*sql.many, int(i) * parameters + 1);
                if (int code = step(*sql.many); code != SQLITE_OK)
                    return code;
            }
        }
        for (; row < count; ++row) {
            bindNext(*sql.one, 1);
            if (int code = step(*sql.one); code != SQLITE_OK)
                return code;
        }
        return SQLITE_OK;
    };

    // The new objects of each entity in the order they came, the entities in the order of their
    // first object; a walk of the list per entity finds them, with no list of its own.
    struct EntityRows {
        const EntityDescription *entity = nullptr;
        qsizetype first = 0;
        qsizetype count = 0;
    };
    std::vector<EntityRows> entityRows;
    {
        std::unordered_map<const EntityDescription *, std::size_t> places;
        for (qsizetype i = 0; i < inserted.size(); ++i) {
            const EntityDescription *entity = inserted.at(i)->m_entity;
            const auto [place, isNew] = places.try_emplace(entity, entityRows.size());
            if (isNew)
                entityRows.push_back({entity, i, 0});
            ++entityRows[place->second].count;
        }
    }
    for (const EntityRows &rows : entityRows) {
        QList<const PropertyDescription *> columns;
        QStringList names = {u"Z_PK"_s, u"Z_ENT"_s};
        for (const PropertyDescription *property : rows.entity->properties()) {
            if (property->storage != PropertyDescription::Storage::Column)
                continue;
            columns.append(property);
            names.append(sqlite::quoted(property->column));
        }
        const QString head = u"INSERT OR FAIL INTO %1 (%2) VALUES "_s.arg(
            sqlite::quoted(rows.entity->tableName()), names.join(u", "_s));
        qsizetype next = rows.first;
        const auto bindNext = [&](sqlite::Statement &statement, int first) {
            while (inserted.at(next)->m_entity != rows.entity)
                ++next;
            const ManagedObject *object = inserted.at(next++);
            statement.bindInt(first, object->m_primaryKey);
            statement.bindInt(first + 1, object->m_entity->entityId());
            int index = first + 2;
            for (const PropertyDescription *property : std::as_const(columns))
                bindColumn(statement, index++, *object, *property);
        };
        RowsSql sql;
        if (int code = writeRows(sql, head, int(columns.size()) + 2, rows.count, bindNext);
            code != SQLITE_OK)
            return failed(code);
    }
    // A changed row gets only its changed columns: writing every column would make SQLite
    // rewrite the entries of every index on them as well. One statement per entity and set of
    // changed columns.
    struct ChangedColumnsSql {
        QList<const PropertyDescription *> columns;
        std::unique_ptr<sqlite::Statement> update;
    };
    std::unordered_map<std::string, ChangedColumnsSql> updates;
    std::string changedKey;
    QList<const PropertyDescription *> changedColumns;
    // Changed rows go in the order of their tables and keys. A save that changes most rows of a
    // table larger than the page cache (the autosave after an order of 1,000,000 payments) then
    // walks each table's pages, and its indexes' new entries, once from start to end; in the
    // order of the changes it jumped about the file, and SQLite wrote pages out and read them in
    // again every few rows.
    QList<ManagedObject *> byKey = updated;
    std::sort(byKey.begin(), byKey.end(),
              [](const ManagedObject *left, const ManagedObject *right) {
                  const int leftTable = left->m_entity->root()->entityId();
                  const int rightTable = right->m_entity->root()->entityId();
                  return leftTable != rightTable ? leftTable < rightTable
                                                 : left->m_primaryKey < right->m_primaryKey;
              });
    for (ManagedObject *object : std::as_const(byKey)) {
        const EntityDescription *entity = object->m_entity;
        changedKey = std::to_string(entity->entityId());
        changedColumns.clear();
        for (int index : object->m_dirty.indexes()) {
            const PropertyDescription *property = entity->properties().at(index);
            if (property->storage != PropertyDescription::Storage::Column)
                continue;
            changedColumns.append(property);
            changedKey += ',';
            changedKey += std::to_string(index);
        }
        if (changedColumns.isEmpty())
            continue;
        ChangedColumnsSql &sql = updates[changedKey];
        if (!sql.update) {
            sql.columns = changedColumns;
            QStringList assignments;
            for (const PropertyDescription *property : changedColumns)
                assignments.append(sqlite::quoted(property->column) + u" = ?"_s);
            sql.update = connection.prepareOwned(u"UPDATE %1 SET %2 WHERE Z_PK = ?"_s.arg(
                sqlite::quoted(entity->tableName()), assignments.join(u", "_s)));
            if (!sql.update)
                return failed(connection.lastCode() ? connection.lastCode() : SQLITE_ERROR);
        }
        int index = 1;
        for (const PropertyDescription *property : sql.columns)
            bindColumn(*sql.update, index++, *object, *property);
        sql.update->bindInt(index, object->m_primaryKey);
        if (int code = step(*sql.update); code != SQLITE_OK)
            return failed(code);
    }

    // To-many lists: a join table is rewritten from its first side (delete and insert inside
    // this transaction, so a failure leaves the old rows); ordered lists renumber positions.
    // Their statements too are made once per save, one per relationship.
    std::unordered_map<const PropertyDescription *, std::unique_ptr<sqlite::Statement>> listSql;
    // The SQL text is made only when the relationship's statement is: once per save.
    const auto listStatement = [&listSql, &connection](const PropertyDescription *property,
                                                       const auto &makeSql) {
        std::unique_ptr<sqlite::Statement> &statement = listSql[property];
        if (!statement)
            statement = connection.prepareOwned(makeSql());
        return statement.get();
    };
    const auto runList = [&step, &connection](sqlite::Statement *statement, qint64 first,
                                              qint64 second, std::optional<qint64> third) {
        if (!statement)
            return connection.lastCode() ? connection.lastCode() : SQLITE_ERROR;
        statement->bindInt(1, first);
        statement->bindInt(2, second);
        if (third)
            statement->bindInt(3, *third);
        return step(*statement);
    };
    // Join rows are written after every list's old rows have gone, in statements of many rows
    // like the new objects' rows: each relationship keeps the objects whose lists it writes.
    struct JoinRows {
        const PropertyDescription *property = nullptr;
        std::vector<const ManagedObject *> owners;
        qsizetype count = 0;
    };
    std::vector<JoinRows> joinRows;
    std::unordered_map<const PropertyDescription *, std::size_t> joinPlaces;
    for (const QList<ManagedObject *> *list : {&inserted, &updated}) {
        for (ManagedObject *object : *list) {
            for (int index : object->m_dirty.indexes()) {
                const PropertyDescription *property = object->m_entity->properties().at(index);
                if (!property->isToMany())
                    continue;
                // A child's row holds its unordered list: such a list is not read here, where an
                // account's would be read for each new payment it takes.
                if (property->storage != PropertyDescription::Storage::JoinTable &&
                    !property->ordered)
                    continue;
                const QList<ManagedObject *> &targets = object->toMany(*property);
                if (property->storage == PropertyDescription::Storage::JoinTable) {
                    if (property->joinReversed)
                        continue;
                    // An inserted row has no join rows yet (a deletion that undo brings back
                    // removed its rows when it was saved).
                    if (!object->m_inserted) {
                        if (int code = run(u"DELETE FROM %1 WHERE Z_SRC = ?"_s.arg(
                                               sqlite::quoted(property->joinTable)),
                                           {object->m_primaryKey});
                            code != SQLITE_OK)
                            return failed(code);
                    }
                    const auto [place, isNew] = joinPlaces.try_emplace(property, joinRows.size());
                    if (isNew)
                        joinRows.push_back({property, {}, 0});
                    JoinRows &join = joinRows[place->second];
                    join.owners.push_back(object);
                    join.count += std::count_if(
                        targets.cbegin(), targets.cend(),
                        [](const ManagedObject *target) { return !target->m_deleted; });
                } else if (property->ordered) {
                    sqlite::Statement *update = listStatement(property, [property] {
                        return u"UPDATE %1 SET %2 = ? WHERE Z_PK = ?"_s.arg(
                            sqlite::quoted(property->destination->tableName()),
                            sqlite::quoted(property->inverse->orderColumn));
                    });
                    qint64 position = 0;
                    for (ManagedObject *target : targets) {
                        if (int code =
                                runList(update, position++, target->m_primaryKey, std::nullopt);
                            code != SQLITE_OK)
                            return failed(code);
                    }
                }
            }
        }
    }

    for (const JoinRows &join : joinRows) {
        // The owners' lists, read as above, walked in step with the rows written.
        std::size_t owner = 0;
        qsizetype target = 0;
        qint64 position = 0;
        const auto bindNext = [&](sqlite::Statement &statement, int first) {
            for (;;) {
                const QList<ManagedObject *> &targets = join.owners[owner]->toMany(*join.property);
                if (target == targets.size()) {
                    ++owner;
                    target = 0;
                    position = 0;
                    continue;
                }
                const ManagedObject *member = targets.at(target++);
                if (member->m_deleted)
                    continue;
                statement.bindInt(first, join.owners[owner]->m_primaryKey);
                statement.bindInt(first + 1, member->m_primaryKey);
                statement.bindInt(first + 2, position++);
                return;
            }
        };
        RowsSql sql;
        if (int code = writeRows(sql,
                                 u"INSERT OR FAIL INTO %1 (Z_SRC, Z_DST, Z_POS) VALUES "_s.arg(
                                     sqlite::quoted(join.property->joinTable)),
                                 3, join.count, bindNext);
            code != SQLITE_OK)
            return failed(code);
    }

    if (const auto [injected, systemError] = m_store->takeFailNextCommit(); injected) {
        connection.execute(u"ROLLBACK"_s);
        return Unexpected(StoreError{StoreError::Code::SaveFailed, injected,
                                     u"Commit failed (test hook)"_s, systemError});
    }
    if (const int code = connection.execute(u"COMMIT"_s); code != SQLITE_OK)
        return failed(code);
    return {};
}

} // namespace tarnwick::platform
