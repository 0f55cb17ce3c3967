#pragma once

#include <platform/store/fetchrequest.h>
#include <platform/store/objectcontext.h>
#include <platform/store/predicate.h>

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QItemSelectionModel;

namespace tarnwick {

namespace platform {
class ManagedObject;
class ObjectContext;
struct ObjectsChange;
} // namespace platform

/// The objects of one entity of a document, as a table: fetched from the context, filtered,
/// sorted, with a selection of its own. What it removes it also deletes from the context.
///
/// Objects added (`addObject`) or inserted into the context elsewhere are appended at the end
/// until the next fetch or filter change sorts them in; deleted ones leave at once.
class RemovableArrayController : public QAbstractTableModel {
    Q_OBJECT

public:
    /// One column: its header and how a cell reads and, when editable, writes its object.
    struct Column {
        QString title;
        std::function<QVariant(const platform::ManagedObject &object)> display;
        std::function<void(platform::ManagedObject &object, const QString &text)> edit;
    };

    explicit RemovableArrayController(QString entityName, QObject *parent = nullptr);
    ~RemovableArrayController() override;

    QString entityName() const { return m_entityName; }
    platform::ObjectContext *managedObjectContext() const { return m_context; }
    void setManagedObjectContext(platform::ObjectContext *context);
    void setColumns(QList<Column> columns);
    void setSortDescriptors(QList<platform::SortDescriptor> descriptors);
    const std::optional<platform::Predicate> &filterPredicate() const { return m_filter; }
    /// Filters and sorts the objects anew; none shows every object.
    void setFilterPredicate(std::optional<platform::Predicate> predicate);
    bool selectsInsertedObjects() const { return m_selectsInsertedObjects; }
    void setSelectsInsertedObjects(bool selects) { m_selectsInsertedObjects = selects; }

    /// Reads the entity's objects from the context anew; a failed fetch leaves the list empty.
    void fetch();
    const QList<platform::ManagedObject *> &arrangedObjects() const { return m_arranged; }
    /// The arranged object at \a row; none outside the list.
    platform::ManagedObject *objectAt(int row) const;
    int getCount() const { return int(m_arranged.size()); }

    QItemSelectionModel *selectionModel() const { return m_selection; }
    /// The selected objects in the order of the list.
    QList<platform::ManagedObject *> selectedObjects() const;
    QList<int> selectionIndexes() const;
    void setSelectedObjects(const QList<platform::ManagedObject *> &objects);

    /// Appends \a object to the content and to the end of the list, even when the filter would
    /// hide it, selecting it alone when the controller selects inserted objects.
    void addObject(platform::ManagedObject *object);
    /// Inserts a new object of the entity and adds it.
    virtual void add();
    /// Deletes the selected objects from the context, in the order of the selection.
    void remove();
    /// Deletes \a object from the context and from the list.
    void removeObject(platform::ManagedObject *object);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

Q_SIGNALS:
    /// The selected objects changed: by the user, by a fetch, a filter or a removal.
    void selectedObjectsChanged();

private:
    bool isListed(const QModelIndex &index) const;
    bool passesFilter(const platform::ManagedObject *object) const;
    void rearrange();
    void forget(const QList<platform::ManagedObject *> &objects);
    void contextChanged(const platform::ObjectsChange &change);

    QString m_entityName;
    QPointer<platform::ObjectContext> m_context;
    QMetaObject::Connection m_contextConnection;
    QMetaObject::Connection m_contextGoneConnection;
    QList<Column> m_columns;
    QList<platform::SortDescriptor> m_sortDescriptors;
    std::optional<platform::Predicate> m_filter;
    bool m_selectsInsertedObjects = true;
    QList<platform::ManagedObject *> m_content;
    QList<platform::ManagedObject *> m_arranged;
    QItemSelectionModel *m_selection = nullptr;
};

} // namespace tarnwick
