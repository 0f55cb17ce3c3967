#pragma once

#include "changedatestep.h"
#include "choosedateviewcontroller.h"
#include "layoutpresetsmenudelegate.h"
#include "mainpagealertfactory.h"
#include "paymentorderstep.h"
#include "paymentsgroupsviewcontroller.h"

#include <paymentfiles/instructionfilewriter.h>

#include <platform/store/objectcontext.h>
#include <ui/documentwindow.h>
#include <ui/menufactory.h>

#include <QDateTime>
#include <QPointer>

#include <functional>

class QAction;
class QLabel;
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
/// It answers the payment items of the menus for its selection (`MenuTarget`); making payment
/// orders and changing dates it leaves to its steps (`PaymentOrderStep`, `ChangeDateStep`).
class MainPageWindowController final : public DocumentWindowController,
                                       public PaymentsGroupsViewControllerDelegate,
                                       public MenuTarget {
    Q_OBJECT

public:
    /// How long the search waits after the last keystroke.
    static constexpr int searchDelayMilliseconds = 700;
    /// Shows a sheet and calls the completion for its first button.
    using AlertPresenter = MainPageAlertFactory::Presenter;

    explicit MainPageWindowController(QWidget *parent = nullptr);
    ~MainPageWindowController() override;

    platform::ObjectContext *managedObjectContext() const { return m_context; }
    /// The document's context, from which the panes are filled.
    void setManagedObjectContext(platform::ObjectContext *context);
    /// Chooses the sidebar's first row now and reads its list in pieces between the turns of
    /// the event loop (`PaymentsListViewController::setLoadsInSteps`): a window shown only once
    /// `loaded()` tells that its list is in never shows half of it.
    void loadInSteps();
    /// Whether the list is still being read in pieces.
    bool isLoading() const;

    PaymentsGroupsViewController *groupsController() const { return m_groupsController; }
    PaymentsListViewController *listController() const { return m_listController; }
    PaymentListDetailsViewController *detailsController() const { return m_detailsController; }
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
    // What the order step uses; by default a save dialog on this window, the document's
    // payment-orders window, the user's preferences and a plain writer.
    void setSaveFileChooser(PaymentOrderStep::SaveFileChooser chooser)
    {
        m_orderStep->setSaveFileChooser(std::move(chooser));
    }
    void setFileDeletionQuestion(PaymentOrderStep::FileDeletionQuestion question)
    {
        m_orderStep->setFileDeletionQuestion(std::move(question));
    }
    void setInstructionsOpener(std::function<void()> opener)
    {
        m_orderStep->setInstructionsOpener(std::move(opener));
    }
    void setUserDefaults(platform::UserDefaults *defaults)
    {
        m_orderStep->setUserDefaults(defaults);
    }
    void setInstructionFileWriter(InstructionFileWriter writer)
    {
        m_orderStep->setInstructionFileWriter(std::move(writer));
    }

    // The payment actions (mainpagepaymentactions.cpp).
    /// Opens the details of \a payment; a prepared one only after the user agrees.
    void open(Payment *payment);
    /// Opens the first selected payment.
    void edit();
    /// Moves \a payments to the trash in one undo step, asking first for prepared ones; when
    /// all are in the trash already, deletes them for good after asking.
    void remove(const QList<Payment *> &payments);
    /// Brings the trash payments among \a payments back (or, \a reverse, into the trash again);
    /// undo and redo alternate between both.
    void recover(const QList<Payment *> &payments, bool reverse = false);
    /// A copy of each payment, dated as new payments are.
    void duplicate(const QList<Payment *> &payments);
    /// Prints the selected payments, or every listed payment when none is selected.
    void print();
    /// Prints \a payments on the payments template; tells when nothing could be printed.
    void print(const QList<Payment *> &payments);
    Printer *printer() const { return m_printer; }
    /// The context menu of the list for a click on \a clickedRow (-1 below the rows).
    QMenu *buildContextMenu(int clickedRow);

    /// Gives the active ones of \a payments a new date through the date step.
    void changeDate(const QList<Payment *> &payments);
    /// The date sheet while it is open.
    ChooseDateViewController *changeDateSheet() const { return m_changeDate->sheet(); }
    /// Makes payment orders of the selected payments.
    void makeInstruction();
    /// Makes payment orders of \a payments through the order step.
    void makeInstruction(const QList<Payment *> &payments);

    /// The presets menu of the toolbar, filled for the sidebar row each time it opens.
    QMenu *presetsMenu() const { return m_presetsMenu; }
    /// Opens the sheet that saves the list's columns as a new (or named) preset.
    CreateLayoutPresetViewController *saveAlternatePreset();
    /// The save sheet while it is open.
    CreateLayoutPresetViewController *createPresetSheet() const { return m_createPresetSheet; }

    /// Recomputes which toolbar actions apply to the selection, and the details pane.
    void updateToolbar();
    /// Runs the search typed into the search field: the sidebar loses its row.
    void searchWithField();

    void didSelect(const PaymentsGroupsViewController::Item &item, DebitAccount *account) override;
    /// Opens the smart-folder sheet on this window for \a folder, or for a new folder.
    void handleMenuEvent(SmartFolder *folder) override;
    std::optional<QList<Payment *>> draggedPayments(const QList<int> &rows,
                                                    quint64 generation) override;

    /// "delete", "duplicatePayment", "restore" and "find", for the selected payments.
    bool perform(const QString &item) override;
    std::optional<bool> validate(const QString &item, int tag) override;
    std::optional<QString> title(const QString &item) override;
    QString disabledReason(const QString &item) const override;

    /// Whether the window's document is open read-only: nothing in the window changes it.
    bool isReadOnly() const;
    /// The line that says the document is open read-only, and why; hidden otherwise.
    QLabel *readOnlyNotice() const { return m_readOnlyNotice; }

Q_SIGNALS:
    /// The list read in pieces is in.
    void loaded();

protected:
    void documentReadOnlyReasonChanged() override;

private:
    QToolBar *toolbar() const { return m_toolbar; }
    /// A new payment through the document.
    void addPayment();
    /// The payments a context-menu command on \a clickedRow works on: the selection when the
    /// row lies in it, else that row's payment; none for no row.
    QList<Payment *> targetPayments(int clickedRow) const;
    /// Rewrites the preset the list shows with its columns; the default layout is never
    /// overwritten: a new preset is saved instead.
    void savePreset();
    /// Puts the keyboard into the search field.
    void findAction();
    /// The sidebar, the list and the details pane in their split views.
    void createPanes();
    void createToolBar();
    void createPresetsMenu();
    void createSearchField();
    /// The toolbar, the bar of saved files and the panes, one above the other.
    void createContent();
    /// The order step and the date change, which show their sheets on this window.
    void createSteps();
    void connectPanes();
    void createSearchTimer();
    /// Lists the payments of \a group, of \a account only when given; gives the layout kept
    /// for that row, if any.
    TableLayout *showGroup(SidebarGroup group, DebitAccount *account);
    void showContextMenu(const QPoint &at);
    /// The window's frame and split views as the user left them last.
    void restoreFrames();
    void saveFrames() const;
    void deleteForGood(const QList<Payment *> &payments);
    void moveToTrash(const QList<Payment *> &payments, bool prepared);

    QPointer<platform::ObjectContext> m_context;
    PaymentsGroupsViewController *m_groupsController = nullptr;
    PaymentsListViewController *m_listController = nullptr;
    PaymentListDetailsViewController *m_detailsController = nullptr;
    QSplitter *m_groupsSplit = nullptr;
    QSplitter *m_listSplit = nullptr;
    QToolBar *m_toolbar = nullptr;
    SavedFilesBar *m_savedFilesBar = nullptr;
    QLabel *m_readOnlyNotice = nullptr;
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
    PaymentOrderStep *m_orderStep = nullptr;
    ChangeDateStep *m_changeDate = nullptr;
    QLineEdit *m_searchField = nullptr;
    QTimer *m_searchTimer = nullptr;
    std::function<void(Payment *)> m_opener;
    AlertPresenter m_presentAlert;
};

} // namespace tarnwick
