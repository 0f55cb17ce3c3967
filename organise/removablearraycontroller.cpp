#include "removablearraycontroller.h"

#include <platform/store/managedobject.h>
#include <platform/store/objectcontext.h>

#include <QItemSelectionModel>

#include <algorithm>

namespace tarnwick {

using platform::ManagedObject;

RemovableArrayController::RemovableArrayController(QString entityName, QObject *parent)
    : QAbstractTableModel(parent)
    , m_entityName(std::move(entityName))
    , m_selection(new QItemSelectionModel(this, this))
{
    connect(m_selection, &QItemSelectionModel::selectionChanged, this,
            [this] { Q_EMIT selectedObjectsChanged(); });
}

RemovableArrayController::~RemovableArrayController() = default;

void RemovableArrayController::setManagedObjectContext(platform::ObjectContext *context)
{
    if (m_context == context)
        return;
    disconnect(m_contextConnection);
    disconnect(m_contextGoneConnection);
    m_context = context;
    if (context) {
        m_contextConnection = connect(context, &platform::ObjectContext::objectsDidChange, this,
                                      &RemovableArrayController::contextChanged);
        // The objects die with their context: the list must not show them a moment longer.
        m_contextGoneConnection = connect(context, &QObject::destroyed, this, [this] {
            m_content.clear();
            rearrange();
        });
    }
    fetch();
}

void RemovableArrayController::setColumns(QList<Column> columns)
{
    beginResetModel();
    m_columns = std::move(columns);
    endResetModel();
}

void RemovableArrayController::setSortDescriptors(QList<platform::SortDescriptor> descriptors)
{
    m_sortDescriptors = std::move(descriptors);
}

void RemovableArrayController::setFilterPredicate(std::optional<platform::Predicate> predicate)
{
    m_filter = std::move(predicate);
    rearrange();
}

void RemovableArrayController::fetch()
{
    m_content.clear();
    if (m_context) {
        platform::FetchRequest request;
        request.entityName = m_entityName;
        if (auto fetched = m_context->fetch(request))
            m_content = *fetched;
    }
    rearrange();
}

ManagedObject *RemovableArrayController::objectAt(int row) const
{
    return row >= 0 && row < m_arranged.size() ? m_arranged.at(row) : nullptr;
}

QList<ManagedObject *> RemovableArrayController::selectedObjects() const
{
    QList<ManagedObject *> objects;
    for (int row : selectionIndexes())
        objects.append(m_arranged.at(row));
    return objects;
}

QList<int> RemovableArrayController::selectionIndexes() const
{
    QList<int> rows;
    for (const QModelIndex &index : m_selection->selectedRows())
        if (index.row() < m_arranged.size())
            rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void RemovableArrayController::setSelectedObjects(const QList<ManagedObject *> &objects)
{
    QItemSelection selection;
    for (ManagedObject *object : objects) {
        const qsizetype row = m_arranged.indexOf(object);
        if (row >= 0)
            selection.select(index(int(row), 0), index(int(row), std::max(0, columnCount() - 1)));
    }
    m_selection->select(selection, QItemSelectionModel::ClearAndSelect);
    if (!selection.isEmpty())
        m_selection->setCurrentIndex(selection.first().topLeft(), QItemSelectionModel::NoUpdate);
}

void RemovableArrayController::addObject(ManagedObject *object)
{
    if (!object || m_content.contains(object))
        return;
    m_content.append(object);
    // What the user adds is shown even when the filter would hide it, so that it can be edited.
    {
        const int row = int(m_arranged.size());
        beginInsertRows(QModelIndex(), row, row);
        m_arranged.append(object);
        endInsertRows();
    }
    if (m_selectsInsertedObjects)
        setSelectedObjects({object});
}

void RemovableArrayController::add()
{
    if (!m_context)
        return;
    addObject(m_context->insertObject(m_entityName));
}

void RemovableArrayController::remove()
{
    const QList<ManagedObject *> selected = selectedObjects();
    if (selected.isEmpty() || !m_context)
        return;
    forget(selected);
    for (ManagedObject *object : selected)
        m_context->deleteObject(object);
}

void RemovableArrayController::removeObject(ManagedObject *object)
{
    if (!object || !m_context)
        return;
    forget({object});
    m_context->deleteObject(object);
}

int RemovableArrayController::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_arranged.size());
}

int RemovableArrayController::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant RemovableArrayController::data(const QModelIndex &index, int role) const
{
    if (!isListed(index))
        return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    const Column &column = m_columns.at(index.column());
    if (!column.display)
        return {};
    return column.display(*m_arranged.at(index.row()));
}

bool RemovableArrayController::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!isListed(index) || role != Qt::EditRole)
        return false;
    const Column &column = m_columns.at(index.column());
    if (!column.edit)
        return false;
    column.edit(*m_arranged.at(index.row()), value.toString());
    Q_EMIT dataChanged(index, index);
    return true;
}

Qt::ItemFlags RemovableArrayController::flags(const QModelIndex &index) const
{
    if (!isListed(index))
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (m_columns.at(index.column()).edit)
        flags |= Qt::ItemIsEditable;
    return flags;
}

QVariant RemovableArrayController::headerData(int section, Qt::Orientation orientation,
                                              int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= m_columns.size())
        return {};
    return m_columns.at(section).title;
}

bool RemovableArrayController::isListed(const QModelIndex &index) const
{
    return index.isValid() && index.model() == this && index.row() < m_arranged.size() &&
           index.column() < m_columns.size();
}

bool RemovableArrayController::passesFilter(const ManagedObject *object) const
{
    return !m_filter || m_filter->evaluate(object);
}

void RemovableArrayController::rearrange()
{
    // The selection outlives the new order, as far as its objects are still listed.
    const QList<ManagedObject *> selected = selectedObjects();
    beginResetModel();
    m_arranged.clear();
    for (ManagedObject *object : std::as_const(m_content))
        if (passesFilter(object))
            m_arranged.append(object);
    if (!m_sortDescriptors.isEmpty())
        platform::ObjectSorter(m_sortDescriptors).sort(m_arranged);
    endResetModel();
    setSelectedObjects(selected);
    Q_EMIT selectedObjectsChanged();
}

void RemovableArrayController::forget(const QList<ManagedObject *> &objects)
{
    bool listed = false;
    for (ManagedObject *object : objects) {
        m_content.removeOne(object);
        listed = m_arranged.contains(object) || listed;
    }
    if (!listed)
        return;
    const QList<ManagedObject *> selected = selectedObjects();
    beginResetModel();
    m_arranged.removeIf([&objects](ManagedObject *object) { return objects.contains(object); });
    endResetModel();
    QList<ManagedObject *> kept;
    for (ManagedObject *object : selected)
        if (!objects.contains(object))
            kept.append(object);
    setSelectedObjects(kept);
    Q_EMIT selectedObjectsChanged();
}

void RemovableArrayController::contextChanged(const platform::ObjectsChange &change)
{
    auto isMine = [this](const ManagedObject *object) {
        const platform::EntityDescription *entity = object->entity().model().entity(m_entityName);
        return entity && object->entity().isKindOf(entity);
    };
    QList<ManagedObject *> gone;
    for (ManagedObject *object : change.deleted)
        if (m_content.contains(object))
            gone.append(object);
    forget(gone);
    for (ManagedObject *object : change.inserted)
        if (isMine(object) && !object->isDeleted() && !m_content.contains(object)) {
            m_content.append(object);
            if (passesFilter(object)) {
                const int row = int(m_arranged.size());
                beginInsertRows(QModelIndex(), row, row);
                m_arranged.append(object);
                endInsertRows();
            }
        }
    for (ManagedObject *object : change.updated) {
        const qsizetype row = m_arranged.indexOf(object);
        if (row >= 0)
            Q_EMIT dataChanged(index(int(row), 0), index(int(row), columnCount() - 1));
    }
}

} // namespace tarnwick
