#include "objectcontext.h"

#include "sqliteconnection.h"
#include "tomanyorder.h"

#include <sqlite3.h>

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace tarnwick::platform {

// Loading a to-many of many fetched objects at once: a walk through a fetched list that reads
// one to-many of each object would otherwise cost one query per object.

bool ObjectContext::prefetchToMany(const ManagedObject &owner, const PropertyDescription &property)
{
    constexpr std::size_t batchSize = 4000;
    if (!owner.m_fetchBatch || owner.m_inserted)
        return false;
    const bool childKey = property.storage == PropertyDescription::Storage::ChildForeignKey;
    if (!childKey && property.storage != PropertyDescription::Storage::JoinTable)
        return false;
    // The asking owner's slot is marked loaded already; its neighbours count only while
    // theirs are not.
    const std::vector<ManagedObject *> &batch = *owner.m_fetchBatch;
    std::vector<ManagedObject *> owners;
    owners.reserve(std::min(batchSize, batch.size() - owner.m_batchIndex));
    for (std::size_t i = owner.m_batchIndex; i < batch.size() && owners.size() < batchSize; ++i) {
        ManagedObject *other = batch[i];
        if (other != &owner &&
            (other->m_context != this || other->m_deleted || other->m_inserted ||
             !other->m_entity->isKindOf(property.owner) || other->link(property).isLoaded()))
            continue;
        owners.push_back(other);
    }
    if (owners.size() < 2)
        return false;

    std::lock_guard lock(m_connection->mutex());
    const TableLayout &layout = tableLayout(*property.destination);
    // The owner's key comes last, after the columns `materialize` reads.
    const int ownerColumn = int(layout.columnOf.size()) + 2;
    qint64 lowest = owners.front()->m_primaryKey;
    qint64 highest = lowest;
    for (const ManagedObject *each : owners) {
        lowest = std::min(lowest, each->m_primaryKey);
        highest = std::max(highest, each->m_primaryKey);
    }
    // Owners fetched together mostly lie together: then a scan of their key range, skipping the
    // rows of owners nobody asked for, is cheaper than a look-up per key.
    const bool dense = highest - lowest + 1 <= qint64(owners.size()) * 2;
    const QString among = dense ? u"BETWEEN ? AND ?"_s : u"IN (SELECT value FROM json_each(?))"_s;
    QString sql;
    if (childKey) {
        const PropertyDescription &inverse = *property.inverse;
        const QString column = u"t."_s + sqlite::quoted(inverse.column);
        sql = u"SELECT %1, %2 FROM %3 t WHERE %2 %4 ORDER BY %2, %5"_s.arg(
            layout.select, column, layout.table, among, toManyOrderTerms(property));
    } else {
        const QString ownerSide = property.joinReversed ? u"j.Z_DST"_s : u"j.Z_SRC"_s;
        const QString targetSide = property.joinReversed ? u"j.Z_SRC"_s : u"j.Z_DST"_s;
        sql = u"SELECT %1, %2 FROM %3 j JOIN %4 t ON t.Z_PK = %5 WHERE %2 %6 ORDER BY %2, %7"_s.arg(
            layout.select, ownerSide, sqlite::quoted(property.joinTable), layout.table, targetSide,
            among, toManyOrderTerms(property));
    }
    sqlite::Statement *statement = m_connection->prepare(sql);
    if (!statement)
        return false;
    std::unordered_map<qint64, ManagedObject *> byKey;
    byKey.reserve(owners.size());
    for (ManagedObject *each : owners)
        byKey.emplace(each->m_primaryKey, each);
    if (dense) {
        statement->bindInt(1, lowest);
        statement->bindInt(2, highest);
    } else {
        QString list = u"["_s;
        for (const ManagedObject *each : owners) {
            if (list.size() > 1)
                list += u',';
            list += QString::number(each->m_primaryKey);
        }
        list += u']';
        statement->bindText(1, list);
    }
    std::unordered_map<ManagedObject *, QList<ManagedObject *>> found;
    int code;
    while ((code = statement->step()) == SQLITE_ROW) {
        const auto holder = byKey.find(statement->columnInt(ownerColumn));
        if (holder == byKey.end())
            continue;
        ManagedObject *target = materialize(*statement, layout);
        if (!target || target->m_deleted)
            continue;
        if (childKey) {
            // A child moved elsewhere in memory no longer belongs here.
            const ManagedObject::Slot &back = target->link(*property.inverse);
            if (back.isLoaded() && back.target() != holder->second)
                continue;
        }
        found[holder->second].append(target);
    }
    statement->reset();
    if (code != SQLITE_DONE)
        return false;
    for (ManagedObject *each : owners) {
        // The asking owner took its own additions before it asked.
        const QList<ManagedObject *> added = std::exchange(each->unsavedAdditions(property), {});
        ManagedObject::Slot &slot = each->link(property);
        slot.setLoaded(true);
        const auto targets = found.find(each);
        slot.targets() = targets == found.end() ? QList<ManagedObject *>() : targets->second;
        ManagedObject::appendUnsaved(slot.targets(), added);
    }
    return true;
}

} // namespace tarnwick::platform
