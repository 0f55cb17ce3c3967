#include "fetchrequest.h"

#include "storevalue.h"

#include "../decimal.h"

#include <QCollator>
#include <QDateTime>

#include <algorithm>
#include <optional>
#include <vector>

namespace tarnwick::platform {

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

/// A key path's steps, each resolved once per entity it meets: the value of a path through
/// to-ones is read without splitting the path or looking up its names per object. Any other
/// path (computed keys, to-manys, "@count") is read as `ManagedObject::value` reads it.
class KeyPathSteps {
public:
    explicit KeyPathSteps(const QString &keyPath)
        : m_keyPath(keyPath)
        , m_names(keyPath.split(u'.'))
        , m_steps(std::size_t(m_names.size()))
    {}

    QVariant value(const ManagedObject &object) const
    {
        const ManagedObject *current = &object;
        const std::size_t last = m_steps.size() - 1;
        for (std::size_t i = 0;; ++i) {
            const PropertyDescription *property = step(i, current->entity());
            if (!property || (i < last && !property->isToOne()))
                return i == 0 ? current->value(m_keyPath) : slowValue(*current, i);
            if (i == last)
                return current->value(*property);
            current = current->object(*property);
            if (!current)
                return {};
        }
    }

private:
    struct Step {
        const EntityDescription *entity = nullptr;
        const PropertyDescription *property = nullptr;
    };

    const PropertyDescription *step(std::size_t index, const EntityDescription &entity) const
    {
        Step &step = m_steps[index];
        if (step.entity != &entity) {
            step.entity = &entity;
            step.property = entity.property(m_names.at(qsizetype(index)));
        }
        return step.property;
    }

    /// The rest of the path from step \a from on, the way `ManagedObject::value` reads it.
    QVariant slowValue(const ManagedObject &object, std::size_t from) const
    {
        return object.value(m_names.mid(qsizetype(from)).join(u'.'));
    }

    QString m_keyPath;
    QStringList m_names;
    mutable std::vector<Step> m_steps;
};

} // namespace

struct ObjectSorter::Keys {
    QCollator localized;
    QCollator caseInsensitive;
    /// Each descriptor's key path, resolved once per entity it meets.
    std::vector<KeyPathSteps> paths;
};

ObjectSorter::ObjectSorter(QList<SortDescriptor> descriptors)
    : m_descriptors(std::move(descriptors))
    , m_keys(std::make_unique<Keys>())
{
    m_keys->caseInsensitive.setCaseSensitivity(Qt::CaseInsensitive);
    m_keys->paths.reserve(std::size_t(m_descriptors.size()));
    for (const SortDescriptor &sort : std::as_const(m_descriptors))
        m_keys->paths.emplace_back(sort.keyPath);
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
                                        ? m_keys->localized
                                        : m_keys->caseInsensitive;
        order = collator.compare(left.toString(), right.toString());
    } else {
        order = storevalue::compareValues(left, right).value_or(0);
    }
    order = order < 0 ? -1 : (order > 0 ? 1 : 0);
    return sort.ascending ? order : -order;
}

QVariant ObjectSorter::key(const ManagedObject &object, qsizetype descriptor) const
{
    return m_keys->paths[std::size_t(descriptor)].value(object);
}

int ObjectSorter::compare(const ManagedObject *left, const ManagedObject *right) const
{
    for (qsizetype i = 0; i < m_descriptors.size(); ++i) {
        const int order = compareValues(key(*left, i), key(*right, i), i);
        if (order != 0)
            return order;
    }
    return 0;
}

QList<QVariant> ObjectSorter::keysOf(const ManagedObject &object) const
{
    QList<QVariant> keys;
    keys.reserve(m_descriptors.size());
    for (qsizetype i = 0; i < m_descriptors.size(); ++i)
        keys.append(key(object, i));
    return keys;
}

int ObjectSorter::compareKeys(const QList<QVariant> &left, const ManagedObject &right) const
{
    for (qsizetype i = 0; i < m_descriptors.size(); ++i) {
        const int order = compareValues(left.at(i), key(right, i), i);
        if (order != 0)
            return order;
    }
    return 0;
}

struct ObjectSorter::Table {
    explicit Table(std::size_t keysPerRow)
        : width(keysPerRow)
        , columns(keysPerRow)
    {}
    /// The keys of every row, in one block: row i's keys start at i * width.
    std::size_t width;
    std::vector<QVariant> keys;
    std::vector<KeyColumn> columns;
    /// The columns that order anything.
    std::vector<std::size_t> compared;
    std::size_t rows() const { return width == 0 ? 0 : keys.size() / width; }
};

void ObjectSorter::readKeys(Table &table, const ManagedObject *const *objects,
                            std::size_t count) const
{
    // Keys are looked up by name once per entity rather than once per object, the steps of a
    // key path through to-ones too.
    const std::vector<KeyPathSteps> &paths = m_keys->paths;
    table.keys.reserve(table.keys.size() + count * table.width);
    for (std::size_t row = 0; row < count; ++row) {
        for (std::size_t i = 0; i < table.width; ++i)
            table.keys.push_back(paths[i].value(*objects[row]));
    }
}

void ObjectSorter::typeColumns(Table &table) const
{
    for (std::size_t column = 0; column < table.width; ++column)
        typeColumn(table, column);
}

void ObjectSorter::typeColumn(Table &table, std::size_t column) const
{
    const std::size_t width = table.width;
    const std::size_t count = table.rows();
    std::vector<QVariant> &keys = table.keys;
    // A column of dates only orders as its milliseconds do, which compare without a QDateTime.
    bool dates = true;
    for (std::size_t row = 0; row < count && dates; ++row) {
        const QVariant &key = keys[row * width + column];
        dates = !key.isValid() || key.metaType().id() == QMetaType::QDateTime;
    }
    if (dates) {
        for (std::size_t row = 0; row < count; ++row) {
            QVariant &key = keys[row * width + column];
            if (key.isValid())
                key = QVariant(
                    qint64(static_cast<const QDateTime *>(key.constData())->toMSecsSinceEpoch()));
        }
    }
    // A column whose keys are all of one kind (or nil) compares typed.
    KeyColumn &typed = table.columns[column];
    const SortDescriptor &sort = m_descriptors.at(qsizetype(column));
    typed.ascending = sort.ascending;
    std::optional<KeyColumn::Kind> kind;
    for (std::size_t row = 0; row < count; ++row) {
        const QVariant &key = keys[row * width + column];
        if (!key.isValid())
            continue;
        // Integers, counts and booleans compare alike among each other; any other mix is left
        // to compareValues.
        const KeyColumn::Kind keyKind = kindOf(key, sort.comparison);
        if (keyKind == KeyColumn::Kind::Variant || (kind && *kind != keyKind)) {
            kind = KeyColumn::Kind::Variant;
            break;
        }
        kind = keyKind;
    }
    typed.kind = kind.value_or(KeyColumn::Kind::Integer);
    if (typed.kind == KeyColumn::Kind::Variant) {
        table.compared.push_back(column);
        return;
    }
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
            typed.decimals.push_back(key.isValid() ? static_cast<const Decimal *>(key.constData())
                                                   : nullptr);
            break;
        case KeyColumn::Kind::Text:
            typed.texts.push_back(key.isValid() ? static_cast<const QString *>(key.constData())
                                                : nullptr);
            break;
        case KeyColumn::Kind::Variant:
            break;
        }
    }
    // A typed column in which every row has the same key orders nothing: it is left out, so
    // that rows tied on one key are not compared again on keys they all share (one currency,
    // one account).
    bool constant = true;
    for (std::size_t row = 1; row < count && constant; ++row)
        constant = typed.compare(0, row) == 0;
    if (!constant)
        table.compared.push_back(column);
}

bool ObjectSorter::less(const Table &table, std::size_t a, std::size_t b) const
{
    for (const std::size_t i : table.compared) {
        const int result = table.columns[i].kind == KeyColumn::Kind::Variant
                               ? compareValues(table.keys[a * table.width + i],
                                               table.keys[b * table.width + i], qsizetype(i))
                               : table.columns[i].compare(a, b);
        if (result != 0)
            return result < 0;
    }
    return false;
}

void ObjectSorter::sort(QList<ManagedObject *> &objects) const
{
    if (m_descriptors.isEmpty() || objects.size() < 2)
        return;
    Table table(std::size_t(m_descriptors.size()));
    const std::size_t count = std::size_t(objects.size());
    readKeys(table, objects.constData(), count);
    typeColumns(table);
    std::vector<std::size_t> order(count);
    for (std::size_t row = 0; row < count; ++row)
        order[row] = row;
    const KeyColumn *single =
        table.compared.size() == 1 ? &table.columns[table.compared.front()] : nullptr;
    if (single && single->kind == KeyColumn::Kind::Integer) {
        // One key of whole numbers (dates among them): the rows sort as a block of numbers,
        // without going back to the columns for every comparison.
        struct Row {
            qint64 key;
            std::size_t index;
            bool missing;
        };
        std::vector<Row> rows(count);
        for (std::size_t row = 0; row < count; ++row)
            rows[row] = {single->integers[row], row, single->missing[row]};
        // Nil first when ascending, as `KeyColumn::compare` orders it.
        const bool ascending = single->ascending;
        std::stable_sort(rows.begin(), rows.end(), [ascending](const Row &a, const Row &b) {
            if (a.missing || b.missing)
                return ascending ? (a.missing && !b.missing) : (b.missing && !a.missing);
            return ascending ? a.key < b.key : b.key < a.key;
        });
        for (std::size_t row = 0; row < count; ++row)
            order[row] = rows[row].index;
    } else if (!table.compared.empty()) {
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return less(table, a, b); });
    }
    const QList<ManagedObject *> unsorted = objects;
    for (std::size_t i = 0; i < count; ++i)
        objects[qsizetype(i)] = unsorted[qsizetype(order[i])];
}

SortInSteps::SortInSteps(const ObjectSorter &sorter, QList<ManagedObject *> objects)
    : m_sorter(sorter)
    , m_objects(std::move(objects))
    , m_table(std::make_unique<ObjectSorter::Table>(std::size_t(sorter.descriptors().size())))
{
    m_table->keys.reserve(std::size_t(m_objects.size()) * m_table->width);
}

SortInSteps::~SortInSteps() = default;

bool SortInSteps::step(std::size_t work)
{
    const std::size_t count = std::size_t(m_objects.size());
    if (m_sorter.descriptors().isEmpty() || count < 2)
        return true;
    std::size_t done = 0;
    const std::size_t width = m_table->width;
    while (m_read < count && done < work) {
        const std::size_t rows = std::min(count - m_read, std::max<std::size_t>(1, work / width));
        m_sorter.readKeys(*m_table, m_objects.constData() + m_read, rows);
        m_read += rows;
        done += rows * width;
    }
    if (m_read < count)
        return false;
    if (m_typed < width) {
        // A column at a time, over every row: a few passes that compare nothing.
        m_sorter.typeColumn(*m_table, m_typed++);
        if (m_typed < width)
            return false;
        m_order.resize(count);
        for (std::size_t row = 0; row < count; ++row)
            m_order[row] = row;
        m_merged.resize(count);
        if (m_table->compared.empty())
            m_run = count;
        return false;
    }
    // Merged bottom up, a pair of runs at a time, the left run first among equals: as stable as
    // the one-go sort, and so in the same order.
    while (m_run < count && done < work) {
        const std::size_t middle = std::min(m_at + m_run, count);
        const std::size_t end = std::min(m_at + 2 * m_run, count);
        std::size_t left = m_at;
        std::size_t right = middle;
        std::size_t out = m_at;
        while (left < middle && right < end) {
            if (m_sorter.less(*m_table, m_order[right], m_order[left]))
                m_merged[out++] = m_order[right++];
            else
                m_merged[out++] = m_order[left++];
        }
        while (left < middle)
            m_merged[out++] = m_order[left++];
        while (right < end)
            m_merged[out++] = m_order[right++];
        done += end - m_at;
        m_at = end;
        if (m_at >= count) {
            m_order.swap(m_merged);
            m_run *= 2;
            m_at = 0;
        }
    }
    return m_run >= count;
}

QList<ManagedObject *> SortInSteps::take()
{
    if (m_order.size() == std::size_t(m_objects.size())) {
        QList<ManagedObject *> sorted;
        sorted.reserve(m_objects.size());
        for (const std::size_t row : m_order)
            sorted.append(m_objects.at(qsizetype(row)));
        m_order.clear();
        return sorted;
    }
    return std::move(m_objects);
}

} // namespace tarnwick::platform
