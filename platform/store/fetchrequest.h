#pragma once

#include "predicate.h"

#include "tarnwick_platform_export.h"

#include <QList>
#include <QString>

#include <cstddef>
#include <memory>
#include <vector>

namespace tarnwick::platform {

/// One sort key. Texts sort by code point unless a localized comparison is asked for; nil sorts
/// first when ascending; decimals by value.
struct TARNWICK_PLATFORM_EXPORT SortDescriptor {
    enum class Comparison { CodePoint, Localized, LocalizedCaseInsensitive };

    QString keyPath;
    bool ascending = true;
    Comparison comparison = Comparison::CodePoint;

    friend bool operator==(const SortDescriptor &, const SortDescriptor &) = default;
};

/// What to fetch: objects of an entity (and of its sub-entities) that match the predicate, in
/// the order of the sort descriptors, at most `limit` of them (0 = all).
struct TARNWICK_PLATFORM_EXPORT FetchRequest {
    QString entityName;
    Predicate predicate;
    QList<SortDescriptor> sortDescriptors;
    qsizetype limit = 0;
    bool includesSubentities = true;
};

/// Orders objects by sort descriptors, comparing keys read once per object.
class TARNWICK_PLATFORM_EXPORT ObjectSorter {
public:
    explicit ObjectSorter(QList<SortDescriptor> descriptors);
    ~ObjectSorter();
    ObjectSorter(const ObjectSorter &) = delete;
    ObjectSorter &operator=(const ObjectSorter &) = delete;

    void sort(QList<ManagedObject *> &objects) const;
    /// Negative, zero or positive, as `left` sorts before, with or after `right`.
    int compare(const ManagedObject *left, const ManagedObject *right) const;
    int compareValues(const QVariant &left, const QVariant &right, qsizetype descriptor) const;
    /// The sort keys of \a object, one per descriptor: for comparing one object with many
    /// (`compareKeys`) without reading its keys again each time.
    QList<QVariant> keysOf(const ManagedObject &object) const;
    /// As `compare`, with the left object's keys read before (`keysOf`).
    int compareKeys(const QList<QVariant> &left, const ManagedObject &right) const;
    const QList<SortDescriptor> &descriptors() const { return m_descriptors; }

private:
    friend class SortInSteps;
    struct Keys;
    struct Table;

    /// Appends the keys of `objects` to `table`.
    void readKeys(Table &table, const ManagedObject *const *objects, std::size_t count) const;
    /// Types the columns of a table whose keys are all read.
    void typeColumns(Table &table) const;
    /// Types one column of such a table; the columns are typed in their order.
    void typeColumn(Table &table, std::size_t column) const;
    /// Whether row `a` of `table` sorts before row `b`.
    bool less(const Table &table, std::size_t a, std::size_t b) const;

    QVariant key(const ManagedObject &object, qsizetype descriptor) const;

    QList<SortDescriptor> m_descriptors;
    std::unique_ptr<Keys> m_keys;
};

/// `ObjectSorter::sort` done a bounded piece at a time, giving the same order, so that a long
/// list is sorted between the turns of the event loop. The sorter must outlive it.
class TARNWICK_PLATFORM_EXPORT SortInSteps {
public:
    SortInSteps(const ObjectSorter &sorter, QList<ManagedObject *> objects);
    ~SortInSteps();
    SortInSteps(const SortInSteps &) = delete;
    SortInSteps &operator=(const SortInSteps &) = delete;

    /// Goes on for about `work` more keys read or comparisons; true once the objects are sorted.
    bool step(std::size_t work);
    /// The sorted objects, once `step` said so.
    QList<ManagedObject *> take();

private:
    const ObjectSorter &m_sorter;
    QList<ManagedObject *> m_objects;
    std::unique_ptr<ObjectSorter::Table> m_table;
    /// Objects whose keys are read.
    std::size_t m_read = 0;
    /// Columns typed.
    std::size_t m_typed = 0;
    /// The order so far, runs of `m_run` rows sorted, and where the pass has come.
    std::vector<std::size_t> m_order;
    std::vector<std::size_t> m_merged;
    std::size_t m_run = 1;
    std::size_t m_at = 0;
};

} // namespace tarnwick::platform
