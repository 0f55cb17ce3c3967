#pragma once

#include "choosedateviewcontroller.h"
#include "layoutpresetsmenudelegate.h"
#include "mainpagealertfactory.h"
#include "paymentsgroupsviewcontroller.h"

#include <paymentfiles/instructionfilewriter.h>

#include <platform/store/objectcontext.h>
#include <ui/documentwindow.h>
#include <ui/menufactory.h>

#include <QDateTime>
#include <QPointer>

#include <functional>

class QAction;
class QLineEdit;
class QMenu;
class QSplitter;
class QTimer;
class QToolBar;

namespace tarnwick {

class SavedFilesBar;

namespace platform {
class UserDefaults;
}

class Payment;
class PaymentInstruction;
class Printer;
class PaymentListDetailsViewController;
class PaymentsListViewController;

/// The main window of a document: the sidebar of groups, smart folders and tags, the payments
/// of the chosen row, and a pane with the selected payments. Closing it closes the document.
/// It answers the payment items of the menus for its selection (`MenuTarget`).
class MainPageWindowController final : public DocumentWindowController,
                                       public PaymentsGroupsViewControllerDelegate,
                                       public MenuTarget {
    Q_OBJECT

public:
    /// How long the search waits after the last keystroke.
    static constexpr int searchDelayMilliseconds = 700;
    /// Shows a sheet and calls the completion for its first button.
    using AlertPresenter =
        std::function<void(const AlertDescription &alert, MainPageAlertFactory::Completion)>;

    explicit MainPageWindowController(QWidget *parent = nullptr);
    ~MainPageWindowController() override;

    platform::ObjectContext *managedObjectContext() const { return m_context; }
    /// The document's context, from which the panes are filled.
    void setManagedObjectContext(platform::ObjectContext *context);

    PaymentsGroupsViewController *groupsController() const { return m_groupsController; }
    PaymentsListViewController *listController() const { return m_listController; }
    PaymentListDetailsViewController *detailsController() const { return m_detailsController; }
    QToolBar *toolbar() const { return m_toolbar; }
    /// Says where the files of the orders just made went.
    SavedFilesBar *savedFilesBar() const { return m_savedFilesBar; }
    /// The toolbar's action of that name ("addPayment", "editAction", "makeInstruction",
    /// "removeAction", "copyAction", "changeDate", "printAction"), or none.
    QAction *toolbarAction(const QString &name) const;
    QLineEdit *searchField() const { return m_searchField; }
    QTimer *searchTimer() const { return m_searchTimer; }

    /// What opens a payment's details; by default the window's document does.
    void setPaymentOpener(std::function<void(Payment *)> opener) { m_opener = std::move(opener); }
    /// What shows the window's sheets; by default `MainPageAlertFactory::show` on this window.
    void setAlertPresenter(AlertPresenter presenter) { m_presentAlert = std::move(presenter); }
    /// Asks where a payment-order file goes, given the proposed path; "" when the user cancels.
    using SaveFileChooser = std::function<QString(const QString &proposed)>;
    /// By default a save dialog on this window.
    void setSaveFileChooser(SaveFileChooser chooser) { m_chooseSaveFile = std::move(chooser); }
    /// What shows the payment-orders window once orders are made; by default the document.
    void setInstructionsOpener(std::function<void()> opener)
    {
        m_showInstructions = std::move(opener);
    }
    /// The preferences the window reads; by default the user's.
    void setUserDefaults(platform::UserDefaults *defaults) { m_defaults = defaults; }
    void setInstructionFileWriter(InstructionFileWriter writer)
    {
        m_instructionWriter = std::move(writer);
    }

    // The payment actions (mainpagepaymentactions.cpp).
    /// Opens the details of \a payment; a prepared one only after the user agrees.
    void open(Payment *payment);
    /// Opens the first selected payment.
    void edit();
    /// A new payment through the document.
    void addPayment();
    /// Moves \a payments to the trash in one undo step, asking first for prepared ones; when
    /// all are in the trash already, deletes them for good after asking.
    void remove(const QList<Payment *> &payments);
    /// Brings the trash payments among \a payments back (or, \a reverse, into the trash again);
    /// undo and redo alternate between both.
    void recover(const QList<Payment *> &payments, bool reverse = false);
    /// A copy of each payment, dated as new payments are.
    void duplicate(const QList<Payment *> &payments);
    /// The payments a context-menu command on \a clickedRow works on: the selection when the
    /// row lies in it, else that row's payment; none for no row.
    QList<Payment *> targetPayments(int clickedRow) const;
    /// The context menu of the list for a click on \a clickedRow (-1 below the rows).
    QMenu *buildContextMenu(int clickedRow);

    // Changing dates and printing (mainpagechangedate.cpp).
    /// Gives the active ones of \a payments the date the user chooses in a sheet; asks first
    /// when some lie in payment orders, which then are regrouped in one undo step.
    void changeDate(const QList<Payment *> &payments);
    /// Shows the date sheet for \a payments and returns it; \a completion gets the date.
    ChooseDateViewController *
    showChangeDateSheet(const QList<Payment *> &payments, bool allowDateInPast,
                        std::function<void(const QDateTime &)> completion);
    /// The date sheet while it is open.
    ChooseDateViewController *changeDateSheet() const { return m_changeDateSheet; }
    /// Prints the selected payments, or every listed payment when none is selected.
    void print();
    /// Prints \a payments on the payments template; tells when nothing could be printed.
    void print(const QList<Payment *> &payments);
    Printer *printer() const { return m_printer; }

    // Layout presets (mainpagechangedate.cpp).
    LayoutPresetsMenuDelegate *presetsMenuHandler() const { return m_presetsMenuHandler; }
    /// The presets menu of the toolbar, filled for the sidebar row each time it opens.
    QMenu *presetsMenu() const { return m_presetsMenu; }
    /// Rewrites the preset the list shows with its columns; the default layout is never
    /// overwritten: a new preset is saved instead.
    void savePreset();
    /// Opens the sheet that saves the list's columns as a new (or named) preset.
    CreateLayoutPresetViewController *saveAlternatePreset();
    /// The save sheet while it is open.
    CreateLayoutPresetViewController *createPresetSheet() const { return m_createPresetSheet; }

    // Making payment orders (mainpageinstructions.cpp).
    /// Makes payment orders of the selected payments.
    void makeInstruction();
    /// Checks the open payments among \a payments again, asks whether those due today go as
    /// express payments when an ISO 20022 account is among them, then makes the orders.
    void makeInstruction(const QList<Payment *> &payments);
    /// Makes one order per debit account of \a payments and writes their files, as one
    /// undoable step; opens the payment-orders window unless undoing or redoing.
    void writeInstructionFile(const QList<Payment *> &payments, bool express);
    /// Removes the files and the orders one `writeInstructionFile` made, as one undoable step
    /// whose undo makes them again.
    void undoInstruction(const QList<PaymentInstruction *> &orders, bool express);
    /// The payments of \a orders, order by order.
    static QList<Payment *> payments(const QList<PaymentInstruction *> &orders);
    /// Where the file of \a order goes: the account's next file, or the user's choice when
    /// "prepareShowSaveDialog" is on; none, after telling why, when nothing is to be written.
    std::optional<QString> exportURL(const PaymentInstruction &order);
    /// A save dialog on \a window for files like \a proposed.
    static QString chooseSaveFile(QWidget *window, const QString &proposed);

    /// Recomputes which toolbar actions apply to the selection, and the details pane.
    void updateToolbar();
    /// Runs the search typed into the search field: the sidebar loses its row.
    void searchWithField();
    /// Puts the keyboard into the search field.
    void findAction();

    void didSelect(const PaymentsGroupsViewController::Item &item, DebitAccount *account) override;
    /// Opens the smart-folder sheet on this window for \a folder, or for a new folder.
    void handleMenuEvent(SmartFolder *folder) override;
    std::optional<QList<Payment *>> draggedPayments(const QList<int> &rows,
                                                    quint64 generation) override;

    /// "delete", "duplicatePayment", "restore" and "find", for the selected payments.
    bool perform(const QString &item) override;
    std::optional<bool> validate(const QString &item, int tag) override;
    std::optional<QString> title(const QString &item) override;

private:
    /// The sidebar, the list and the details pane in their split views.
    void createPanes();
    void createToolBar();
    void showContextMenu(const QPoint &at);
    /// The window's frame and split views as the user left them last.
    void restoreFrames();
    void saveFrames() const;
    void deleteForGood(const QList<Payment *> &payments);
    void moveToTrash(const QList<Payment *> &payments, bool prepared);
    QList<Payment *> livePayments(const QList<Payment *> &payments) const;

    QPointer<platform::ObjectContext> m_context;
    PaymentsGroupsViewController *m_groupsController = nullptr;
    PaymentsListViewController *m_listController = nullptr;
    PaymentListDetailsViewController *m_detailsController = nullptr;
    QSplitter *m_groupsSplit = nullptr;
    QSplitter *m_listSplit = nullptr;
    QToolBar *m_toolbar = nullptr;
    SavedFilesBar *m_savedFilesBar = nullptr;
    QAction *m_createNewItem = nullptr;
    QAction *m_editItem = nullptr;
    QAction *m_trashItem = nullptr;
    QAction *m_duplicateItem = nullptr;
    QAction *m_generateInstructionItem = nullptr;
    QAction *m_changeDateItem = nullptr;
    QAction *m_printItem = nullptr;
    Printer *m_printer = nullptr;
    LayoutPresetsMenuDelegate *m_presetsMenuHandler = nullptr;
    QMenu *m_presetsMenu = nullptr;
    QPointer<CreateLayoutPresetViewController> m_createPresetSheet;
    QPointer<ChooseDateViewController> m_changeDateSheet;
    QLineEdit *m_searchField = nullptr;
    QTimer *m_searchTimer = nullptr;
    std::function<void(Payment *)> m_opener;
    AlertPresenter m_presentAlert;
    SaveFileChooser m_chooseSaveFile;
    std::function<void()> m_showInstructions;
    InstructionFileWriter m_instructionWriter;
    platform::UserDefaults *m_defaults = nullptr;
};

} // namespace tarnwick
