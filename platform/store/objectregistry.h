#pragma once

#include "tarnwick_platform_export.h"

#include <QHash>
#include <QList>

#include <cstdint>
#include <vector>

namespace tarnwick::platform {

class ManagedObject;

/// A context's objects by table and primary key. A table's keys mostly run densely from 1, so
/// each table keeps its objects in an array indexed by key, which costs a few instructions per
/// look-up where a hash costs a hundred and a cache miss; keys far beyond the table's objects
/// (a damaged or sparse file) go to a hash instead, so that no key can make the array huge.
class TARNWICK_PLATFORM_EXPORT ObjectRegistry {
public:
    ManagedObject *find(int table, qint64 key) const
    {
        if (std::size_t(table) < m_tables.size()) {
            const Table &entries = m_tables[std::size_t(table)];
            if (key > 0 && std::uint64_t(key) < entries.byKey.size())
                return entries.byKey[std::size_t(key)];
            if (!entries.sparse.isEmpty())
                return entries.sparse.value(key);
        }
        return nullptr;
    }
    bool contains(int table, qint64 key) const { return find(table, key) != nullptr; }
    /// Replaces the object registered for the key, if any.
    void insert(int table, qint64 key, ManagedObject *object);
    void remove(int table, qint64 key);
    /// Makes room for keys up to `highestKey` in advance, as far as the array may grow.
    void reserve(int table, qint64 highestKey);
    qsizetype size() const { return m_size; }
    /// Every object once, table by table.
    QList<ManagedObject *> values() const;
    template<typename Visit>
    void forEach(Visit visit) const
    {
        for (const Table &entries : m_tables) {
            for (ManagedObject *object : entries.byKey) {
                if (object)
                    visit(object);
            }
            for (ManagedObject *object : entries.sparse)
                visit(object);
        }
    }

private:
    struct Table {
        /// Indexed by key; null where no object is registered.
        std::vector<ManagedObject *> byKey;
        /// Keys at or beyond `byKey`'s end.
        QHash<qint64, ManagedObject *> sparse;
        qsizetype count = 0;
    };
    Table &table(int table);
    /// Grows the array to hold `key` when the table's objects would still fill a fair part of
    /// it; false when the key stays in the hash.
    static bool grow(Table &entries, qint64 key);

    std::vector<Table> m_tables;
    qsizetype m_size = 0;
};

} // namespace tarnwick::platform
