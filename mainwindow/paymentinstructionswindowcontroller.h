#pragma once

#include "paymentinstructionsaccountsviewcontroller.h"
#include "paymentinstructionslistviewcontroller.h"

#include <mintrel/templateerror.h>
#include <platform/expected.h>
#include <platform/store/objectcontext.h>
#include <scripting/scriptrun.h>
#include <ui/alertdescription.h>
#include <ui/documentwindow.h>
#include <ui/menufactory.h>

#include <QPointer>
#include <QProgressDialog>
#include <QUrl>

#include <functional>

class QAction;
class QLineEdit;
class QMenu;
class QModelIndex;
class QSplitter;
class QTimer;
class QToolBar;

namespace tarnwick {

class Payment;
class PaymentInstruction;
class PaymentListDetailsViewController;
class Printer;

/// The window of a document's payment orders: the accounts that filter them, the orders with
/// their groups and payments, and the selected payment. From here the user reveals an order's
/// file, removes orders or single payments, opens a payment or the account's e-banking, and
/// runs the export script.
class PaymentInstructionsWindowController final
    : public DocumentWindowController,
      public PaymentInstructionsAccountsViewControllerDelegate,
      public PaymentInstructionsListViewControllerDelegate,
      public MenuTarget {
    Q_OBJECT

public:
    using Node = PaymentInstructionsListViewController::Node;
    /// Shows a sheet and calls the completion for its first button.
    using AlertPresenter = std::function<void(const AlertDescription &, std::function<void()>)>;
    /// Reveals a file in the file manager.
    using FileRevealer = std::function<void(const QString &path)>;
    /// Opens an address in a browser program, or in the default browser for an empty program;
    /// false when it could not be started.
    using URLOpener = std::function<bool(const QUrl &url, const QString &browser)>;
    /// Asks where the export goes, given the proposed path; "" when the user cancels.
    using SaveFileChooser = std::function<QString(const QString &proposed)>;

    /// How long the search waits after the last keystroke.
    static constexpr int searchDelayMilliseconds = 700;

    explicit PaymentInstructionsWindowController(QWidget *parent = nullptr);
    ~PaymentInstructionsWindowController() override;

    platform::ObjectContext *managedObjectContext() const { return m_context; }
    /// The document's context, from which the lists are filled.
    void setManagedObjectContext(platform::ObjectContext *context);

    PaymentInstructionsAccountsViewController *accountsController() const
    {
        return m_accountsController;
    }
    PaymentInstructionsListViewController *listController() const { return m_listController; }
    PaymentListDetailsViewController *detailsController() const { return m_detailsController; }
    Printer *printer() const { return m_printer; }
    /// The toolbar's action of that name ("finderAction", "removeAction", "printAction",
    /// "exportScriptAction", "ebankingAction"), or none.
    QAction *toolbarAction(const QString &name) const;
    QLineEdit *searchField() const { return m_searchField; }
    QTimer *searchTimer() const { return m_searchTimer; }
    /// Whether the account list is shown (it is not for fewer than two accounts).
    bool isAccountsListShown() const;

    void setAlertPresenter(AlertPresenter presenter) { m_presentAlert = std::move(presenter); }
    void setFileRevealer(FileRevealer revealer) { m_revealFile = std::move(revealer); }
    void setURLOpener(URLOpener opener) { m_openURL = std::move(opener); }
    void setSaveFileChooser(SaveFileChooser chooser) { m_chooseSaveFile = std::move(chooser); }
    /// What opens a payment's details; by default the window's document does.
    void setPaymentOpener(std::function<void(Payment *)> opener) { m_opener = std::move(opener); }

    QList<PaymentInstruction *> selectedInstructions() const;
    QList<Payment *> selectedPaymentItems() const;
    /// The orders a command on the \a clicked row works on: the selected ones when the row lies
    /// in the selection, else the row's own order; none for no row.
    QList<PaymentInstruction *> clickedInstructions(const QModelIndex &clicked) const;
    /// The same for payments.
    QList<Payment *> clickedPaymentItems(const QModelIndex &clicked) const;
    /// The context menu for a click on the \a clicked row (invalid for none).
    QMenu *buildContextMenu(const QModelIndex &clicked);

    /// Reveals the file of the one selected order.
    void showInFinder();
    /// Removes the selected orders, or the selected payments from their orders, after asking.
    void remove();
    /// Asks, then removes \a orders: their payments go to the trash with their account back;
    /// the files stay.
    void confirmRemoval(const QList<PaymentInstruction *> &orders);
    /// Asks, then moves \a payments out of their orders into the trash, as one undo step.
    void removePayments(const QList<Payment *> &payments);
    /// Opens the payment of the \a clicked row (or the first selected one when the row lies in
    /// the selection) after the user agrees to edit a prepared payment.
    void viewPayment(const QModelIndex &clicked);
    /// Opens the e-banking address of the one selected order's account.
    void openEBanking();
    /// Prints \a orders, one page each, with the template "PaymentInstructionTemplate".
    void print(const QList<PaymentInstruction *> &orders);
    /// The pages of \a orders rendered from \a templateFile, with a page break between them.
    static platform::Expected<QString, mintrel::TemplateError>
    renderInstructionPages(const QString &templateFile, const QList<PaymentInstruction *> &orders,
                           const QString &databaseName);
    /// Runs the chosen export script with the next export file as its `exportFileName`, on a
    /// thread of its own behind a progress panel whose Cancel stops it. While one runs, another
    /// does not start.
    void runExportScript();
    void runExportScript(const QString &destination);
    /// The script run going on; none between runs.
    ScriptRun *exportScriptRun() const { return m_scriptRun; }
    QProgressDialog *exportScriptProgress() const { return m_scriptProgress; }
    void searchWithField();
    void findAction();

    void didChangeAccountsCount(int count) override;
    void didSelect(DebitAccount *account) override;
    void didSelect(const QList<Node> &items) override;

    /// "delete", "find", "print", "showInFinder", "ebanking" and "exportPaymentFile".
    bool perform(const QString &item) override;
    QString disabledReason(const QString &item) const override;
    std::optional<bool> validate(const QString &item, int tag) override;

protected:
    void documentReadOnlyReasonChanged() override;

private:
    void createToolBar();
    void showContextMenu(const QPoint &at);
    bool isSelected(const QModelIndex &index) const;
    void restoreFrames();
    void saveFrames() const;

    QPointer<platform::ObjectContext> m_context;
    PaymentInstructionsAccountsViewController *m_accountsController = nullptr;
    PaymentInstructionsListViewController *m_listController = nullptr;
    PaymentListDetailsViewController *m_detailsController = nullptr;
    QSplitter *m_groupsSplit = nullptr;
    QSplitter *m_listSplit = nullptr;
    QToolBar *m_toolbar = nullptr;
    QAction *m_finderItem = nullptr;
    QAction *m_deleteItem = nullptr;
    QAction *m_printItem = nullptr;
    QAction *m_exportItem = nullptr;
    QAction *m_browserItem = nullptr;
    QLineEdit *m_searchField = nullptr;
    QTimer *m_searchTimer = nullptr;
    Printer *m_printer = nullptr;
    AlertPresenter m_presentAlert;
    FileRevealer m_revealFile;
    URLOpener m_openURL;
    SaveFileChooser m_chooseSaveFile;
    std::function<void(Payment *)> m_opener;
    QPointer<ScriptRun> m_scriptRun;
    QPointer<QProgressDialog> m_scriptProgress;
};

} // namespace tarnwick
