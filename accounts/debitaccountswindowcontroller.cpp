#include "debitaccountswindowcontroller.h"

#include "debitaccountstablemodel.h"

#include <model/debitaccount.h>
#include <platform/userdefaults.h>
#include <resources/localizedstrings.h>
#include <ui/rowcontextmenu.h>
#include <ui/toolbaritems.h>
#include <ui/windowkeys.h>

#include <QAction>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

/// Where the window's frame is kept between runs.
const QString frameKey = u"debit_accounts."_s;

QString text(const char *key)
{
    return LocalizedStrings::lookup(QString::fromLatin1(key));
}

void label(QAction *item, const QString &title)
{
    item->setText(title);
    item->setToolTip(title);
}

} // namespace

DebitAccountsWindowController::DebitAccountsWindowController(QWidget *parent)
    : DocumentWindowController(text("general.menu.master_data.debit_accounts"), parent)
{
    createToolBar();
    createScopeBar();
    auto *list = new DebitAccountsSettingsViewController(this);
    setContentViewController(list);
    connect(list, &DebitAccountsSettingsViewController::selectionChanged, this,
            [this] { selectionDidChange(); });
    QTableView *table = list->tableView();
    connectRowContextMenu(table, this, [this](QMenu *menu, int row) { updateMenu(menu, row); });
    auto *remove = new QAction(this);
    remove->setShortcuts({QKeySequence::Delete, Qt::Key_Backspace});
    remove->setShortcutContext(Qt::WindowShortcut);
    connect(remove, &QAction::triggered, this, [this] { toggleActivation(); });
    addAction(remove);
    // The list comes first, then the bars below it.
    chainTabOrder({table, m_searchField, m_activeOnly, m_inactiveOnly, m_all});
    resize(600, 400);
    setFrameAutosaveName(frameKey);
}

void DebitAccountsWindowController::createToolBar()
{
    auto *toolBar = new QToolBar(this);
    toolBar->setObjectName(u"toolBar"_s);
    m_createNewItem = toolBar->addAction(QString());
    m_createNewItem->setObjectName(u"createNewItem"_s);
    label(m_createNewItem, text("general.button.create"));
    m_editItem = toolBar->addAction(QString());
    m_editItem->setObjectName(u"editItem"_s);
    label(m_editItem, text("general.button.edit"));
    m_activate = toolBar->addAction(QString());
    m_activate->setObjectName(u"activate"_s);
    m_activate->setCheckable(true);
    label(m_activate, text("general.menu.edit.delete"));
    // As the layout gives them until the selection first changes.
    m_editItem->setEnabled(false);
    m_activate->setEnabled(false);
    toolBar->addSeparator();
    m_searchField = addToolBarSearchField(toolBar, u"searchField"_s);
    connect(m_createNewItem, &QAction::triggered, this, [this] { listController()->addAccount(); });
    connect(m_editItem, &QAction::triggered, this, [this] { editSelectedAccount(); });
    connect(m_activate, &QAction::triggered, this, [this] { activateOrDeactivateSelection(); });
    connect(m_searchField, &QLineEdit::textChanged, this,
            [this](const QString &typed) { search(typed); });
    static_cast<QVBoxLayout *>(layout())->addWidget(toolBar);
}

void DebitAccountsWindowController::createScopeBar()
{
    auto *scopeBar = new QWidget(this);
    scopeBar->setObjectName(u"scopeBar"_s);
    auto *row = new QHBoxLayout(scopeBar);
    row->setContentsMargins({});
    m_displayLabel = new QLabel(text("master_data.debit_account.display"), scopeBar);
    row->addWidget(m_displayLabel);
    auto *group = new QButtonGroup(scopeBar);
    const auto scope = [&](const QString &name, const char *key) {
        auto *button = new QPushButton(text(key), scopeBar);
        button->setObjectName(name);
        button->setCheckable(true);
        group->addButton(button);
        row->addWidget(button);
        connect(button, &QPushButton::clicked, this, [this, button] { changeVisibility(button); });
        return button;
    };
    m_activeOnly = scope(u"activeOnly"_s, "master_data.debit_account.display.active_only");
    m_inactiveOnly = scope(u"inactiveOnly"_s, "master_data.debit_account.display.deactived_only");
    m_all = scope(u"all"_s, "master_data.debit_account.display.all");
    row->addStretch(1);
    // The list starts with the active accounts.
    m_activeOnly->setChecked(true);
    static_cast<QVBoxLayout *>(layout())->addWidget(scopeBar);
}

DebitAccountsSettingsViewController *DebitAccountsWindowController::listController() const
{
    return dynamic_cast<DebitAccountsSettingsViewController *>(contentViewController());
}

QList<DebitAccount *> DebitAccountsWindowController::clickedAccounts(int clickedRow) const
{
    DebitAccountsSettingsViewController *list = listController();
    if (!list || clickedRow < 0)
        return {};
    if (list->tableView()->selectionModel()->isRowSelected(clickedRow))
        return list->selectedAccounts();
    if (DebitAccount *account = list->accounts()->account(clickedRow))
        return {account};
    return {};
}

void DebitAccountsWindowController::updateMenu(QMenu *menu, int clickedRow)
{
    menu->clear();
    menu->addAction(text("general.button.create"), this,
                    [this] { listController()->addAccount(); });
    DebitAccountsSettingsViewController *list = listController();
    DebitAccount *account = list ? list->accounts()->account(clickedRow) : nullptr;
    if (!account)
        return;
    menu->addAction(text("general.button.edit"), this, [list = QPointer(list), account] {
        if (list)
            list->edit(account);
    });
    menu->addAction(text(account->isActive() ? "master_data.debit_account.deactivate"
                                             : "master_data.debit_account.activate"),
                    this, [this, clickedRow] { activateOrDeactivateClicked(clickedRow); });
}

void DebitAccountsWindowController::toggleActivation()
{
    if (!m_activate->isEnabled())
        return;
    m_activate->setChecked(!m_activate->isChecked());
    activateOrDeactivateSelection();
}

void DebitAccountsWindowController::activateOrDeactivateSelection()
{
    DebitAccountsSettingsViewController *list = listController();
    const QList<DebitAccount *> selection = list->selectedAccounts();
    if (selection.isEmpty())
        return;
    // The item's button was just switched: off means the user asked to deactivate.
    if (!m_activate->isChecked())
        list->deactivate(selection);
    else
        list->activate(selection);
    selectionDidChange();
}

void DebitAccountsWindowController::activateOrDeactivateClicked(int clickedRow)
{
    DebitAccountsSettingsViewController *list = listController();
    DebitAccount *clicked = list->accounts()->account(clickedRow);
    const QList<DebitAccount *> accounts = clickedAccounts(clickedRow);
    if (!clicked || accounts.isEmpty())
        return;
    if (clicked->isActive())
        list->deactivate(accounts);
    else
        list->activate(accounts);
    selectionDidChange();
}

void DebitAccountsWindowController::editSelectedAccount()
{
    const QList<DebitAccount *> selection = listController()->selectedAccounts();
    if (!selection.isEmpty())
        listController()->edit(selection.first());
}

void DebitAccountsWindowController::changeVisibility(QAbstractButton *sender)
{
    for (QPushButton *button : {m_all, m_activeOnly, m_inactiveOnly})
        button->setChecked(button == sender);
    using Filter = DebitAccountsSettingsViewController::Filter;
    DebitAccountsSettingsViewController *list = listController();
    if (sender == m_activeOnly)
        list->setFilter(Filter::activeOnly);
    else if (sender == m_inactiveOnly)
        list->setFilter(Filter::deactivatedOnly);
    else
        list->setFilter(Filter::all);
    list->updatePredicate();
}

void DebitAccountsWindowController::search(const QString &typed)
{
    DebitAccountsSettingsViewController *list = listController();
    list->setSearchString(typed);
    list->updatePredicate();
}

void DebitAccountsWindowController::selectionDidChange()
{
    DebitAccountsSettingsViewController *list = listController();
    if (!list)
        return;
    const QList<DebitAccount *> selection = list->selectedAccounts();
    m_editItem->setEnabled(!selection.isEmpty());
    m_activate->setEnabled(!selection.isEmpty());
    if (!selection.isEmpty())
        updateActivateItem(selection.first()->isActive());
}

void DebitAccountsWindowController::updateActivateItem(bool isActive)
{
    label(m_activate, text(isActive ? "master_data.debit_account.deactivate"
                                    : "master_data.debit_account.activate"));
    m_activate->setChecked(isActive);
}

} // namespace tarnwick
