#pragma once

#include "predicate.h"

#include "tarnwick_platform_export.h"

#include <QList>
#include <QString>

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
    struct Keys;

    QVariant key(const ManagedObject &object, qsizetype descriptor) const;

    QList<SortDescriptor> m_descriptors;
    std::unique_ptr<Keys> m_keys;
};

} // namespace tarnwick::platform
