#pragma once

#include <platform/store/objectcontext.h>

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QTableView;

namespace tarnwick {

class DebitAccount;
class DebitAccountsTableModel;
class DebitAccountWindowController;

/// The list of a document's debit accounts, the content of a `DebitAccountsWindowController`:
/// searched by name and number, filtered by the active flag, with one default account at most.
/// It creates, activates and deactivates accounts and opens the account editor as a sheet.
class DebitAccountsSettingsViewController final : public QWidget {
    Q_OBJECT

public:
    enum class Filter { activeOnly = 1, deactivatedOnly = 2, all = 3 };

    explicit DebitAccountsSettingsViewController(QWidget *parent = nullptr);

    platform::ObjectContext *managedObjectContext() const { return m_context; }
    void setManagedObjectContext(platform::ObjectContext *context);

    QTableView *tableView() const { return m_tableView; }
    DebitAccountsTableModel *accounts() const { return m_accounts; }
    QList<DebitAccount *> selectedAccounts() const;

    Filter filter() const { return m_filter; }
    void setFilter(Filter filter) { m_filter = filter; }
    QString searchString() const { return m_searchString; }
    void setSearchString(const QString &text) { m_searchString = text; }
    /// Filters the list by the filter and the search text.
    void updatePredicate();

    /// After \a account was ticked as the default, no other account is.
    void setDefaultAccount(DebitAccount *account);
    /// Creates an account and edits it; cancelling the editor removes it again, leaving
    /// nothing to undo or redo.
    void addAccount();
    void activate(const QList<DebitAccount *> &accounts);
    /// Refused, with an alert, when no active account would remain.
    void deactivate(const QList<DebitAccount *> &accounts);
    /// Opens the editor of \a account as a sheet on the list's window; \a completion hears
    /// whether the user cancelled. Nothing opens without a shown window or a context.
    bool edit(DebitAccount *account, std::function<void(bool cancelled)> completion = {});
    /// The editor while its sheet is up.
    DebitAccountWindowController *editorController() const;

Q_SIGNALS:
    void selectionChanged();

private:
    QPointer<platform::ObjectContext> m_context;
    QTableView *m_tableView = nullptr;
    DebitAccountsTableModel *m_accounts = nullptr;
    Filter m_filter = Filter::activeOnly;
    QString m_searchString;
    QPointer<DebitAccountWindowController> m_controller;
    QList<DebitAccount *> m_keptSelection;
    /// While `addAccount` opens the editor of the account it made.
    bool m_creating = false;
};

} // namespace tarnwick
