#include "fetchrequest.h"

#include "storevalue.h"

#include "../decimal.h"

#include <QCollator>
#include <QDateTime>

#include <algorithm>
#include <optional>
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

namespace {

/// One sort key of every row, held typed where the whole column is of one kind, so that rows
/// compare without going through QVariant. The orders are those of `compareValues`.
struct KeyColumn {
    enum class Kind { Integer, Floating, Decimal, Text, Variant };

    Kind kind = Kind::Variant;
    bool ascending = true;
    std::vector<bool> missing;
    std::vector<qint64> integers;
    std::vector<double> floats;
    std::vector<const Decimal *> decimals;
    std::vector<const QString *> texts;

    template<typename T>
    static int order(const T &left, const T &right)
    {
        return left < right ? -1 : (right < left ? 1 : 0);
    }

    /// Compares rows `a` and `b` typed; only for columns of one kind.
    int compare(std::size_t a, std::size_t b) const
    {
        int result = 0;
        if (missing[a] || missing[b]) {
            result = missing[a] ? (missing[b] ? 0 : -1) : 1;
        } else {
            switch (kind) {
            case Kind::Integer:
                result = order(integers[a], integers[b]);
                break;
            case Kind::Floating:
                result = order(floats[a], floats[b]);
                break;
            case Kind::Decimal:
                result = order(*decimals[a], *decimals[b]);
                break;
            case Kind::Text:
                result = storevalue::compareCodePoints(*texts[a], *texts[b]);
                result = result < 0 ? -1 : (result > 0 ? 1 : 0);
                break;
            case Kind::Variant:
                break;
            }
        }
        return ascending ? result : -result;
    }
};

KeyColumn::Kind kindOf(const QVariant &value, SortDescriptor::Comparison comparison)
{
    switch (value.metaType().id()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Bool:
        return KeyColumn::Kind::Integer;
    case QMetaType::Double:
        return KeyColumn::Kind::Floating;
    case QMetaType::QString:
        return comparison == SortDescriptor::Comparison::CodePoint ? KeyColumn::Kind::Text
                                                                   : KeyColumn::Kind::Variant;
    default:
        return storevalue::isDecimal(value) ? KeyColumn::Kind::Decimal : KeyColumn::Kind::Variant;
    }
}

} // namespace

void ObjectSorter::sort(QList<ManagedObject *> &objects) const
{
    if (m_descriptors.isEmpty() || objects.size() < 2)
        return;
    // The keys are read once, into one block: row i's keys start at i * width.
    const std::size_t width = std::size_t(m_descriptors.size());
    const std::size_t count = std::size_t(objects.size());
    std::vector<QVariant> keys;
    keys.reserve(count * width);
    // Plain keys are looked up by name once per entity rather than once per object.
    const EntityDescription *entity = nullptr;
    std::vector<const PropertyDescription *> properties(width);
    for (ManagedObject *object : std::as_const(objects)) {
        if (&object->entity() != entity) {
            entity = &object->entity();
            for (std::size_t i = 0; i < width; ++i)
                properties[i] = entity->property(m_descriptors.at(qsizetype(i)).keyPath);
        }
        for (std::size_t i = 0; i < width; ++i) {
            keys.push_back(properties[i] ? object->value(*properties[i])
                                         : object->value(m_descriptors.at(qsizetype(i)).keyPath));
        }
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
    // Columns whose keys are all of one kind (or nil) compare typed.
    std::vector<KeyColumn> columns(width);
    for (std::size_t column = 0; column < width; ++column) {
        KeyColumn &typed = columns[column];
        const SortDescriptor &sort = m_descriptors.at(qsizetype(column));
        typed.ascending = sort.ascending;
        std::optional<KeyColumn::Kind> kind;
        for (std::size_t row = 0; row < count; ++row) {
            const QVariant &key = keys[row * width + column];
            if (!key.isValid())
                continue;
            // Integers, counts and booleans compare alike among each other; any other mix is
            // left to compareValues.
            const KeyColumn::Kind keyKind = kindOf(key, sort.comparison);
            if (keyKind == KeyColumn::Kind::Variant || (kind && *kind != keyKind)) {
                kind = KeyColumn::Kind::Variant;
                break;
            }
            kind = keyKind;
        }
        typed.kind = kind.value_or(KeyColumn::Kind::Integer);
        if (typed.kind == KeyColumn::Kind::Variant)
            continue;
        typed.missing.resize(count);
        for (std::size_t row = 0; row < count; ++row) {
            const QVariant &key = keys[row * width + column];
            typed.missing[row] = !key.isValid();
            switch (typed.kind) {
            case KeyColumn::Kind::Integer:
                typed.integers.push_back(key.isValid() ? key.toLongLong() : 0);
                break;
            case KeyColumn::Kind::Floating:
                typed.floats.push_back(key.isValid() ? key.toDouble() : 0.0);
                break;
            case KeyColumn::Kind::Decimal:
                typed.decimals.push_back(
                    key.isValid() ? static_cast<const Decimal *>(key.constData()) : nullptr);
                break;
            case KeyColumn::Kind::Text:
                typed.texts.push_back(key.isValid() ? static_cast<const QString *>(key.constData())
                                                    : nullptr);
                break;
            case KeyColumn::Kind::Variant:
                break;
            }
        }
    }
    std::vector<std::size_t> order(count);
    for (std::size_t row = 0; row < count; ++row)
        order[row] = row;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        for (std::size_t i = 0; i < width; ++i) {
            const int compared =
                columns[i].kind == KeyColumn::Kind::Variant
                    ? compareValues(keys[a * width + i], keys[b * width + i], qsizetype(i))
                    : columns[i].compare(a, b);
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
