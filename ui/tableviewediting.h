#pragma once

#include <QTableView>

namespace tarnwick {

/// A table whose cells are edited from the first click, without the row being selected first;
/// from the keyboard, typing or the edit key starts editing and Tab moves on to the next cell.
class TableViewEditing : public QTableView {
    Q_OBJECT

public:
    explicit TableViewEditing(QWidget *parent = nullptr);
};

} // namespace tarnwick
