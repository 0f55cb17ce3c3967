#pragma once

#include <platform/store/objectcontext.h>

#include <QList>
#include <QPointer>
#include <QWidget>

class QListWidget;

namespace tarnwick {

class DebitAccount;

namespace platform {
class FetchedResultsController;
}

/// What the account list of the payment-orders window tells its window.
class PaymentInstructionsAccountsViewControllerDelegate {
public:
    virtual ~PaymentInstructionsAccountsViewControllerDelegate() = default;
    virtual void didChangeAccountsCount(int count) = 0;
    /// The chosen account, or none for the orders of all accounts.
    virtual void didSelect(DebitAccount *account) = 0;
};

/// The debit accounts that filter the payment orders: a header row, which chooses all accounts,
/// then the complete accounts by name.
class PaymentInstructionsAccountsViewController final : public QWidget {
    Q_OBJECT

public:
    explicit PaymentInstructionsAccountsViewController(QWidget *parent = nullptr);

    QListWidget *tableView() const { return m_tableView; }
    void setDelegate(PaymentInstructionsAccountsViewControllerDelegate *delegate)
    {
        m_delegate = delegate;
    }
    void setManagedObjectContext(platform::ObjectContext *context);
    QList<DebitAccount *> accounts() const;

    /// Fills the list anew and tells the delegate the count and the chosen account.
    void reload();
    /// Tells the delegate the chosen account; a chosen header row is let go first.
    void reportSelection();

private:
    QListWidget *m_tableView = nullptr;
    QPointer<platform::ObjectContext> m_context;
    PaymentInstructionsAccountsViewControllerDelegate *m_delegate = nullptr;
    platform::FetchedResultsController *m_controller = nullptr;
};

} // namespace tarnwick
