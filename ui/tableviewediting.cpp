#include "tableviewediting.h"

namespace tarnwick {

TableViewEditing::TableViewEditing(QWidget *parent)
    : QTableView(parent)
{
    // The click that makes a cell current opens its editor as well.
    setEditTriggers(QAbstractItemView::AllEditTriggers);
}

} // namespace tarnwick
