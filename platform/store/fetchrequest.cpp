#include "fetchrequest.h"

#include "storevalue.h"

#include <QCollator>

#include <algorithm>

namespace tarnwick::platform {

struct ObjectSorter::Collators {
    QCollator localized;
    QCollator caseInsensitive;
};

ObjectSorter::ObjectSorter(QList<SortDescriptor> descriptors)
    : m_descriptors(std::move(descriptors))
    , m_collators(std::make_unique<Collators>())
{
    m_collators->caseInsensitive.setCaseSensitivity(Qt::CaseInsensitive);
}

ObjectSorter::~ObjectSorter() = default;

int ObjectSorter::compareValues(const QVariant &left, const QVariant &right,
                                qsizetype descriptor) const
{
    const SortDescriptor &sort = m_descriptors.at(descriptor);
    int order = 0;
    if (!left.isValid() || !right.isValid()) {
        order = left.isValid() ? 1 : (right.isValid() ? -1 : 0);
    } else if (left.metaType().id() == QMetaType::QString &&
               right.metaType().id() == QMetaType::QString &&
               sort.comparison != SortDescriptor::Comparison::CodePoint) {
        const QCollator &collator = sort.comparison == SortDescriptor::Comparison::Localized
                                        ? m_collators->localized
                                        : m_collators->caseInsensitive;
        order = collator.compare(left.toString(), right.toString());
    } else {
        order = storevalue::compareValues(left, right).value_or(0);
    }
    order = order < 0 ? -1 : (order > 0 ? 1 : 0);
    return sort.ascending ? order : -order;
}

int ObjectSorter::compare(const ManagedObject *left, const ManagedObject *right) const
{
    for (qsizetype i = 0; i < m_descriptors.size(); ++i) {
        const QString &key = m_descriptors.at(i).keyPath;
        const int order = compareValues(left->value(key), right->value(key), i);
        if (order != 0)
            return order;
    }
    return 0;
}

void ObjectSorter::sort(QList<ManagedObject *> &objects) const
{
    if (m_descriptors.isEmpty() || objects.size() < 2)
        return;
    struct Keyed {
        ManagedObject *object;
        QVariantList keys;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(std::size_t(objects.size()));
    for (ManagedObject *object : std::as_const(objects)) {
        Keyed entry{object, {}};
        entry.keys.reserve(m_descriptors.size());
        for (const SortDescriptor &sort : m_descriptors)
            entry.keys.append(object->value(sort.keyPath));
        keyed.push_back(std::move(entry));
    }
    std::stable_sort(keyed.begin(), keyed.end(), [this](const Keyed &a, const Keyed &b) {
        for (qsizetype i = 0; i < m_descriptors.size(); ++i) {
            const int order = compareValues(a.keys.at(i), b.keys.at(i), i);
            if (order != 0)
                return order < 0;
        }
        return false;
    });
    for (std::size_t i = 0; i < keyed.size(); ++i)
        objects[qsizetype(i)] = keyed[i].object;
}

} // namespace tarnwick::platform
