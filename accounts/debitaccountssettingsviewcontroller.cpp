/*
 * Lists the document's debit accounts and changes them: search and filter, the single default,
 * activation, and adding or editing in a sheet. The table model fetches the rows, and the
 * selection is carried over each reset. Adding and editing share edit(), which reports through a
 * callback how the sheet ended; addAccount() uses that to close its undo group and, after a
 * cancel, to roll it back. Opening a sheet needs both an object context and a visible window.
 */
#include "debitaccountssettingsviewcontroller.h"

#include "debitaccountcontainerviewcontroller.h"
#include "debitaccountstablemodel.h"
#include "debitaccountwindowcontroller.h"

#include <rules/debitaccountviewmodel.h>

#include <model/debitaccount.h>
#include <model/searchquery.h>
#include <platform/undomanager.h>
#include <resources/localizedstrings.h>

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

platform::Predicate accountSearchPredicate(const QString &term)
{
    // The term fills both placeholders, so "12" finds an account by its name or by its number.
    return platform::Predicate::format(u"name contains[c] %@ or number contains[c] %@"_s, term,
                                       term);
}

/// The active accounts of the whole document, whatever the list shows.
QList<DebitAccount *> activeAccounts(platform::ObjectContext &context)
{
    platform::FetchRequest request = DebitAccount::fetchRequest();
    request.predicate = platform::Predicate::format(u"isActive = YES"_s);
    QList<DebitAccount *> accounts;
    // A failed fetch gives an empty list, which deactivate() reads as no account left and refuses.
    if (const auto fetched = context.fetch(request)) {
        for (platform::ManagedObject *object : *fetched) {
            if (auto *account = dynamic_cast<DebitAccount *>(object))
                accounts.append(account);
        }
    }
    return accounts;
}

} // namespace

DebitAccountsSettingsViewController::DebitAccountsSettingsViewController(QWidget *parent)
    : QWidget(parent)
    , m_tableView(new QTableView(this))
    , m_accounts(new DebitAccountsTableModel(this))
{
    m_tableView->setObjectName(u"tableView"_s);
    m_tableView->setModel(m_accounts);
    m_tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tableView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Cells must not open for editing, since a double click opens the account's sheet.
    m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the list instead of walking its cells.
    m_tableView->setTabKeyNavigation(false);
    m_tableView->verticalHeader()->hide();
    m_tableView->horizontalHeader()->setSectionResizeMode(DebitAccountsTableModel::name,
                                                          QHeaderView::Stretch);
    m_tableView->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins({});
    layout->addWidget(m_tableView);

    connect(m_accounts, &DebitAccountsTableModel::defaultToggled, this,
            [this](DebitAccount *account) { setDefaultAccount(account); });
    connect(m_tableView, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (DebitAccount *account = m_accounts->account(index.row()))
            edit(account);
    });
    // The rows are fetched again after every change; the selection stays on its accounts.
    connect(m_accounts, &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { m_keptSelection = selectedAccounts(); });
    connect(m_accounts, &QAbstractItemModel::modelReset, this, [this] {
        QItemSelection selection;
        // Accounts are matched by pointer only; one that was deleted or filtered out has no row
        // and drops out of the selection.
        for (DebitAccount *account : std::as_const(m_keptSelection)) {
            const int row = static_cast<int>(m_accounts->accounts().indexOf(account));
            if (row >= 0)
                selection.select(m_accounts->index(row, 0),
                                 m_accounts->index(row, DebitAccountsTableModel::columns - 1));
        }
        m_tableView->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
        // Sent here as well, because a selection that comes back empty after the reset may raise
        // no signal of its own.
        Q_EMIT selectionChanged();
    });
    // setModel() gives the view a new selection model, so this connection has to come after it.
    connect(m_tableView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { Q_EMIT selectionChanged(); });
    updatePredicate();
}

DebitAccountWindowController *DebitAccountsSettingsViewController::editorController() const
{
    return m_controller;
}

void DebitAccountsSettingsViewController::setManagedObjectContext(platform::ObjectContext *context)
{
    m_context = context;
    m_accounts->setContext(context);
}

QList<DebitAccount *> DebitAccountsSettingsViewController::selectedAccounts() const
{
    QList<DebitAccount *> accounts;
    for (const QModelIndex &row : m_tableView->selectionModel()->selectedRows()) {
        if (DebitAccount *account = m_accounts->account(row.row()))
            accounts.append(account);
    }
    return accounts;
}

void DebitAccountsSettingsViewController::updatePredicate()
{
    std::optional<platform::Predicate> filter;
    switch (m_filter) {
    case Filter::activeOnly:
        filter = platform::Predicate::format(u"isActive = YES"_s);
        break;
    case Filter::deactivatedOnly:
        filter = platform::Predicate::format(u"isActive = NO"_s);
        break;
    case Filter::all:
        break;
    }
    // An unset optional stands for no restriction, so with every account shown and no search text
    // the list is not narrowed.
    std::optional<platform::Predicate> search;
    if (!m_searchString.isEmpty()) {
        static const DefaultPredicateBuilder builder(DefaultOption::caseInsensitive,
                                                     accountSearchPredicate);
        search = builder.predicate(m_searchString);
    }
    if (filter && search)
        m_accounts->setPredicate(platform::Predicate::andPredicate({*filter, *search}));
    else
        m_accounts->setPredicate(filter ? filter : search);
}

void DebitAccountsSettingsViewController::setDefaultAccount(DebitAccount *account)
{
    // Only switching the mark on clears the others; switching it off changes no other account.
    if (!account || !account->isDefault() || !m_context)
        return;
    // The fetch covers the whole context, so a default hidden by filter or search is cleared too.
    // With A as default and B just marked, it finds both and unmarks A.
    platform::FetchRequest request = DebitAccount::fetchRequest();
    request.predicate = platform::Predicate::format(u"isDefault = YES"_s);
    if (const auto defaults = m_context->fetch(request)) {
        for (platform::ManagedObject *object : *defaults) {
            if (auto *other = dynamic_cast<DebitAccount *>(object); other && other != account)
                other->setIsDefault(false);
        }
    }
}

void DebitAccountsSettingsViewController::addAccount()
{
    // Without an editor to finish it, the undo group below would never close.
    if (!m_context || !window()->isVisible())
        return;
    QPointer<platform::UndoManager> undo = m_context->undoManager();
    // The group stays open until the callback below, so that cancelling can take the new account
    // back in a single undo.
    if (undo)
        undo->beginUndoGrouping();
    DebitAccount *account = DebitAccount::create(*m_context);
    // edit() reads this flag while it runs, to keep the window title of a new account; the
    // callback doesn't depend on it.
    m_creating = true;
    edit(account, [this, undo, account, list = QPointer(this)](bool cancelled) {
        if (undo)
            undo->endUndoGrouping();
        if (!cancelled) {
            if (list)
                m_accounts->fetch();
            return;
        }
        // With no undo manager the new account has to be deleted directly.
        if (!undo) {
            if (list && m_context)
                m_context->deleteObject(account);
            return;
        }
        undo->undo();
        // A new registration empties the redo stack; removing it leaves no step at all.
        auto placeholder = std::make_shared<char>();
        // The action does nothing; the placeholder only gives it a target of its own. The timer's
        // copy keeps that address taken until the removal, so no other action goes with it.
        undo->registerUndo(placeholder.get(), [] {});
        QTimer::singleShot(0, undo, [undo, placeholder] {
            if (undo)
                undo->removeAllActions(placeholder.get());
        });
    });
    m_creating = false;
}

void DebitAccountsSettingsViewController::activate(const QList<DebitAccount *> &accounts)
{
    for (DebitAccount *account : accounts)
        account->setIsActive(true);
    // One fetch after the loop lets rows leave a list that shows deactivated accounts only.
    m_accounts->fetch();
}

void DebitAccountsSettingsViewController::deactivate(const QList<DebitAccount *> &accounts)
{
    if (!m_context)
        return;
    // Count the document's active accounts, not only those the search lets through.
    qsizetype remaining = 0;
    // With A and B active, deactivating A leaves 1 and goes ahead; deactivating both leaves 0 and
    // is refused before any account changes.
    for (DebitAccount *active : activeAccounts(*m_context)) {
        if (!accounts.contains(active))
            ++remaining;
    }
    if (remaining == 0) {
        // In a hidden window the refusal stands, just without the alert.
        if (!window()->isVisible())
            return;
        auto *alert = new QMessageBox(
            QMessageBox::Warning, LocalizedStrings::lookup(u"debit_accounts.one_active.title"_s),
            LocalizedStrings::lookup(u"debit_accounts.one_active.description"_s), QMessageBox::Ok,
            window());
        alert->setObjectName(u"oneActiveAlert"_s);
        // Replaces the text given above: the heading moves into the box, as macOS shows no title
        // on a message box.
        alert->setText(LocalizedStrings::lookup(u"debit_accounts.one_active.title"_s));
        alert->setInformativeText(
            LocalizedStrings::lookup(u"debit_accounts.one_active.description"_s));
        alert->button(QMessageBox::Ok)->setText(LocalizedStrings::lookup(u"general.button.ok"_s));
        // open() returns at once, so the box has to free itself on closing.
        alert->setAttribute(Qt::WA_DeleteOnClose);
        alert->setWindowModality(Qt::WindowModal);
        alert->open();
        return;
    }
    for (DebitAccount *account : accounts) {
        account->setIsActive(false);
        // A deactivated account loses the default mark, and no other takes its place here.
        if (account->isDefault())
            account->setIsDefault(false);
    }
    m_accounts->fetch();
}

bool DebitAccountsSettingsViewController::edit(DebitAccount *account,
                                               std::function<void(bool cancelled)> completion)
{
    // On this early return the callback is never called, so addAccount() checks the same
    // conditions before it opens its undo group.
    if (!account || !m_context || !window()->isVisible())
        return false;
    // One sheet at a time: an earlier one still open is closed first.
    if (m_controller)
        m_controller->close();
    auto *editor = new DebitAccountWindowController(this);
    // The window is titled for a new account; one that exists is being edited.
    if (!m_creating)
        editor->setWindowTitle(LocalizedStrings::lookup(u"general.windows.edit_account"_s));
    editor->setWindowFlags(Qt::Sheet);
    editor->setWindowModality(Qt::WindowModal);
    editor->setAttribute(Qt::WA_DeleteOnClose);
    m_controller = editor;
    // The caller hears of the end exactly once, also when the sheet goes without a button (its
    // window closed, the list's window closed): an opener's undo group must not stay open.
    auto finished = std::make_shared<bool>(false);
    const auto finish = [finished, completion](bool cancelled) {
        if (*finished)
            return;
        *finished = true;
        if (completion)
            completion(cancelled);
    };
    // Reports a cancel only if nothing was reported before; after a save the flag is already set.
    connect(editor, &QObject::destroyed, this, [finish] { finish(true); });
    if (auto *container =
            dynamic_cast<DebitAccountContainerViewController *>(editor->contentViewController())) {
        auto *model = new DebitAccountViewModel(account, m_context);
        // This comes before show(), whose show event runs the account step's first appearance and
        // needs the model.
        container->setModel(model);
        container->setShouldFetchFromContacts(false);
        container->setWillCancel([finish] { finish(true); });
        container->setCompletion([model = QPointer(model), sheet = QPointer(editor), finish] {
            // Saving comes before finish(false), while an opener's undo group is still open.
            // close() only schedules the deletion, so finish(false) runs before the destroyed
            // signal could report a cancel.
            if (model)
                model->save();
            if (sheet)
                sheet->close();
            finish(false);
        });
    }
    editor->show();
    return true;
}

} // namespace tarnwick
