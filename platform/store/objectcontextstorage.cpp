/*
 * Runs SELECTs built from the entity model and turns rows into the objects registered for their
 * keys. Queries that yield objects take their column list from tableLayout, and materialize reads
 * a row by those same positions, so the two must change together. A fetch starts from the cached
 * translation of its predicate: if that has SQL the database filters, otherwise the objects are
 * evaluated in memory. Relationships begin as bare keys or unloaded lists, and resolve,
 * prefetchToOne and loadToMany run the later queries for their targets. Statements are prepared,
 * stepped and reset under the connection's mutex.
 */
#include "objectcontext.h"

#include "predicatesql.h"
#include "sqliteconnection.h"
#include "tomanyorder.h"

#include <QVarLengthArray>

#include <sqlite3.h>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace tarnwick::platform {

// Reading rows into objects: the SQLite side of fetching for ObjectContext.

namespace {

// Takes the error the connection holds at this moment, so callers build it while they still have
// the mutex and before another statement can replace it.
StoreError sqliteError(StoreError::Code code, sqlite::Connection &connection)
{
    return {code, connection.lastCode(), connection.lastMessage()};
}

// One table holds the whole family of a root entity, so the rows must be narrowed by entity. Ids 3
// and 4 give "t.Z_ENT IN (3, 4)". The ids are written into the text rather than bound, which
// leaves the numbering of the predicate's parameters alone.
QString entityFilter(const QList<const EntityDescription *> &entities)
{
    QStringList ids;
    for (const EntityDescription *entity : entities)
        ids.append(QString::number(entity->entityId()));
    return u"t.Z_ENT IN ("_s + ids.join(u", "_s) + u')';
}

} // namespace

// Built once per root entity and kept, as the whole family shares the table. The layout sits
// behind a unique_ptr, so a reference held while rows are read survives another table's layout
// being added meanwhile.
const ObjectContext::TableLayout &ObjectContext::tableLayout(const EntityDescription &entity)
{
    const EntityDescription *root = entity.root();
    auto found = m_tables.find(root->entityId());
    if (found != m_tables.end())
        return *found->second;
    auto layout = std::make_unique<TableLayout>();
    layout->table = sqlite::quoted(root->name());
    // The key and the entity id must stay at positions 0 and 1, where materialize reads them; the
    // first property column is therefore 2.
    QStringList columns = {u"t.Z_PK"_s, u"t.Z_ENT"_s};
    for (const EntityDescription *member : root->family()) {
        for (const PropertyDescription *property : member->properties()) {
            // A property met again through another member of the family keeps the column it got
            // first, so the SELECT names it once.
            if (property->storage != PropertyDescription::Storage::Column ||
                layout->columnOf.contains(property))
                continue;
            layout->columnOf.insert(property, int(columns.size()));
            columns.append(u"t."_s + sqlite::quoted(property->column));
        }
    }
    layout->select = columns.join(u", "_s);
    // A second table by entity id and property index spares a hash look-up per property and row.
    // Ids outside the family keep an empty vector, which readers test for. A property without a
    // column gets 0, which cannot be mistaken for a property's column because 0 is the key.
    for (const EntityDescription *member : root->family()) {
        const auto id = std::size_t(member->entityId());
        if (layout->columnsByEntity.size() <= id)
            layout->columnsByEntity.resize(id + 1);
        std::vector<int> &columnOfIndex = layout->columnsByEntity[id];
        columnOfIndex.assign(std::size_t(member->properties().size()), 0);
        for (const PropertyDescription *property : member->properties())
            columnOfIndex[std::size_t(property->index)] = layout->columnOf.value(property);
    }
    return *m_tables.emplace(root->entityId(), std::move(layout)).first->second;
}

// The statement must stand on a row selected with this layout's column list. Returns null when the
// model does not know the row's entity id, so callers have to check before using the result.
ManagedObject *ObjectContext::materialize(const sqlite::Statement &row, const TableLayout &layout)
{
    const qint64 primaryKey = row.columnInt(0);
    const EntityDescription *entity = model().entityWithId(int(row.columnInt(1)));
    if (!entity)
        return nullptr;
    // An object already in memory is returned as it is, without looking at the row's other
    // columns: a fetch does not overwrite its values. Rereading them is the work of refreshObject.
    if (ManagedObject *existing = registered(*entity, primaryKey))
        return existing;
    // Registered only once made: an object factory may run code that fetches.
    std::unique_ptr<ManagedObject> object = entity->makeObject();
    object->m_entity = entity;
    object->m_primaryKey = primaryKey;
    // An entity outside the table's family (a damaged file) goes the slow way, as it always did.
    const auto id = std::size_t(entity->entityId());
    const std::vector<int> *columnOfIndex =
        id < layout.columnsByEntity.size() && !layout.columnsByEntity[id].empty()
            ? &layout.columnsByEntity[id]
            : nullptr;
    // The attributes stay as the row gives them until one changes; only the relationships get
    // slots, a to-one holding its target's key.
    const QList<const PropertyDescription *> &properties = entity->properties();
    if (entity->relationshipCount() > 0) {
        ManagedObject::Slot *slots = m_slotPool.allocate(std::size_t(entity->relationshipCount()));
        for (const PropertyDescription *property : properties) {
            if (property->isAttribute())
                continue;
            // Slots are constructed in place at the property's own position, and the array is
            // handed to the object only when each relationship has its slot.
            void *place = slots + property->place;
            if (property->isToMany()) {
                (new (place) ManagedObject::Slot(property->kind))->setLoaded(false);
                continue;
            }
            const int column = columnOfIndex ? (*columnOfIndex)[std::size_t(property->index)]
                                             : layout.columnOf.value(property);
            // A NULL foreign key becomes key 0, which resolve and prefetchToOne take to mean no
            // target. The target itself is not read here.
            new (place) ManagedObject::Slot(row.isNull(column) ? 0 : row.columnInt(column));
        }
        object->m_slots = slots;
    }
    if (entity->attributeCount() > 0) {
        if (columnOfIndex) {
            object->m_row = StoredRow::read(row, *entity, *columnOfIndex, m_rowArena);
        } else {
            std::vector<int> columns(std::size_t(properties.size()), 0);
            for (const PropertyDescription *property : properties)
                columns[std::size_t(property->index)] = layout.columnOf.value(property);
            object->m_row = StoredRow::read(row, *entity, columns, m_rowArena);
        }
    }
    return adopt(std::move(object));
}

// Compares root entities, so a change to a sibling entity in the same table counts too; that costs
// some speed but misses nothing. The argument must be a root: a subentity would match no object.
bool ObjectContext::hasPendingChanges(const EntityDescription &root) const
{
    const auto touches = [&root](const ManagedObject *object) {
        return object->m_entity->root() == &root;
    };
    return std::any_of(m_inserted.begin(), m_inserted.end(), touches) ||
           std::any_of(m_updated.begin(), m_updated.end(), touches) ||
           std::any_of(m_deleted.list().begin(), m_deleted.list().end(), touches);
}

// Looks in memory first and queries only for an object not yet registered. Null can mean key 0, a
// failed prepare or no such row; the caller is not told which.
ManagedObject *ObjectContext::resolve(const EntityDescription &destination, qint64 primaryKey)
{
    if (primaryKey == 0)
        return nullptr;
    if (ManagedObject *object = registered(destination, primaryKey))
        return object;
    std::lock_guard lock(m_connection->mutex());
    const TableLayout &layout = tableLayout(destination);
    sqlite::Statement *statement = m_connection->prepare(
        u"SELECT %1 FROM %2 t WHERE t.Z_PK = ?"_s.arg(layout.select, layout.table));
    if (!statement)
        return nullptr;
    statement->bindInt(1, primaryKey);
    ManagedObject *object = nullptr;
    // The object is made before the reset, because the row's columns can be read only while the
    // statement stands on it.
    if (statement->step() == SQLITE_ROW)
        object = materialize(*statement, layout);
    statement->reset();
    return object;
}

// The keys must be non-empty, sorted and without duplicates, since the first and last are taken as
// the range. The caller holds the mutex, steps and resets the statement, and must skip rows it did
// not ask for. Null means the prepare failed.
sqlite::Statement *ObjectContext::rowsWithKeys(const TableLayout &layout,
                                               const std::vector<qint64> &keys)
{
    // Targets made together mostly lie together: then a scan of their key range, skipping the
    // rows nobody asked for, is cheaper than a look-up per key. Either way the rows come in key
    // order, as the keys are.
    const bool dense = keys.back() - keys.front() + 1 <= qint64(keys.size()) * 2;
    // Keys 10, 11 and 14 span 5 values, no more than twice their count of 3, so the range is
    // scanned and rows 12 and 13 may come along. Keys 10, 20 and 30 span 21 and go to the list
    // query below.
    if (dense) {
        sqlite::Statement *statement = m_connection->prepare(
            u"SELECT %1 FROM %2 t WHERE t.Z_PK BETWEEN ? AND ? ORDER BY t.Z_PK"_s.arg(
                layout.select, layout.table));
        if (statement) {
            statement->bindInt(1, keys.front());
            statement->bindInt(2, keys.back());
        }
        return statement;
    }
    sqlite::Statement *statement = m_connection->prepare(
        u"SELECT %1 FROM %2 t WHERE t.Z_PK IN (SELECT value FROM json_each(?)) "
        u"ORDER BY t.Z_PK"_s.arg(layout.select, layout.table));
    if (!statement)
        return nullptr;
    // Keys 10, 20 and 30 are bound as the single text [10,20,30]. The SQL thus stays the same for
    // any number of keys and does not run into SQLite's limit on parameters.
    QString list = u"["_s;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i > 0)
            list += u',';
        list += QString::number(keys[i]);
    }
    list += u']';
    statement->bindText(1, list);
    return statement;
}

// Brings the targets into the registry but does not touch the slots; a later resolve then finds
// them without a query. The object must belong to a fetch batch, and the walk goes forward from
// its own place in it. Failure is silent, as each target can still be resolved singly.
void ObjectContext::prefetchToOne(const ManagedObject &object, const PropertyDescription &property)
{
    // One query for many faults: walking a fetched list and reading a to-one of each object
    // would otherwise cost one query per object.
    constexpr std::size_t batchSize = 4000;
    const EntityDescription &destination = *property.destination;
    const std::vector<ManagedObject *> &batch = *object.m_fetchBatch;
    std::vector<qint64> keys;
    keys.reserve(std::min(batchSize, batch.size() - object.m_batchIndex));
    for (std::size_t i = object.m_batchIndex; i < batch.size() && keys.size() < batchSize; ++i) {
        const ManagedObject *other = batch[i];
        // The batch may hold objects that have since left this context or been deleted, and a
        // fetch with subentities can mix in entities that lack this property, whose slots must not
        // be read through it.
        if (other->m_context != this || other->m_deleted ||
            !other->m_entity->isKindOf(property.owner))
            continue;
        const ManagedObject::Slot &slot = other->link(property);
        if (slot.isLoaded() || slot.key() == 0 || registered(destination, slot.key()))
            continue;
        keys.push_back(slot.key());
    }
    // A single key gains nothing over an ordinary look-up. Duplicates are still counted here: two
    // objects both pointing at 7 pass, and the query then covers just key 7.
    if (keys.size() < 2)
        return;
    // Sorting must come before unique, which removes only neighbouring duplicates, and before
    // rowsWithKeys, which relies on the first and last key.
    if (!std::is_sorted(keys.begin(), keys.end()))
        std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    std::lock_guard lock(m_connection->mutex());
    const TableLayout &layout = tableLayout(destination);
    m_registry.reserve(destination.root()->entityId(), keys.back());
    sqlite::Statement *statement = rowsWithKeys(layout, keys);
    if (!statement)
        return;
    // Rows come in key order, as the keys are: one walk through both skips the rows of a range
    // nobody asked for.
    auto wanted = keys.cbegin();
    while (statement->step() == SQLITE_ROW) {
        const qint64 key = statement->columnInt(0);
        // With keys 3 and 5 and rows 3, 4 and 5, row 4 moves the walk on to 5, does not match and
        // is skipped; row 5 then matches. A key whose row is gone is stepped over in the same way.
        while (wanted != keys.cend() && *wanted < key)
            ++wanted;
        if (wanted == keys.cend() || *wanted != key)
            continue;
        materialize(*statement, layout);
    }
    statement->reset();
}

// Gives the stored targets in the stored order. An owner not yet saved has no rows pointing at it
// and gets an empty list, and so does a query that cannot be prepared.
QList<ManagedObject *> ObjectContext::loadToMany(const ManagedObject &owner,
                                                 const PropertyDescription &property)
{
    if (owner.m_inserted)
        return {};
    std::lock_guard lock(m_connection->mutex());
    const TableLayout &layout = tableLayout(*property.destination);
    QString sql;
    if (property.storage == PropertyDescription::Storage::ChildForeignKey) {
        const PropertyDescription &inverse = *property.inverse;
        // All places are filled by one arg() call, in a single pass, so a percent sign and digit
        // inside a table or column name is not taken for another place.
        sql = u"SELECT %1 FROM %2 t WHERE t.%3 = ? ORDER BY %4"_s.arg(
            layout.select, layout.table, sqlite::quoted(inverse.column),
            toManyOrderTerms(property));
    } else {
        // The join table is shared by both directions of the relationship. Seen from the reversed
        // side, the owner's key is matched against Z_DST and the targets come from Z_SRC.
        const QString ownerColumn = property.joinReversed ? u"Z_DST"_s : u"Z_SRC"_s;
        const QString targetColumn = property.joinReversed ? u"Z_SRC"_s : u"Z_DST"_s;
        sql = u"SELECT %1 FROM %2 j JOIN %3 t ON t.Z_PK = j.%4 WHERE j.%5 = ? ORDER BY %6"_s.arg(
            layout.select, sqlite::quoted(property.joinTable), layout.table, targetColumn,
            ownerColumn, toManyOrderTerms(property));
    }
    sqlite::Statement *statement = m_connection->prepare(sql);
    if (!statement)
        return {};
    statement->bindInt(1, owner.m_primaryKey);
    QList<ManagedObject *> targets;
    while (statement->step() == SQLITE_ROW) {
        ManagedObject *target = materialize(*statement, layout);
        // A damaged file's row may name an entity of another table: it is no target here, and
        // it has none of the destination's relationships.
        if (!target || target->m_deleted || !target->entity().isKindOf(property.destination))
            continue;
        if (property.storage == PropertyDescription::Storage::ChildForeignKey) {
            // A child moved elsewhere in memory no longer belongs here.
            const ManagedObject::Slot &back = target->link(*property.inverse);
            // This also drops a child whose link was cleared in memory, as its target is then
            // null. A link not yet loaded has only a key and is accepted on the strength of the
            // row.
            if (back.isLoaded() && back.target() != &owner)
                continue;
        }
        targets.append(target);
    }
    statement->reset();
    return targets;
}

// Stored rows come first, then objects with unsaved changes judged by their current values, then
// sorting, and the limit last. Nothing is returned in part: an error while stepping discards what
// was read.
Expected<QList<ManagedObject *>, StoreError> ObjectContext::fetch(const FetchRequest &request)
{
    if (!isOnContextThread())
        return Unexpected(wrongThread());
    const EntityDescription *entity = model().entity(request.entityName);
    if (!entity)
        return Unexpected(StoreError{StoreError::Code::UnknownEntity, 0, request.entityName});
    TranslationCache::Entry &translation = m_translations.entry(*entity, request.predicate, this);
    if (translation.unknownKey)
        return Unexpected(StoreError{StoreError::Code::UnknownKey, 0, *translation.unknownKey});
    // Checked before any row is read, so an unknown sort key is an error even when nothing would
    // match.
    for (const SortDescriptor &sort : request.sortDescriptors) {
        if (!predicatesql::isKnownKeyPath(*entity, sort.keyPath.split(u'.')))
            return Unexpected(StoreError{StoreError::Code::UnknownKey, 0, sort.keyPath});
    }
    const QList<const EntityDescription *> entities =
        request.includesSubentities ? entity->family() : QList<const EntityDescription *>{entity};
    // `translation` is read only until rows are: reading them may run code (object factories,
    // computed keys) that fetches and so reorders the cache.
    const std::optional<predicatesql::Selection> &selection = translation.selection;
    // Kept apart as a plain bool because it is needed again after the rows are read, when the
    // cache entry may no longer be used.
    const bool translated = selection.has_value();
    const bool pending = hasPendingChanges(*entity->root());

    QList<ManagedObject *> results;
    {
        std::lock_guard lock(m_connection->mutex());
        const TableLayout &layout = tableLayout(*entity);
        // SQL may apply the limit only when its answer is final. Unsorted, the first 10 rows need
        // not be the first 10 in sort order; pending changes can add or drop objects; and an
        // untranslated predicate still has rows to reject. Zero stands for no LIMIT clause.
        const qsizetype limit =
            selection && !pending && request.sortDescriptors.isEmpty() && request.limit > 0
                ? request.limit
                : 0;
        // The cache entry is found by entity and predicate, but the text also depends on the limit
        // and on subentities. Asking again with limit 10 after limit 5 rebuilds it and must drop
        // the prepared statement with it.
        if (translation.statement.isEmpty() || translation.statementLimit != limit ||
            translation.statementIncludesSubentities != request.includesSubentities) {
            QString sql = u"SELECT %1 FROM %2 t "_s.arg(layout.select, layout.table);
            if (selection)
                sql += selection->joins;
            sql += u" WHERE "_s + entityFilter(entities);
            if (selection)
                sql += u" AND "_s + selection->where;
            if (limit > 0)
                sql += u" LIMIT "_s + QString::number(limit);
            translation.statement = std::move(sql);
            translation.statementLimit = limit;
            translation.statementIncludesSubentities = request.includesSubentities;
            translation.prepared.reset();
        }
        // The local reference keeps the statement alive through the loop even if a nested fetch
        // drops the cache entry.
        std::shared_ptr<sqlite::Statement> statement = translation.prepared;
        if (statement) {
            statement->reset();
        } else {
            std::unique_ptr<sqlite::Statement> owned =
                m_connection->prepareOwned(translation.statement);
            if (!owned)
                return Unexpected(sqliteError(StoreError::Code::FetchFailed, *m_connection));
            // Finalized under the connection's lock: an in-memory store shares the connection
            // between threads.
            statement = std::shared_ptr<sqlite::Statement>(
                owned.release(), [connection = m_connection](sqlite::Statement *prepared) {
                    // This can run while the same thread already holds the lock, as when the old
                    // prepared statement is dropped above, so the mutex has to allow locking again
                    // by its holder.
                    std::lock_guard finalizing(connection->mutex());
                    delete prepared;
                });
            translation.prepared = statement;
        }
        if (selection) {
            // SQLite numbers parameters from 1, hence the shift from the list's index.
            for (qsizetype i = 0; i < selection->bindings.size(); ++i)
                statement->bindVariant(int(i + 1), selection->bindings.at(i));
        }
        int code;
        // On the stack for a look-up of a few rows.
        QVarLengthArray<ManagedObject *, 8> read;
        std::size_t unbatched = 0;
        while ((code = statement->step()) == SQLITE_ROW) {
            ManagedObject *object = materialize(*statement, layout);
            // A changed object was matched on its stored values, which may no longer be its own.
            // It is left to the pending pass below, so that it is not judged by the row or listed
            // by both.
            if (!object || object->hasChanges())
                continue;
            read.push_back(object);
            if (!object->m_fetchBatch)
                ++unbatched;
        }
        statement->reset();
        if (code != SQLITE_DONE)
            return Unexpected(sqliteError(StoreError::Code::FetchFailed, *m_connection));
        // Done before the predicate is evaluated, so that a to-one followed by it can already be
        // prefetched for the whole batch.
        noteFetchBatch(read, unbatched);
        results.reserve(qsizetype(read.size()));
        for (ManagedObject *object : read) {
            if (translated || request.predicate.evaluate(object))
                results.append(object);
        }
    }
    // The predicate is evaluated here even if it was translated, because SQL saw only the stored
    // values, and none at all for inserted objects.
    if (pending) {
        const auto consider = [&](ManagedObject *object) {
            if (!object->m_deleted && entities.contains(object->m_entity) &&
                request.predicate.evaluate(object))
                results.append(object);
        };
        for (ManagedObject *object : std::as_const(m_inserted))
            consider(object);
        for (ManagedObject *object : std::as_const(m_updated)) {
            if (object->isUpdated())
                consider(object);
        }
    }
    // Sorting comes before the cut: names c, a, b with limit 2 must give a, b and not a, c.
    if (!request.sortDescriptors.isEmpty())
        ObjectSorter(request.sortDescriptors).sort(results);
    if (request.limit > 0 && results.size() > request.limit)
        results.resize(request.limit);
    return results;
}

// Fewer than two new objects have no neighbour to share a query with. If 5 were read and 3 already
// had a batch, the other 2 form a new one with indexes 0 and 1. The context owns the vector on the
// heap, so the raw pointers in the objects stay good as the list of batches grows.
void ObjectContext::noteFetchBatch(const QVarLengthArray<ManagedObject *, 8> &read,
                                   std::size_t unbatched)
{
    if (unbatched < 2)
        return;
    // Objects keep the first fetch that read them as their neighbours for faults.
    auto batch = std::make_unique<std::vector<ManagedObject *>>();
    batch->reserve(unbatched);
    for (ManagedObject *object : read) {
        if (!object->m_fetchBatch)
            batch->push_back(object);
    }
    for (std::size_t i = 0; i < batch->size(); ++i) {
        (*batch)[i]->m_fetchBatch = batch.get();
        (*batch)[i]->m_batchIndex = std::uint32_t(i);
    }
    m_fetchBatches.push_back(std::move(batch));
}

// Reads the table in steps: the caller passes lastKey back as `after` until atEnd is set. Only
// stored rows without unsaved changes are given; inserted objects are not added, and the request's
// sort order and limit play no part.
Expected<ObjectContext::StoredRows, StoreError>
ObjectContext::fetchStored(const FetchRequest &request, std::optional<qint64> after, int rows)
{
    if (!isOnContextThread())
        return Unexpected(wrongThread());
    const EntityDescription *entity = model().entity(request.entityName);
    if (!entity)
        return Unexpected(StoreError{StoreError::Code::UnknownEntity, 0, request.entityName});
    const TranslationCache::Entry &translation =
        m_translations.entry(*entity, request.predicate, this);
    if (translation.unknownKey)
        return Unexpected(StoreError{StoreError::Code::UnknownKey, 0, *translation.unknownKey});
    // A copy: reading rows may run code that fetches and so reorders the cache.
    const std::optional<predicatesql::Selection> selection = translation.selection;
    const QList<const EntityDescription *> entities =
        request.includesSubentities ? entity->family() : QList<const EntityDescription *>{entity};
    StoredRows step;
    // If the step reads no row, lastKey stays at the position it was given.
    step.lastKey = after.value_or(0);
    std::lock_guard lock(m_connection->mutex());
    const TableLayout &layout = tableLayout(*entity);
    // By the table's own key: each step starts where the last one ended, without walking the
    // rows before it again. An index of another column (the entity's) would give the rows out
    // of key order, to be sorted whole at every step.
    QString sql = u"SELECT %1 FROM %2 t NOT INDEXED "_s.arg(layout.select, layout.table);
    if (selection)
        sql += selection->joins;
    sql += u" WHERE "_s;
    if (after)
        sql += u"t.Z_PK > ? AND "_s;
    sql += entityFilter(entities);
    if (selection)
        sql += u" AND "_s + selection->where;
    sql += u" ORDER BY t.Z_PK LIMIT ?"_s;
    sqlite::Statement *statement = m_connection->prepare(sql);
    if (!statement)
        return Unexpected(sqliteError(StoreError::Code::FetchFailed, *m_connection));
    // Parameters are bound in the order they stand in the text: the start key, the predicate's
    // values, the row limit. The start key comes after the joins, so the joins must not contain a
    // parameter.
    int bound = 1;
    if (after)
        statement->bindInt(bound++, *after);
    if (selection) {
        for (const QVariant &binding : selection->bindings)
            statement->bindVariant(bound++, binding);
    }
    // LIMIT 0 would read nothing, and SQLite takes a negative limit as none at all, so at least
    // one row is asked for. The atEnd test below must use the same floor.
    statement->bindInt(bound, std::max(rows, 1));
    QVarLengthArray<ManagedObject *, 8> read;
    std::size_t unbatched = 0;
    int count = 0;
    int code;
    while ((code = statement->step()) == SQLITE_ROW) {
        ++count;
        // Taken before the row can be skipped. Otherwise a step made up wholly of skipped rows
        // would leave the key unmoved and be read again forever.
        step.lastKey = statement->columnInt(0);
        ManagedObject *object = materialize(*statement, layout);
        if (!object || object->hasChanges())
            continue;
        read.push_back(object);
        if (!object->m_fetchBatch)
            ++unbatched;
    }
    statement->reset();
    if (code != SQLITE_DONE)
        return Unexpected(sqliteError(StoreError::Code::FetchFailed, *m_connection));
    // Counts rows read, not objects kept: with 100 asked for, 100 rows of which 30 are kept is not
    // the end, while 99 rows is. If exactly 100 were left, one more empty step finds the end.
    step.atEnd = count < std::max(rows, 1);
    noteFetchBatch(read, unbatched);
    step.objects.reserve(qsizetype(read.size()));
    for (ManagedObject *object : read) {
        if (selection || request.predicate.evaluate(object))
            step.objects.append(object);
    }
    return step;
}

Expected<qsizetype, StoreError> ObjectContext::count(const FetchRequest &request)
{
    if (!isOnContextThread())
        return Unexpected(wrongThread());
    const EntityDescription *entity = model().entity(request.entityName);
    if (!entity)
        return Unexpected(StoreError{StoreError::Code::UnknownEntity, 0, request.entityName});
    const TranslationCache::Entry &translation =
        m_translations.entry(*entity, request.predicate, this);
    if (translation.unknownKey)
        return Unexpected(StoreError{StoreError::Code::UnknownKey, 0, *translation.unknownKey});
    // A copy: the fetch below may push this entry out of the cache.
    const std::optional<predicatesql::Selection> selection = translation.selection;
    // SQL can count only what is stored and only a translated predicate. In the other cases the
    // objects are fetched, with the limit already applied.
    if (!selection || hasPendingChanges(*entity->root())) {
        auto objects = fetch(request);
        if (!objects)
            return Unexpected(objects.error());
        return objects->size();
    }
    std::lock_guard lock(m_connection->mutex());
    const TableLayout &layout = tableLayout(*entity);
    const QList<const EntityDescription *> entities =
        request.includesSubentities ? entity->family() : QList<const EntityDescription *>{entity};
    sqlite::Statement *statement =
        m_connection->prepare(u"SELECT COUNT(*) FROM %1 t %2 WHERE %3 AND %4"_s.arg(
            layout.table, selection->joins, entityFilter(entities), selection->where));
    if (!statement)
        return Unexpected(sqliteError(StoreError::Code::FetchFailed, *m_connection));
    for (qsizetype i = 0; i < selection->bindings.size(); ++i)
        statement->bindVariant(int(i + 1), selection->bindings.at(i));
    // COUNT(*) gives one row even when nothing matches, so the absence of a row is a failure and
    // not a zero.
    if (statement->step() != SQLITE_ROW) {
        statement->reset();
        return Unexpected(sqliteError(StoreError::Code::FetchFailed, *m_connection));
    }
    qsizetype count = qsizetype(statement->columnInt(0));
    statement->reset();
    // A LIMIT in the query would apply to its single result row, not to the rows counted. So 40
    // matches with limit 10 are cut to 10 here, in agreement with fetch.
    if (request.limit > 0)
        count = std::min(count, request.limit);
    return count;
}

// Gives one value per object in the order of the fetch, duplicates included. The fetch must come
// first: it checks the thread and the entity name, which is why the entity is used below without a
// null check.
Expected<QVariantList, StoreError> ObjectContext::fetchValues(const FetchRequest &request,
                                                              const QString &keyPath)
{
    auto objects = fetch(request);
    if (!objects)
        return Unexpected(objects.error());
    const EntityDescription *entity = model().entity(request.entityName);
    if (!predicatesql::isKnownKeyPath(*entity, keyPath.split(u'.')))
        return Unexpected(StoreError{StoreError::Code::UnknownKey, 0, keyPath});
    QVariantList values;
    values.reserve(objects->size());
    for (const ManagedObject *object : std::as_const(*objects))
        values.append(object->value(keyPath));
    return values;
}

// Unlike resolve, this gives an error rather than null, and refuses an id made for another store,
// whose keys would point at unrelated rows here. An object deleted in memory counts as missing
// even while its row exists.
Expected<ManagedObject *, StoreError> ObjectContext::existingObject(const ObjectId &id)
{
    if (!isOnContextThread())
        return Unexpected(wrongThread());
    const EntityDescription *entity = model().entityWithId(id.entityId);
    if (id.store != m_store->serial() || !entity)
        return Unexpected(StoreError{StoreError::Code::UnknownEntity, 0, u"Foreign object id"_s});
    ManagedObject *object = resolve(*entity, id.primaryKey);
    if (!object || object->m_deleted)
        return Unexpected(
            StoreError{StoreError::Code::FetchFailed, SQLITE_NOTFOUND, u"No such object"_s});
    return object;
}

// Overwrites the object from its row, recording the old values for the change notification.
// Objects with unsaved changes are left alone so that the edits are not lost, and a missing row
// leaves the object as it was. After a successful read the notification is scheduled even if
// nothing differed.
void ObjectContext::refreshObject(ManagedObject *object)
{
    if (!object || object->m_context != this || object->hasChanges())
        return;
    std::lock_guard lock(m_connection->mutex());
    const TableLayout &layout = tableLayout(*object->m_entity);
    sqlite::Statement *statement = m_connection->prepare(
        u"SELECT %1 FROM %2 t WHERE t.Z_PK = ?"_s.arg(layout.select, layout.table));
    if (!statement)
        return;
    statement->bindInt(1, object->m_primaryKey);
    if (statement->step() != SQLITE_ROW) {
        statement->reset();
        return;
    }
    PreviousValues &previous = m_pending.previousValues;
    const EntityDescription &entity = *object->m_entity;
    bool attributesDiffer = false;
    for (const PropertyDescription *property : entity.properties()) {
        const int column = layout.columnOf.value(property);
        if (property->isAttribute()) {
            const QVariant current = object->attributeValue(*property);
            const QVariant value = statement->columnValue(column, property->type);
            if (!(value == current)) {
                // The old value is recorded before it is overwritten. An object with its own
                // values is updated at once; one that reads from its stored row gets a new row
                // only after the loop, so that the comparisons still see the old one.
                previous.insert(object, *property, current);
                attributesDiffer = true;
                if (object->m_values)
                    object->m_values[std::size_t(property->place)].value() = value;
            }
            continue;
        }
        ManagedObject::Slot &slot = object->link(*property);
        if (property->isToMany()) {
            // The list is only emptied and marked unloaded, without recording a previous value or
            // comparing it with the store.
            slot.setLoaded(false);
            slot.targets().clear();
        } else {
            const qint64 key = statement->isNull(column) ? 0 : statement->columnInt(column);
            // A loaded link is compared by its target's key, with 0 for none, and an unloaded one
            // by the key it holds. If the target has key 7 and the row says 9, the old object is
            // recorded and the slot becomes unloaded with key 9.
            const qint64 current =
                slot.isLoaded() ? (slot.target() ? slot.target()->m_primaryKey : 0) : slot.key();
            if (key != current) {
                previous.insert(object, *property,
                                slot.isLoaded() && slot.target()
                                    ? QVariant::fromValue(slot.target())
                                    : QVariant());
                slot.key() = key;
                slot.target() = nullptr;
                // Key 0 needs no query to know there is no target, so the link counts as loaded at
                // once.
                slot.setLoaded(key == 0);
            }
        }
    }
    // An object without slots reads its attributes from the row of the last read that changed
    // them: an unchanged row is not kept again.
    if (attributesDiffer && !object->m_values) {
        const auto id = std::size_t(entity.entityId());
        if (id < layout.columnsByEntity.size() && !layout.columnsByEntity[id].empty()) {
            object->m_row =
                StoredRow::read(*statement, entity, layout.columnsByEntity[id], m_rowArena);
        } else {
            std::vector<int> columns(std::size_t(entity.properties().size()), 0);
            for (const PropertyDescription *property : entity.properties())
                columns[std::size_t(property->index)] = layout.columnOf.value(property);
            object->m_row = StoredRow::read(*statement, entity, columns, m_rowArena);
        }
        object->dropChangedValues();
    }
    statement->reset();
    // Several refreshes before the notification goes out list the object once.
    if (!m_pending.updated.contains(object))
        m_pending.updated.append(object);
    scheduleNotification();
}

} // namespace tarnwick::platform
