/*
 * Keeps object pointers per table, in an array indexed by key or in a hash for the rest. Inserting
 * picks the place and may grow the array first, which moves hashed keys over; removal relies on
 * that split to look in one place only. Both keep the per-table count, which bounds growth, in
 * step with the total.
 */
#include "objectregistry.h"

#include <algorithm>

namespace tarnwick::platform {

namespace {

/// Keys the array may run ahead of the table's objects: it stays at least about half full, or
/// small.
constexpr std::uint64_t arraySlack = 4096;

} // namespace

ObjectRegistry::Table &ObjectRegistry::table(int table)
{
    const auto index = std::size_t(std::max(table, 0));
    // Resizing can move the tables, so a reference returned earlier may dangle.
    if (m_tables.size() <= index)
        m_tables.resize(index + 1);
    return m_tables[index];
}

bool ObjectRegistry::grow(Table &entries, qint64 key)
{
    // With no objects, keys up to 4097 pass (2 * 1 + 4096 = 4098); zero and negative keys stay
    // hashed.
    if (key <= 0 || std::uint64_t(key) >= 2 * std::uint64_t(entries.count + 1) + arraySlack)
        return false;
    // Growing by at least half keeps ascending inserts cheap: 4000 slots and key 4000 give 6000.
    const std::size_t size = std::max(
        {std::size_t(key) + 1, entries.byKey.size() + entries.byKey.size() / 2, std::size_t(64)});
    entries.byKey.resize(size, nullptr);
    // Keys the array now covers leave the hash, so that each key lives in one place.
    for (auto it = entries.sparse.begin(); it != entries.sparse.end();) {
        if (it.key() > 0 && std::uint64_t(it.key()) < size) {
            entries.byKey[std::size_t(it.key())] = it.value();
            it = entries.sparse.erase(it);
        } else {
            ++it;
        }
    }
    return true;
}

void ObjectRegistry::insert(int table, qint64 key, ManagedObject *object)
{
    Table &entries = this->table(table);
    if (key > 0 && (std::uint64_t(key) < entries.byKey.size() || grow(entries, key))) {
        ManagedObject *&entry = entries.byKey[std::size_t(key)];
        // A key that growth just moved out of the hash is found here, so it isn't counted twice.
        if (!entry) {
            ++entries.count;
            ++m_size;
        }
        entry = object;
        return;
    }
    if (!entries.sparse.contains(key)) {
        ++entries.count;
        ++m_size;
    }
    entries.sparse.insert(key, object);
}

void ObjectRegistry::remove(int table, qint64 key)
{
    if (std::size_t(table) >= m_tables.size())
        return;
    Table &entries = m_tables[std::size_t(table)];
    if (key > 0 && std::uint64_t(key) < entries.byKey.size()) {
        ManagedObject *&entry = entries.byKey[std::size_t(key)];
        if (entry) {
            entry = nullptr;
            --entries.count;
            --m_size;
        }
        return;
    }
    if (entries.sparse.remove(key)) {
        --entries.count;
        --m_size;
    }
}

void ObjectRegistry::reserve(int table, qint64 highestKey)
{
    Table &entries = this->table(table);
    // A refused key leaves the array as it is, without partial growth.
    if (highestKey > 0 && std::uint64_t(highestKey) >= entries.byKey.size())
        grow(entries, highestKey);
}

QList<ManagedObject *> ObjectRegistry::values() const
{
    QList<ManagedObject *> result;
    result.reserve(m_size);
    forEach([&result](ManagedObject *object) { result.append(object); });
    return result;
}

} // namespace tarnwick::platform
