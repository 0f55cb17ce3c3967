#pragma once

#include "debitaccountssettingsviewcontroller.h"

#include <ui/documentwindow.h>

class QAbstractButton;
class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolBar;

namespace tarnwick {

/// The window of a document's debit accounts, showing a `DebitAccountsSettingsViewController`
/// under a toolbar (create, edit, activate or deactivate, search) and a scope bar (active,
/// deactivated or all accounts), with a context menu on the table.
class DebitAccountsWindowController final : public DocumentWindowController {
    Q_OBJECT

public:
    explicit DebitAccountsWindowController(QWidget *parent = nullptr);

    DebitAccountsSettingsViewController *listController() const;

    /// The accounts a context-menu command on \a clickedRow acts on: the selection when the row
    /// is selected, else that row's account alone; none for no row.
    QList<DebitAccount *> clickedAccounts(int clickedRow) const;
    /// Fills \a menu for a click on \a clickedRow (-1 for none).
    void updateMenu(QMenu *menu, int clickedRow);
    /// The Delete command: deactivates the selection when its first account is active, else
    /// activates it.
    void toggleActivation();
    void activateOrDeactivateSelection();
    void activateOrDeactivateClicked(int clickedRow);
    void editSelectedAccount();
    /// Shows the accounts of the scope button \a sender.
    void changeVisibility(QAbstractButton *sender);
    void search(const QString &text);

private:
    void createToolBar();
    void createScopeBar();
    void selectionDidChange();
    void updateActivateItem(bool isActive);

    QAction *m_createNewItem = nullptr;
    QAction *m_editItem = nullptr;
    QAction *m_activate = nullptr;
    QLineEdit *m_searchField = nullptr;
    QLabel *m_displayLabel = nullptr;
    QPushButton *m_all = nullptr;
    QPushButton *m_activeOnly = nullptr;
    QPushButton *m_inactiveOnly = nullptr;
};

} // namespace tarnwick
