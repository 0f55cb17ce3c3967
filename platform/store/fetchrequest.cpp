#include "fetchrequest.h"

#include "storevalue.h"

#include <QCollator>
#include <QDateTime>

#include <algorithm>
#include <vector>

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
    // The keys are read once, into one block: row i's keys start at i * width.
    const std::size_t width = std::size_t(m_descriptors.size());
    const std::size_t count = std::size_t(objects.size());
    std::vector<QVariant> keys;
    keys.reserve(count * width);
    for (ManagedObject *object : std::as_const(objects)) {
        for (const SortDescriptor &sort : m_descriptors)
            keys.push_back(object->value(sort.keyPath));
    }
    // A column of dates only orders as its milliseconds do, which compare without a QDateTime.
    for (std::size_t column = 0; column < width; ++column) {
        bool dates = true;
        for (std::size_t row = 0; row < count && dates; ++row) {
            const QVariant &key = keys[row * width + column];
            dates = !key.isValid() || key.metaType().id() == QMetaType::QDateTime;
        }
        if (!dates)
            continue;
        for (std::size_t row = 0; row < count; ++row) {
            QVariant &key = keys[row * width + column];
            if (key.isValid())
                key = QVariant(
                    qint64(static_cast<const QDateTime *>(key.constData())->toMSecsSinceEpoch()));
        }
    }
    std::vector<std::size_t> order(count);
    for (std::size_t row = 0; row < count; ++row)
        order[row] = row;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        for (std::size_t i = 0; i < width; ++i) {
            const int compared =
                compareValues(keys[a * width + i], keys[b * width + i], qsizetype(i));
            if (compared != 0)
                return compared < 0;
        }
        return false;
    });
    const QList<ManagedObject *> unsorted = objects;
    for (std::size_t i = 0; i < count; ++i)
        objects[qsizetype(i)] = unsorted[qsizetype(order[i])];
}

} // namespace tarnwick::platform
