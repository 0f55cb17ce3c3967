#pragma once

#include "paymentsgroupsviewcontroller.h"

#include <app/documentwindow.h>
#include <platform/store/objectcontext.h>

#include <QPointer>

#include <functional>

class QAction;
class QLineEdit;
class QSplitter;
class QTimer;
class QToolBar;

namespace tarnwick {

class Payment;
class PaymentListDetailsViewController;
class PaymentsListViewController;

/// The main window of a document: the sidebar of groups, smart folders and tags, the payments
/// of the chosen row, and a pane with the selected payments. Closing it closes the document.
class MainPageWindowController final : public DocumentWindowController,
                                       public PaymentsGroupsViewControllerDelegate {
    Q_OBJECT

public:
    /// How long the search waits after the last keystroke.
    static constexpr int searchDelayMilliseconds = 700;

    explicit MainPageWindowController(QWidget *parent = nullptr);
    ~MainPageWindowController() override;

    platform::ObjectContext *managedObjectContext() const { return m_context; }
    /// The document's context, from which the panes are filled.
    void setManagedObjectContext(platform::ObjectContext *context);

    PaymentsGroupsViewController *groupsController() const { return m_groupsController; }
    PaymentsListViewController *listController() const { return m_listController; }
    PaymentListDetailsViewController *detailsController() const { return m_detailsController; }
    QToolBar *toolbar() const { return m_toolbar; }
    QLineEdit *searchField() const { return m_searchField; }
    QTimer *searchTimer() const { return m_searchTimer; }

    /// What opens a payment's details; by default the window's document does.
    void setPaymentOpener(std::function<void(Payment *)> opener) { m_opener = std::move(opener); }
    /// Opens the details of \a payment.
    void open(Payment *payment);
    /// Opens the first selected payment.
    void edit();
    /// A new payment through the document.
    void addPayment();
    /// Recomputes which toolbar actions apply to the selection, and the details pane.
    void updateToolbar();
    /// Runs the search typed into the search field: the sidebar loses its row.
    void searchWithField();
    /// Puts the keyboard into the search field.
    void findAction();

    void didSelect(const PaymentsGroupsViewController::Item &item, DebitAccount *account) override;

private:
    void createToolBar();
    QAction *addToolAction(const QString &name, const QString &labelKey, const QString &tooltipKey);

    QPointer<platform::ObjectContext> m_context;
    PaymentsGroupsViewController *m_groupsController = nullptr;
    PaymentsListViewController *m_listController = nullptr;
    PaymentListDetailsViewController *m_detailsController = nullptr;
    QSplitter *m_groupsSplit = nullptr;
    QSplitter *m_listSplit = nullptr;
    QToolBar *m_toolbar = nullptr;
    QAction *m_createNewItem = nullptr;
    QAction *m_editItem = nullptr;
    QLineEdit *m_searchField = nullptr;
    QTimer *m_searchTimer = nullptr;
    std::function<void(Payment *)> m_opener;
};

} // namespace tarnwick
