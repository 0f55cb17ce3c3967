/*
 * Connects a view's context menu signal to a fresh menu, which the caller's function fills before
 * it pops up. The signal comes only under the view's Qt::CustomContextMenu policy, which is not
 * set here.
 */
#include "rowcontextmenu.h"

#include <QAbstractItemView>
#include <QMenu>

namespace tarnwick {

void connectRowContextMenu(QAbstractItemView *view, QWidget *owner,
                           std::function<void(QMenu *menu, int row)> fill)
{
    QObject::connect(view, &QWidget::customContextMenuRequested, owner,
                     [view, owner, fill = std::move(fill)](const QPoint &at) {
                         auto *menu = new QMenu(owner);
                         // popup() returns at once, so the menu has to outlive this call.
                         menu->setAttribute(Qt::WA_DeleteOnClose);
                         fill(menu, view->indexAt(at).row());
                         menu->popup(view->viewport()->mapToGlobal(at));
                     });
}

} // namespace tarnwick
