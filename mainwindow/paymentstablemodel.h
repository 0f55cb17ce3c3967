#pragma once

#include <platform/store/fetchedresultscontroller.h>
#include <platform/store/fetchrequest.h>

#include <QAbstractTableModel>
#include <QList>

#include <memory>
#include <utility>
#include <vector>

namespace tarnwick {

class Payment;

/// The rows of the payments table: the listed payments in the order of the sort descriptors,
/// payments with equal keys in the order of their numbers (`id`), then of their creation. Column
/// 0 is the status column that no layout names; column n > 0 is the n-th identified column of
/// `paymentColumns()`. New content is merged row by row, so a view keeps its selection and scroll
/// position while payments come and go.
class PaymentsTableModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { status = 0, firstIdentified = 1 };

    explicit PaymentsTableModel(QObject *parent = nullptr);
    ~PaymentsTableModel() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    /// Dragged rows carry their numbers (`DraggingPaymentsInfo`) and the list's generation.
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDragActions() const override;
    /// The drag type of the generation of the rows a drag was made from.
    static QString generationType();
    /// Counts every change of which payment sits in which row.
    quint64 generation() const { return m_generation; }

    /// The column identifier of a model column; empty for the status column.
    static QString identifier(int column);
    /// The model column of a column identifier; -1 for any other text.
    static int column(const QString &identifier);

    QList<Payment *> payments() const;
    Payment *payment(int row) const;
    /// The row of \a payment, or -1.
    int row(const Payment *payment) const;

    /// Shows \a payments in the model's order; rows of payments that stay are kept.
    void setPayments(const QList<Payment *> &payments);
    /// Takes in one turn's changes of the listed payments as the list's live fetch reports them:
    /// rows leave and come, and a changed payment that no longer sorts between its neighbours
    /// moves to where a fresh sort puts it. The other rows stay where they are, unsorted: a save
    /// of a few payments of a long list costs a few searches, not a sort.
    void mergeChanges(const platform::FetchedResultsController::Changes &changes);
    /// Sorts the rows again when \a change (a turn of the payments' context) changed a key they
    /// are sorted by through a relationship, such as an account's name: that reaches no payment,
    /// and so no merge of its changes.
    void followRelatedChanges(const platform::ObjectsChange &change);
    /// Forgets every payment without reading it (their context is gone).
    void clear();
    const QList<platform::SortDescriptor> &sortDescriptors() const;
    /// Orders the rows anew; the same descriptors again change nothing.
    void setSortDescriptors(const QList<platform::SortDescriptor> &descriptors);

    /// What the rows are sorted by: the descriptors, then the payments' numbers; among equal
    /// keys the rows keep the order in which the payments were made.
    QList<platform::SortDescriptor> rowOrder() const;
    /// Puts \a objects in the order in which they were made, the order `rowOrder` starts from.
    static void sortByCreation(QList<platform::ManagedObject *> &objects);
    /// Shows \a rows, already in the order `rowOrder` gives (a long list sorted in steps).
    void setSortedRows(QList<platform::ManagedObject *> rows);

private:
    /// A new row and the row it gets once every new row of its merge is in.
    using Placed = std::pair<qsizetype, platform::ManagedObject *>;

    void merge(QList<platform::ManagedObject *> next);
    /// Shows \a next, sorted as the rows are.
    void mergeSorted(QList<platform::ManagedObject *> next);
    void reorder(const QList<platform::ManagedObject *> &kept);
    /// Sorts \a objects as the rows are sorted, from their keys alone.
    void sortRows(QList<platform::ManagedObject *> &objects) const;
    /// Negative, zero or positive as \a left sorts before, with or after \a right; zero only for
    /// the same object.
    int compareRows(const QList<QVariant> &leftKeys, const platform::ManagedObject &left,
                    const platform::ManagedObject &right) const;
    /// The first of \a rows from \a from on that \a object sorts before or is: where it is in
    /// \a rows sorted, or where it goes.
    qsizetype sortedPlace(const platform::ManagedObject &object,
                          const QList<platform::ManagedObject *> &rows, qsizetype from) const;
    /// The rows of \a objects, found in one walk over the rows; -1 where one is not shown.
    std::vector<qsizetype> rowsOf(const QList<platform::ManagedObject *> &objects) const;
    /// Removes the rows \a rows (ascending), each run of them in one step.
    void removeRows(const std::vector<qsizetype> &rows);
    /// Inserts new rows (ascending by their rows after the merge), each run in one step.
    void insertRows(const std::vector<Placed> &placed);
    /// Puts \a moving (rows of this list, ascending) where their keys now sort them, in one
    /// change of layout.
    void moveRows(const std::vector<qsizetype> &moving);
    /// The rows \a rows of changed payments (ascending) that no longer sort between the rows
    /// around them.
    std::vector<qsizetype> misplaced(const std::vector<qsizetype> &rows) const;
    platform::ManagedObject *objectAt(qsizetype row) const;
    qsizetype shownCount() const { return m_objects.size() - m_gapSize; }

    /// The rows, in order. While rows are removed or inserted run by run, `m_gapSize` slots from
    /// `m_gapAt` on are free: each run moves only the rows between it and the one before, so
    /// that a merge of many runs copies the list once instead of once a run.
    QList<platform::ManagedObject *> m_objects;
    qsizetype m_gapAt = 0;
    qsizetype m_gapSize = 0;
    QList<platform::SortDescriptor> m_descriptors;
    /// The descriptors, then the payments' numbers.
    std::unique_ptr<platform::ObjectSorter> m_sorter;
    quint64 m_generation = 0;
};

} // namespace tarnwick
