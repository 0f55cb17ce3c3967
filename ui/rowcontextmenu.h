#pragma once

#include <functional>

class QAbstractItemView;
class QMenu;
class QWidget;

namespace tarnwick {

/// Pops up a fresh menu of \a owner at a right click in \a view, filled by \a fill for the row
/// clicked (-1 below the last row); the menu goes once it closes.
void connectRowContextMenu(QAbstractItemView *view, QWidget *owner,
                           std::function<void(QMenu *menu, int row)> fill);

} // namespace tarnwick
