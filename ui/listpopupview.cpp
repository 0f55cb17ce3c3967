#include "listpopupview.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace tarnwick {

ListPopupView::ListPopupView(QWidget *parent)
    : QWidget(parent)
    , m_tableView(new QTableWidget(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tableView);
    m_tableView->setColumnCount(1);
    m_tableView->horizontalHeader()->hide();
    m_tableView->horizontalHeader()->setStretchLastSection(true);
    m_tableView->verticalHeader()->hide();
    m_tableView->setShowGrid(false);
    m_tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The focus stays in the field the list serves.
    m_tableView->setFocusPolicy(Qt::NoFocus);
    setFocusPolicy(Qt::NoFocus);
    connect(m_tableView, &QTableWidget::cellClicked, this,
            [this](int row) { Q_EMIT rowActivated(row); });
}

void ListPopupView::setRows(const QStringList &rows)
{
    m_rows = rows;
    m_tableView->clearContents();
    m_tableView->setRowCount(int(rows.size()));
    for (int row = 0; row < rows.size(); ++row)
        m_tableView->setItem(row, 0, new QTableWidgetItem(rows.at(row)));
    m_tableView->resizeRowsToContents();
    if (!rows.isEmpty())
        m_tableView->selectRow(0);
}

int ListPopupView::selectedRow() const
{
    return m_rows.isEmpty() ? -1 : m_tableView->currentRow();
}

int ListPopupView::fittingHeight() const
{
    const int rowHeight = m_rows.isEmpty() ? 0 : m_tableView->rowHeight(0);
    return rowHeight * int(m_rows.size()) + 2 * m_tableView->frameWidth();
}

bool ListPopupView::handleKey(const QKeyEvent *event)
{
    if (isHidden() || m_rows.isEmpty())
        return false;
    switch (event->key()) {
    case Qt::Key_Up:
        moveSelection(-1);
        return true;
    case Qt::Key_Down:
        moveSelection(1);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Q_EMIT rowActivated(std::max(selectedRow(), 0));
        return true;
    case Qt::Key_Escape:
        hide();
        return true;
    default:
        return false;
    }
}

void ListPopupView::moveSelection(int step)
{
    const int row = std::clamp(std::max(selectedRow(), 0) + step, 0, int(m_rows.size()) - 1);
    m_tableView->selectRow(row);
    Q_EMIT selectionMoved(row);
}

} // namespace tarnwick
