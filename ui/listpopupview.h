#pragma once

#include <QStringList>
#include <QWidget>

class QKeyEvent;
class QTableWidget;

namespace tarnwick {

/// A small list of suggestions shown beside a field, worked from that field's keyboard: the
/// arrow keys move the selection, Return picks, Escape hides; the focus stays in the field.
class ListPopupView final : public QWidget {
    Q_OBJECT
public:
    explicit ListPopupView(QWidget *parent = nullptr);

    QTableWidget *tableView() const { return m_tableView; }

    /// Shows \a rows, the first one selected.
    void setRows(const QStringList &rows);
    QStringList rows() const { return m_rows; }
    int selectedRow() const;
    /// The height that shows every row, without scrolling.
    int fittingHeight() const;
    /// Handles a key typed in the field the list serves; false when the key is not the list's.
    bool handleKey(const QKeyEvent *event);

Q_SIGNALS:
    /// The selection moved to \a row by the keyboard.
    void selectionMoved(int row);
    /// The user picked \a row: a click, or Return.
    void rowActivated(int row);

private:
    void moveSelection(int step);

    QTableWidget *m_tableView = nullptr;
    QStringList m_rows;
};

} // namespace tarnwick
