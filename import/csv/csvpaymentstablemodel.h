#pragma once

#include <model/storedcodes.h>

#include <QAbstractTableModel>
#include <QIcon>
#include <QList>

#include <optional>

namespace tarnwick {

class CSVPaymentsListViewModel;
class Payment;

/// The rows of the CSV payments list: a valid, warning or invalid mark, then the twelve columns
/// of the payments table, one payment a row, headed by the number of its line in the file.
class CSVPaymentsTableModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    /// The mark comes first; the others in the order of the payments table's columns.
    static constexpr int iconColumn = 0;

    explicit CSVPaymentsTableModel(QObject *parent = nullptr);

    /// Shows \a payments from now on; they must live while shown.
    void setPayments(const QList<Payment *> &payments);
    /// What the list knows of each payment (its line, its warnings); it must outlive the rows.
    /// Without it the mark shows only whether the payment is done.
    void setViewModel(const CSVPaymentsListViewModel *viewModel) { m_viewModel = viewModel; }
    /// The mark of a complete payment with a warning.
    void setWarningIcon(const QIcon &icon) { m_warningIcon = icon; }
    const QList<Payment *> &payments() const { return m_payments; }
    /// The row's values may have changed.
    void refreshRow(int row);

    /// The payments table's column shown at \a column; none for the mark.
    static std::optional<TableLayoutColumnID> columnID(int column);
    static int column(TableLayoutColumnID id);
    /// The title of the column of \a id.
    static QString columnTitle(TableLayoutColumnID id);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    static QString text(const Payment &payment, TableLayoutColumnID id);

    QList<Payment *> m_payments;
    const CSVPaymentsListViewModel *m_viewModel = nullptr;
    QIcon m_warningIcon;
};

} // namespace tarnwick
