#pragma once

#include <platform/store/fetchrequest.h>

#include <QAbstractTableModel>
#include <QHash>
#include <QList>

#include <memory>

namespace tarnwick {

class Payment;

/// The rows of the payments table: the listed payments in the order of the sort descriptors.
/// Column 0 is the status column that no layout names; column n > 0 is the n-th identified
/// column of `paymentColumns()`. New content is merged row by row, so a view keeps its
/// selection and scroll position while payments come and go.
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
    /// Forgets every payment without reading it (their context is gone).
    void clear();
    const QList<platform::SortDescriptor> &sortDescriptors() const;
    /// Orders the rows anew.
    void setSortDescriptors(const QList<platform::SortDescriptor> &descriptors);

private:
    void merge(QList<platform::ManagedObject *> next);
    void reorder(const QList<platform::ManagedObject *> &kept);
    void indexRows();

    QList<platform::ManagedObject *> m_objects;
    QHash<const platform::ManagedObject *, int> m_rows;
    std::unique_ptr<platform::ObjectSorter> m_sorter;
    quint64 m_generation = 0;
};

} // namespace tarnwick
