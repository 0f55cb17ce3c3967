#include "paymentstablemodel.h"

#include "draggingpaymentsinfo.h"
#include "paymentcolumns.h"

#include <model/basepayment.h>
#include <resources/imageasset.h>
#include <resources/localizedstrings.h>

#include <QColor>
#include <QHash>
#include <QIcon>
#include <QMimeData>
#include <QSet>

#include <algorithm>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

const QIcon &statusIcon(const QString &name)
{
    static QHash<QString, QIcon> icons;
    auto found = icons.find(name);
    if (found == icons.end())
        found = icons.insert(name, QIcon(ImageAsset{name}.image()));
    return *found;
}

// The order of the list before any layout sorts it.
QList<platform::SortDescriptor> defaultSortDescriptors()
{
    return {{u"executionDate"_s, false},
            {u"title"_s, true},
            {u"currency"_s, true},
            {u"debitAccount.name"_s, true}};
}

/// The descriptors the rows are sorted by: the list's, then the payments' numbers, which the
/// list's live fetch is sorted by.
QList<platform::SortDescriptor> withNumbers(QList<platform::SortDescriptor> descriptors)
{
    const auto numbers = [](const platform::SortDescriptor &sort) { return sort.keyPath == u"id"; };
    if (std::none_of(descriptors.cbegin(), descriptors.cend(), numbers))
        descriptors.append({u"id"_s, true});
    return descriptors;
}

/// The order in which the objects were made: their keys grow with every insertion, also before
/// a save, and stay as they are when it writes them.
int compareCreation(const platform::ManagedObject &left, const platform::ManagedObject &right)
{
    const platform::ObjectId a = left.objectId();
    const platform::ObjectId b = right.objectId();
    if (a.primaryKey != b.primaryKey)
        return a.primaryKey < b.primaryKey ? -1 : 1;
    if (a.entityId != b.entityId)
        return a.entityId < b.entityId ? -1 : 1;
    return 0;
}

/// A few objects, each with its place in the list they were given, looked up for every row of a
/// long list: a flat table a quarter full, in which a row that is none of them costs one probe.
class SoughtObjects {
public:
    explicit SoughtObjects(const QList<platform::ManagedObject *> &objects)
    {
        std::size_t size = 16;
        while (size < std::size_t(objects.size()) * 4) {
            size *= 2;
            --m_shift;
        }
        m_mask = size - 1;
        m_slots.resize(size);
        for (qsizetype i = 0; i < objects.size(); ++i) {
            if (!objects.at(i))
                continue;
            std::size_t slot = slotOf(objects.at(i));
            while (m_slots[slot].object && m_slots[slot].object != objects.at(i))
                slot = (slot + 1) & m_mask;
            if (!m_slots[slot].object)
                m_slots[slot] = {objects.at(i), i};
        }
    }

    /// The first place of \a object in the list; -1 when it is not in it (or null).
    qsizetype indexOf(const platform::ManagedObject *object) const
    {
        if (!object)
            return -1;
        for (std::size_t slot = slotOf(object);; slot = (slot + 1) & m_mask) {
            const Slot &entry = m_slots[slot];
            if (entry.object == object)
                return entry.index;
            if (!entry.object)
                return -1;
        }
    }

private:
    struct Slot {
        const platform::ManagedObject *object = nullptr;
        qsizetype index = -1;
    };

    std::size_t slotOf(const platform::ManagedObject *object) const
    {
        // Fibonacci hashing: the product's top bits depend on every bit of the address.
        return std::size_t((quint64(quintptr(object)) * 0x9E3779B97F4A7C15ull) >> m_shift);
    }

    std::vector<Slot> m_slots;
    std::size_t m_mask = 0;
    /// 64 less the table's bits: 16 slots at first.
    int m_shift = 60;
};

/// Up to this many changed payments are looked for by their keys, each in a few steps; more, and
/// one walk over the rows finds them all.
constexpr qsizetype fewChanges = 8;

} // namespace

PaymentsTableModel::PaymentsTableModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_descriptors(defaultSortDescriptors())
    , m_sorter(std::make_unique<platform::ObjectSorter>(withNumbers(m_descriptors)))
{}

PaymentsTableModel::~PaymentsTableModel() = default;

int PaymentsTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(shownCount());
}

int PaymentsTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(paymentColumns().size()) + firstIdentified;
}

QVariant PaymentsTableModel::data(const QModelIndex &index, int role) const
{
    const Payment *shown = index.isValid() ? payment(index.row()) : nullptr;
    if (!shown)
        return {};
    if (index.column() == status) {
        if (role != Qt::DecorationRole)
            return {};
        const QString name = statusImageName(*shown);
        return name.isEmpty() ? QVariant() : QVariant(statusIcon(name));
    }
    const TableLayoutColumnID id = paymentColumns().at(index.column() - firstIdentified).id;
    switch (role) {
    case Qt::DisplayRole:
        return columnText(*shown, id);
    case Qt::TextAlignmentRole:
        if (id == TableLayoutColumnID::amount)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    case Qt::ForegroundRole:
        if ((id == TableLayoutColumnID::date && !isExecutionDateValid(*shown)) ||
            (id == TableLayoutColumnID::debitAccount && !isDebitAccountValid(*shown)))
            return QColor::fromRgbF(0.8f, 0.0f, 0.0f);
        return {};
    default:
        return {};
    }
}

QVariant PaymentsTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < firstIdentified ||
        section >= columnCount())
        return {};
    return LocalizedStrings::lookup(paymentColumns().at(section - firstIdentified).headerKey);
}

Qt::ItemFlags PaymentsTableModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.isValid())
        flags |= Qt::ItemIsDragEnabled;
    return flags;
}

QStringList PaymentsTableModel::mimeTypes() const
{
    return {DraggingPaymentsInfo::pasteboardType(), generationType()};
}

QString PaymentsTableModel::generationType()
{
    return u"application/x-tarnwick-payments-generation"_s;
}

QMimeData *PaymentsTableModel::mimeData(const QModelIndexList &indexes) const
{
    QList<int> rows;
    for (const QModelIndex &index : indexes)
        if (index.isValid() && !rows.contains(index.row()))
            rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    bool allNew = true;
    for (const int row : std::as_const(rows)) {
        const Payment *dragged = payment(row);
        if (!dragged || dragged->listGroup() != SidebarGroup::payments) {
            allNew = false;
            break;
        }
    }
    auto *data = new QMimeData;
    data->setData(DraggingPaymentsInfo::pasteboardType(),
                  DraggingPaymentsInfo::fromRows(allNew, rows).pasteboardString().toUtf8());
    data->setData(generationType(), QByteArray::number(m_generation));
    return data;
}

Qt::DropActions PaymentsTableModel::supportedDragActions() const
{
    return Qt::MoveAction;
}

QString PaymentsTableModel::identifier(int column)
{
    if (column < firstIdentified || column >= int(paymentColumns().size()) + firstIdentified)
        return {};
    return columnIDText(paymentColumns().at(column - firstIdentified).id);
}

int PaymentsTableModel::column(const QString &identifier)
{
    const std::optional<TableLayoutColumnID> id = columnIDFromText(identifier);
    return id ? static_cast<int>(*id) + firstIdentified : -1;
}

QList<Payment *> PaymentsTableModel::payments() const
{
    QList<Payment *> payments;
    payments.reserve(shownCount());
    for (qsizetype row = 0; row < shownCount(); ++row)
        payments.append(static_cast<Payment *>(objectAt(row)));
    return payments;
}

Payment *PaymentsTableModel::payment(int row) const
{
    if (row < 0 || row >= shownCount())
        return nullptr;
    return static_cast<Payment *>(objectAt(row));
}

int PaymentsTableModel::row(const Payment *payment) const
{
    if (!payment)
        return -1;
    // Where its keys sort it; a payment changed since the last merge is looked for row by row.
    if (m_gapSize == 0) {
        const qsizetype sorted = sortedPlace(*payment, m_objects, 0);
        if (sorted < m_objects.size() && m_objects.at(sorted) == payment)
            return int(sorted);
    }
    for (qsizetype row = 0; row < shownCount(); ++row)
        if (objectAt(row) == payment)
            return int(row);
    return -1;
}

void PaymentsTableModel::setPayments(const QList<Payment *> &payments)
{
    QList<platform::ManagedObject *> next;
    next.reserve(payments.size());
    for (Payment *payment : payments)
        next.append(payment);
    merge(std::move(next));
}

void PaymentsTableModel::mergeChanges(const platform::FetchedResultsController::Changes &changes)
{
    if (m_objects.isEmpty()) {
        QList<Payment *> payments;
        for (const QList<platform::ManagedObject *> *list : {&changes.inserted, &changes.updated})
            for (platform::ManagedObject *object : *list)
                if (auto *payment = dynamic_cast<Payment *>(object))
                    payments.append(payment);
        setPayments(payments);
        return;
    }
    // Where the changed payments are shown: a few by their keys, the rest (and those whose keys
    // changed) in one walk over the rows. A payment that left is only looked for, never read: it
    // may be deleted.
    QList<platform::ManagedObject *> changed;
    changed.reserve(changes.inserted.size() + changes.updated.size());
    qsizetype inserted = 0;
    for (const QList<platform::ManagedObject *> *list : {&changes.inserted, &changes.updated}) {
        for (platform::ManagedObject *object : *list)
            if (dynamic_cast<Payment *>(object))
                changed.append(object);
        if (list == &changes.inserted)
            inserted = changed.size();
    }
    std::vector<qsizetype> changedRows(std::size_t(changed.size()), -1);
    QList<platform::ManagedObject *> sought = changes.deleted;
    std::vector<qsizetype> soughtChanged;
    for (qsizetype i = 0; i < changed.size(); ++i) {
        if (changed.size() <= fewChanges) {
            const qsizetype row = sortedPlace(*changed.at(i), m_objects, 0);
            if (row < m_objects.size() && m_objects.at(row) == changed.at(i)) {
                changedRows[std::size_t(i)] = row;
                continue;
            }
            // A new payment not where its keys sort it is not shown.
            if (i < inserted)
                continue;
        }
        soughtChanged.push_back(i);
        sought.append(changed.at(i));
    }
    const std::vector<qsizetype> found = rowsOf(sought);
    std::vector<qsizetype> gone;
    for (qsizetype i = 0; i < changes.deleted.size(); ++i)
        if (found[std::size_t(i)] >= 0)
            gone.push_back(found[std::size_t(i)]);
    for (std::size_t i = 0; i < soughtChanged.size(); ++i)
        changedRows[std::size_t(soughtChanged[i])] = found[std::size_t(changes.deleted.size()) + i];
    std::sort(gone.begin(), gone.end());
    gone.erase(std::unique(gone.begin(), gone.end()), gone.end());
    // Shown ones stay (in the rows they have once the gone ones are out); the others are new.
    std::vector<qsizetype> stayed;
    QList<platform::ManagedObject *> newcomers;
    for (qsizetype i = 0; i < changed.size(); ++i) {
        const qsizetype row = changedRows[std::size_t(i)];
        if (row < 0) {
            newcomers.append(changed.at(i));
            continue;
        }
        const auto above = std::lower_bound(gone.cbegin(), gone.cend(), row);
        if (above == gone.cend() || *above != row)
            stayed.push_back(row - (above - gone.cbegin()));
    }
    std::sort(stayed.begin(), stayed.end());
    stayed.erase(std::unique(stayed.begin(), stayed.end()), stayed.end());

    removeRows(gone);
    const std::vector<qsizetype> moving = misplaced(stayed);
    // The changed rows that keep their place show their new values.
    qsizetype first = -1;
    qsizetype last = -1;
    for (const qsizetype row : stayed) {
        if (std::binary_search(moving.cbegin(), moving.cend(), row))
            continue;
        first = first < 0 ? row : first;
        last = row;
    }
    if (first >= 0)
        Q_EMIT dataChanged(index(int(first), 0), index(int(last), columnCount() - 1));
    moveRows(moving);

    // New rows, each where its keys sort it among the rows there are.
    sortRows(newcomers);
    std::vector<Placed> placed;
    placed.reserve(std::size_t(newcomers.size()));
    qsizetype from = 0;
    for (qsizetype i = 0; i < newcomers.size(); ++i) {
        from = sortedPlace(*newcomers.at(i), m_objects, from);
        placed.emplace_back(from + i, newcomers.at(i));
    }
    insertRows(placed);
}

void PaymentsTableModel::followRelatedChanges(const platform::ObjectsChange &change)
{
    if (m_objects.isEmpty() || change.updated.isEmpty())
        return;
    // Each key reached through a to-one: the entity at its end and the attribute read there.
    const platform::EntityDescription &listed = objectAt(0)->entity();
    std::vector<
        std::pair<const platform::EntityDescription *, const platform::PropertyDescription *>>
        related;
    for (const platform::SortDescriptor &sort : std::as_const(m_descriptors)) {
        const QStringList steps = sort.keyPath.split(u'.');
        const platform::PropertyDescription *link = listed.property(steps.first());
        if (steps.size() != 2 || !link || !link->isToOne() || !link->destination)
            continue;
        if (const platform::PropertyDescription *key = link->destination->property(steps.last()))
            related.emplace_back(link->destination->root(), key);
    }
    for (const platform::ManagedObject *object : change.updated) {
        for (const auto &[root, key] : related) {
            // A new object notes no previous values: any change of it counts.
            if (object->entity().root() == root &&
                (object->isInserted() || change.previousValues.contains(object, *key))) {
                merge(m_objects);
                return;
            }
        }
    }
}

void PaymentsTableModel::clear()
{
    ++m_generation;
    beginResetModel();
    m_objects.clear();
    m_gapAt = 0;
    m_gapSize = 0;
    endResetModel();
}

const QList<platform::SortDescriptor> &PaymentsTableModel::sortDescriptors() const
{
    return m_descriptors;
}

void PaymentsTableModel::setSortDescriptors(const QList<platform::SortDescriptor> &descriptors)
{
    // A row chosen again applies its layout again: a long list is not sorted again for it.
    if (descriptors == m_descriptors)
        return;
    m_descriptors = descriptors;
    m_sorter = std::make_unique<platform::ObjectSorter>(withNumbers(descriptors));
    merge(m_objects);
}

QList<platform::SortDescriptor> PaymentsTableModel::rowOrder() const
{
    return m_sorter->descriptors();
}

void PaymentsTableModel::sortByCreation(QList<platform::ManagedObject *> &objects)
{
    // A fetch mostly gives them in that order already.
    const auto created = [](const platform::ManagedObject *left,
                            const platform::ManagedObject *right) {
        return compareCreation(*left, *right) < 0;
    };
    if (!std::is_sorted(objects.cbegin(), objects.cend(), created))
        std::sort(objects.begin(), objects.end(), created);
}

void PaymentsTableModel::setSortedRows(QList<platform::ManagedObject *> rows)
{
    mergeSorted(std::move(rows));
}

void PaymentsTableModel::sortRows(QList<platform::ManagedObject *> &objects) const
{
    // The sort keeps the order of equal keys: in creation order, they stay in it.
    sortByCreation(objects);
    m_sorter->sort(objects);
}

int PaymentsTableModel::compareRows(const QList<QVariant> &leftKeys,
                                    const platform::ManagedObject &left,
                                    const platform::ManagedObject &right) const
{
    if (&left == &right)
        return 0;
    const int order = m_sorter->compareKeys(leftKeys, right);
    return order != 0 ? order : compareCreation(left, right);
}

qsizetype PaymentsTableModel::sortedPlace(const platform::ManagedObject &object,
                                          const QList<platform::ManagedObject *> &rows,
                                          qsizetype from) const
{
    const qsizetype to = rows.size();
    const QList<QVariant> keys = m_sorter->keysOf(object);
    // Galloping from `from`: a run of new rows sorted among themselves searches close to the
    // last one's place.
    qsizetype low = from;
    qsizetype step = 1;
    qsizetype high = from;
    while (high < to && compareRows(keys, object, *rows.at(high)) > 0) {
        low = high + 1;
        high = low + step;
        step *= 2;
    }
    high = std::min(high, to);
    while (low < high) {
        const qsizetype middle = low + (high - low) / 2;
        if (compareRows(keys, object, *rows.at(middle)) > 0)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

std::vector<qsizetype>
PaymentsTableModel::rowsOf(const QList<platform::ManagedObject *> &objects) const
{
    std::vector<qsizetype> rows(std::size_t(objects.size()), -1);
    if (objects.isEmpty() || m_objects.isEmpty())
        return rows;
    const SoughtObjects sought(objects);
    for (qsizetype row = 0; row < shownCount(); ++row)
        if (const qsizetype found = sought.indexOf(objectAt(row)); found >= 0)
            rows[std::size_t(found)] = row;
    return rows;
}

void PaymentsTableModel::removeRows(const std::vector<qsizetype> &rows)
{
    if (rows.empty())
        return;
    // From the bottom up: the rows between a run and the one below it go behind the gap.
    platform::ManagedObject **objects = m_objects.data();
    m_gapAt = m_objects.size();
    m_gapSize = 0;
    std::size_t end = rows.size();
    while (end > 0) {
        std::size_t start = end - 1;
        while (start > 0 && rows[start - 1] == rows[start] - 1)
            --start;
        const qsizetype first = rows[start];
        const qsizetype last = rows[end - 1];
        std::move_backward(objects + last + 1, objects + m_gapAt, objects + m_gapAt + m_gapSize);
        m_gapAt = last + 1;
        ++m_generation;
        beginRemoveRows({}, int(first), int(last));
        m_gapAt = first;
        m_gapSize += last - first + 1;
        endRemoveRows();
        end = start;
    }
    m_objects.remove(m_gapAt, m_gapSize);
    m_gapAt = 0;
    m_gapSize = 0;
}

void PaymentsTableModel::insertRows(const std::vector<Placed> &placed)
{
    if (placed.empty())
        return;
    // From the bottom up, into a gap at the end that rises run by run.
    const qsizetype count = qsizetype(placed.size());
    m_gapAt = m_objects.size();
    m_gapSize = count;
    m_objects.resize(m_objects.size() + count);
    platform::ManagedObject **objects = m_objects.data();
    std::size_t end = placed.size();
    while (end > 0) {
        std::size_t start = end - 1;
        while (start > 0 && placed[start - 1].first == placed[start].first - 1)
            --start;
        // The new rows above this run are not in yet.
        const qsizetype at = placed[start].first - qsizetype(start);
        const qsizetype length = qsizetype(end - start);
        std::move_backward(objects + at, objects + m_gapAt, objects + m_gapAt + m_gapSize);
        m_gapAt = at;
        ++m_generation;
        beginInsertRows({}, int(at), int(at + length - 1));
        for (std::size_t i = start; i < end; ++i)
            objects[m_gapAt + m_gapSize - length + qsizetype(i - start)] = placed[i].second;
        m_gapSize -= length;
        endInsertRows();
        end = start;
    }
    m_gapAt = 0;
}

std::vector<qsizetype> PaymentsTableModel::misplaced(const std::vector<qsizetype> &rows) const
{
    std::vector<qsizetype> moving;
    std::size_t i = 0;
    while (i < rows.size()) {
        // A run of changed rows next to each other stays where it is when it still sorts between
        // the rows around it, and in its own order.
        std::size_t end = i + 1;
        while (end < rows.size() && rows[end] == rows[end - 1] + 1)
            ++end;
        const platform::ManagedObject *above = rows[i] > 0 ? objectAt(rows[i] - 1) : nullptr;
        const platform::ManagedObject *below =
            rows[end - 1] + 1 < shownCount() ? objectAt(rows[end - 1] + 1) : nullptr;
        const platform::ManagedObject *previous = nullptr;
        std::vector<qsizetype> kept;
        bool ordered = true;
        for (std::size_t k = i; k < end; ++k) {
            const platform::ManagedObject &object = *objectAt(rows[k]);
            const QList<QVariant> keys = m_sorter->keysOf(object);
            if ((above && compareRows(keys, object, *above) < 0) ||
                (below && compareRows(keys, object, *below) > 0)) {
                moving.push_back(rows[k]);
                continue;
            }
            if (previous && compareRows(keys, object, *previous) < 0)
                ordered = false;
            previous = &object;
            kept.push_back(rows[k]);
        }
        if (!ordered)
            moving.insert(moving.end(), kept.cbegin(), kept.cend());
        i = end;
    }
    std::sort(moving.begin(), moving.end());
    return moving;
}

void PaymentsTableModel::moveRows(const std::vector<qsizetype> &moving)
{
    if (moving.empty())
        return;
    QList<platform::ManagedObject *> movers;
    movers.reserve(qsizetype(moving.size()));
    QList<platform::ManagedObject *> stayed;
    stayed.reserve(m_objects.size() - qsizetype(moving.size()));
    std::size_t next = 0;
    for (qsizetype row = 0; row < m_objects.size(); ++row) {
        if (next < moving.size() && moving[next] == row) {
            movers.append(m_objects.at(row));
            ++next;
        } else {
            stayed.append(m_objects.at(row));
        }
    }
    sortRows(movers);
    // Each mover after the rows that sort before it, found from the last mover's place on.
    QList<platform::ManagedObject *> sorted;
    sorted.reserve(m_objects.size());
    qsizetype from = 0;
    for (platform::ManagedObject *mover : std::as_const(movers)) {
        const qsizetype until = sortedPlace(*mover, stayed, from);
        sorted.append(stayed.cbegin() + from, stayed.cbegin() + until);
        sorted.append(mover);
        from = until;
    }
    sorted.append(stayed.cbegin() + from, stayed.cend());
    reorder(sorted);
}

void PaymentsTableModel::merge(QList<platform::ManagedObject *> next)
{
    sortRows(next);
    mergeSorted(std::move(next));
}

void PaymentsTableModel::mergeSorted(QList<platform::ManagedObject *> next)
{
    // The same rows in the same order (a change of values), or the first rows of an empty
    // list: no sets of a hundred thousand objects to tell which rows go and come.
    if (next == m_objects) {
        if (!m_objects.isEmpty())
            Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
        return;
    }
    if (m_objects.isEmpty()) {
        ++m_generation;
        beginInsertRows({}, 0, int(next.size() - 1));
        m_objects = std::move(next);
        endInsertRows();
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
        return;
    }
    const QSet<platform::ManagedObject *> nextSet(next.cbegin(), next.cend());
    std::vector<qsizetype> gone;
    for (qsizetype row = 0; row < m_objects.size(); ++row)
        if (!nextSet.contains(m_objects.at(row)))
            gone.push_back(row);
    removeRows(gone);

    // The rows that stay, in their new order, then the new ones.
    const QSet<platform::ManagedObject *> shown(m_objects.cbegin(), m_objects.cend());
    QList<platform::ManagedObject *> kept;
    kept.reserve(m_objects.size());
    std::vector<Placed> placed;
    for (qsizetype row = 0; row < next.size(); ++row) {
        if (shown.contains(next.at(row)))
            kept.append(next.at(row));
        else
            placed.emplace_back(row, next.at(row));
    }
    if (kept != m_objects)
        reorder(kept);
    insertRows(placed);
    // Values of the rows that stayed may have changed too.
    if (!m_objects.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void PaymentsTableModel::reorder(const QList<platform::ManagedObject *> &kept)
{
    ++m_generation;
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Only the rows a view holds on to are looked up: a walk over the new order with a few
    // entries, not an index of every row.
    const QModelIndexList persistent = persistentIndexList();
    QList<platform::ManagedObject *> held;
    held.reserve(persistent.size());
    for (const QModelIndex &old : persistent)
        held.append(m_objects.value(old.row()));
    const SoughtObjects sought(held);
    std::vector<int> newRows(std::size_t(held.size()), -1);
    for (int row = 0; !held.isEmpty() && row < kept.size(); ++row)
        if (const qsizetype found = sought.indexOf(kept.at(row)); found >= 0)
            newRows[std::size_t(found)] = row;
    QModelIndexList moved;
    moved.reserve(persistent.size());
    for (qsizetype i = 0; i < persistent.size(); ++i) {
        // Several indexes may hold one row: the first of them is the one looked up.
        const qsizetype first = held.at(i) ? sought.indexOf(held.at(i)) : -1;
        const int row = first < 0 ? -1 : newRows[std::size_t(first)];
        moved.append(row < 0 ? QModelIndex() : index(row, persistent.at(i).column()));
    }
    changePersistentIndexList(persistent, moved);
    m_objects = kept;
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

platform::ManagedObject *PaymentsTableModel::objectAt(qsizetype row) const
{
    return m_objects.at(row < m_gapAt ? row : row + m_gapSize);
}

} // namespace tarnwick
