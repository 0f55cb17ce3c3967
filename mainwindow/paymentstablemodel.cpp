#include "paymentstablemodel.h"

#include "draggingpaymentsinfo.h"
#include "paymentcolumns.h"

#include <model/basepayment.h>
#include <resources/imageasset.h>
#include <resources/localizedstrings.h>

#include <QColor>
#include <QIcon>
#include <QMimeData>
#include <QSet>

#include <algorithm>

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

} // namespace

PaymentsTableModel::PaymentsTableModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_sorter(std::make_unique<platform::ObjectSorter>(defaultSortDescriptors()))
{}

PaymentsTableModel::~PaymentsTableModel() = default;

int PaymentsTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_objects.size());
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
    payments.reserve(m_objects.size());
    for (platform::ManagedObject *object : m_objects)
        payments.append(static_cast<Payment *>(object));
    return payments;
}

Payment *PaymentsTableModel::payment(int row) const
{
    if (row < 0 || row >= m_objects.size())
        return nullptr;
    return static_cast<Payment *>(m_objects.at(row));
}

int PaymentsTableModel::row(const Payment *payment) const
{
    return m_rows.value(payment, -1);
}

void PaymentsTableModel::setPayments(const QList<Payment *> &payments)
{
    QList<platform::ManagedObject *> next;
    next.reserve(payments.size());
    for (Payment *payment : payments)
        next.append(payment);
    merge(std::move(next));
}

void PaymentsTableModel::clear()
{
    ++m_generation;
    beginResetModel();
    m_objects.clear();
    m_rows.clear();
    endResetModel();
}

const QList<platform::SortDescriptor> &PaymentsTableModel::sortDescriptors() const
{
    return m_sorter->descriptors();
}

void PaymentsTableModel::setSortDescriptors(const QList<platform::SortDescriptor> &descriptors)
{
    m_sorter = std::make_unique<platform::ObjectSorter>(descriptors);
    merge(m_objects);
}

void PaymentsTableModel::merge(QList<platform::ManagedObject *> next)
{
    m_sorter->sort(next);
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
        indexRows();
        endInsertRows();
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
        return;
    }
    const QSet<platform::ManagedObject *> nextSet(next.cbegin(), next.cend());
    // Whether an object of `next` was shown already: `m_rows` holds the shown ones, and after
    // the removals only those that stay, which are the old ones `next` can hold.
    const auto shown = [this](platform::ManagedObject *object) { return m_rows.contains(object); };

    // Rows that go, as runs from the bottom up.
    bool removed = false;
    for (qsizetype last = m_objects.size() - 1; last >= 0; --last) {
        if (nextSet.contains(m_objects.at(last)))
            continue;
        qsizetype first = last;
        while (first > 0 && !nextSet.contains(m_objects.at(first - 1)))
            --first;
        ++m_generation;
        beginRemoveRows({}, int(first), int(last));
        m_objects.remove(first, last - first + 1);
        endRemoveRows();
        last = first;
        removed = true;
    }
    if (removed)
        indexRows();

    // The rows that stay, in their new order.
    QList<platform::ManagedObject *> kept;
    kept.reserve(m_objects.size());
    for (platform::ManagedObject *object : std::as_const(next))
        if (shown(object))
            kept.append(object);
    if (kept != m_objects)
        reorder(kept);

    // New rows, as runs from the top down: the rows above a run already match `next`.
    for (qsizetype first = 0; first < next.size(); ++first) {
        if (shown(next.at(first)))
            continue;
        qsizetype last = first;
        while (last + 1 < next.size() && !shown(next.at(last + 1)))
            ++last;
        ++m_generation;
        beginInsertRows({}, int(first), int(last));
        m_objects =
            m_objects.mid(0, first) + next.mid(first, last - first + 1) + m_objects.mid(first);
        endInsertRows();
        first = last;
    }
    indexRows();
    // Values of the rows that stayed may have changed too.
    if (!m_objects.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void PaymentsTableModel::reorder(const QList<platform::ManagedObject *> &kept)
{
    ++m_generation;
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    QHash<const platform::ManagedObject *, int> newRows;
    for (int row = 0; row < kept.size(); ++row)
        newRows.insert(kept.at(row), row);
    const QModelIndexList persistent = persistentIndexList();
    QModelIndexList moved;
    moved.reserve(persistent.size());
    for (const QModelIndex &old : persistent) {
        const int row = newRows.value(m_objects.value(old.row()), -1);
        moved.append(row < 0 ? QModelIndex() : index(row, old.column()));
    }
    changePersistentIndexList(persistent, moved);
    m_objects = kept;
    indexRows();
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void PaymentsTableModel::indexRows()
{
    m_rows.clear();
    m_rows.reserve(m_objects.size());
    for (int row = 0; row < m_objects.size(); ++row)
        m_rows.insert(m_objects.at(row), row);
}

} // namespace tarnwick
