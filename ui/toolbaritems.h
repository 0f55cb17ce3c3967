#pragma once

#include <QString>

class QAction;
class QLineEdit;
class QToolBar;

namespace tarnwick {

/// Adds an action named \a name to \a toolBar, labelled with the string under \a labelKey and
/// explained by the one under \a toolTipKey.
QAction *addToolBarAction(QToolBar *toolBar, const QString &name, const QString &labelKey,
                          const QString &toolTipKey);

/// Adds the search field named \a name to \a toolBar: cleared by its own button, with the
/// search prompt as placeholder and tooltip. Undo and Redo go to the window while the field has
/// no typing of its own to undo or redo.
QLineEdit *addToolBarSearchField(QToolBar *toolBar, const QString &name);

/// The action of \a toolBar named \a name, or none.
QAction *toolBarAction(const QToolBar *toolBar, const QString &name);

} // namespace tarnwick
