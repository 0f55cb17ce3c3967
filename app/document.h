#pragma once

#include "documentservices.h"

#include <entry/paymentdetailswindowcontroller.h>
#include <platform/expected.h>
#include <platform/result.h>
#include <platform/store/persistentstore.h>
#include <platform/store/predicate.h>
#include <platform/store/storeerror.h>
#include <rules/codelineparser.h>
#include <ui/menufactory.h>
#include <ui/windowdocument.h>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

class QTimer;

namespace tarnwick::platform {
class DocumentLockProbe;
class ManagedObjectModel;
class ObjectContext;
class PersistentStore;
class StoreOpenInterruption;
} // namespace tarnwick::platform

namespace tarnwick {

class DebitAccount;
class ManagedObjectContextObserver;
class Payment;
class QRBill;

namespace platform {
class UndoManager;
}

/// One open document file: a store of the model "Document" with its context, whose saves stamp
/// modification data first. A write that fails for a reason that passes (the file or its folder
/// no longer writable, no room on its disk, its file system mounted read-only) turns the document
/// read-only and keeps its changes until they can be written; any other failed write closes the
/// document, starts the repair of a damaged file or offers an error report, and returns the
/// failure to whoever saved.
///
/// Its windows: which one it shows first, how every other window is found again or made, the
/// new-payment windows, and the menu items it answers (documentwindows.cpp,
/// documentpayments.cpp).
class Document final : public WindowDocument, public MenuTarget {
    Q_OBJECT

public:
    enum class Error { contextNotExist };
    /// `contextNotExist`, or the context's own fetch error.
    using FetchFailure = std::variant<Error, platform::StoreError>;

    /// How a store is opened.
    struct StoreOptions {
        bool migratePersistentStoresAutomatically = false;
        bool inferMappingModelAutomatically = false;

        friend bool operator==(const StoreOptions &, const StoreOptions &) = default;
    };

    /// What the shell gives the windows of a document.
    struct WindowServices {
        /// Makes what keeps the document's notifications and reminders, under the reminders
        /// list's name; without it the document has none.
        std::function<std::unique_ptr<QObject>(Document &document, const QString &name)>
            makeNotificationsObserver;
        /// Called once for each window the document takes, before it shows (its menu bar).
        std::function<void(DocumentWindowController &window)> prepareWindow;
    };

    explicit Document(DocumentServices services = DocumentServices::system(),
                      QObject *parent = nullptr);
    ~Document() override;

    /// The current model "Document".
    static std::shared_ptr<const platform::ManagedObjectModel> managedObjectModel();
    /// The document writes into its own file; there is no separate autosave copy.
    static bool autosavesInPlace() { return true; }
    /// The options every store is opened with: migration along shipped mappings on, inferred
    /// mapping off, whatever was asked for.
    static StoreOptions storeOptions(std::optional<StoreOptions> given);

    /// Opens the store at `path`, creating it when missing. A store of an earlier version that
    /// has a shipped mapping to the current one is migrated first; one without fails with
    /// `incompatibleStoreError()`. A file that holds SQL of its own, or a text longer than its
    /// field takes, is refused with a text that says so; any other error arrives unchanged.
    platform::Result<void> configurePersistentStore(const QString &path,
                                                    std::optional<StoreOptions> options = {});
    /// The part of `configurePersistentStore` that reads the file, with its errors: the
    /// conversion along a shipped mapping and the open with the file's checks. It runs on any
    /// thread, and `interruption` stops the checks.
    /// A read-only open converts nothing. A path that names no file is refused: only
    /// `configurePersistentStore` makes a document.
    static platform::Result<std::shared_ptr<platform::PersistentStore>> openPersistentStore(
        const QString &path, platform::StoreOpenInterruption *interruption = nullptr,
        platform::PersistentStore::Access access = platform::PersistentStore::Access::ReadWrite);
    /// The rest of `configurePersistentStore`: the document works on `store` from now on.
    platform::Result<void> adoptPersistentStore(std::shared_ptr<platform::PersistentStore> store);
    /// Writes the changes into the store (or a copy of it into another file). On failure the
    /// document is closed, the user is told, and the failure is returned all the same.
    platform::Result<void> write(const QString &path);
    /// The debit accounts, by "name" ascending.
    platform::Expected<QList<DebitAccount *>, FetchFailure>
    fetchDebitAccounts(const platform::Predicate &predicate = {}) const;

    /// Starts the repair of a damaged store file and tells the user; never fails outward.
    void repairStore(const QString &path) const;
    /// Tells the user where the error report is and offers to show it.
    void showReportWritten(const QString &path) const;
    /// What a failed write does after the write itself: close, then repair or report.
    void handleWriteFailure(const QString &path, const platform::Error &error);
    /// Drops the context and the store; the shell closes the windows on `closed()`.
    void close();
    bool isClosed() const override { return m_closed; }

    platform::ObjectContext *managedObjectContext() const override { return m_context.get(); }
    const ManagedObjectContextObserver *contextObserver() const { return m_contextObserver.get(); }
    /// Something that watches the document's context while it is open (its notifications and
    /// reminders); it goes before the context does.
    void setPaymentsObserver(std::unique_ptr<QObject> observer);
    QObject *paymentsObserver() const { return m_paymentsObserver.get(); }
    QString filePath() const override;
    bool isValidAccount() const { return m_isValidAccount; }
    void setValidAccount(bool valid) { m_isValidAccount = valid; }
    /// Records the changes of the document's context; set-up steps are dropped from it.
    platform::UndoManager *undoManager() const { return m_undoManager.get(); }
    /// Writes pending changes into the document's own file now; false when that failed (the
    /// failed write has closed the document and told the user).
    bool saveChanges() override;
    /// Writes pending changes into the document's own file before it closes; false when that
    /// failed (the failed write has closed the document and told the user). Changes it holds
    /// because its file cannot be written for now are tried once more, then given up only when
    /// the user says so: false when the user keeps the document open.
    bool canCloseDocument();
    /// Whether the document may close with the window that is closing: true unless it holds
    /// changes that cannot be written for now and the user chose to keep it open for them.
    bool canClose() override;
    /// Whether the document, opened for changes, turned read-only: its file or folder could no
    /// longer be written when it was to be saved, its disk had no room, or its file system was
    /// mounted read-only. Its changes wait in its windows and are written once the file can be
    /// written again; it stays read-only until it is opened again.
    bool isWritingPaused() const;
    /// Whether it holds changes that could not be written yet.
    bool holdsUnwrittenChanges() const;
    /// Why the document is open read-only: another program has it open for changes (or had), or
    /// the user may not write its file or its folder.
    QString readOnlyReason() const override;

    // The windows (documentwindows.cpp).
    void setWindowServices(WindowServices services);
    /// The document's windows in the order they were added.
    QList<DocumentWindowController *> windowControllers() const override;
    /// Takes \a window (it goes when it closes or with the document); one already taken stays
    /// where it is.
    void addWindowController(DocumentWindowController *window) override;
    /// Lets go of \a window without closing it.
    void removeWindowController(DocumentWindowController *window);
    /// Shows every window, the first one in front.
    /// Windows still reading what they show come once they have read it.
    void showWindows();
    /// The name of the document's reminders list: "Tarnwick 2 - " and the file's name without
    /// extension, "Unknown" without a file.
    QString notificationsObserverName() const;
    /// Makes the first window: the main window when the debit account that comes last by name
    /// is complete, else the set-up of that account or of a new default account. Not shown.
    /// The main window reads its list in pieces (`MainPageWindowController::loadInSteps`).
    void makeWindowControllers();
    /// Whether a window of the document is still reading what it shows; `windowsLoaded()`
    /// tells when none is any more.
    bool areWindowsLoading() const;
    /// The window actions of the menus: each finds its open window or makes one.
    void showPayments() override;
    void showPaymentInstructions() override;
    void showDebitAccounts();
    void showPaymentTemplates();
    void showPresets();
    void showTags();
    void csvImportAction();
    void hiddenQRCode();
    /// The camera window of the document, which reads QR bills; one at a time.
    void importFromCamera();
    /// Ctrl-L: a new payment whose save button stays off for a moment, once the document has a
    /// complete debit account.
    void hiddenNewPayment();
    /// Asks to close (writing what is pending), then closes.
    void closeDB();

    bool perform(const QString &item) override;
    std::optional<bool> validate(const QString &item, int tag) override;
    /// Names Undo and Redo after the step they would take back or do again.
    std::optional<QString> title(const QString &item) override;
    QString disabledReason(const QString &item) const override;

    // The payment windows (documentpayments.cpp).
    /// The window of a new payment; none, after a warning, without an active debit account.
    PaymentDetailsWindowController *showNewPaymentWindow() override;
    /// The window of \a payment (a new one for none): editable, or read-only in the trash. None
    /// for a bank cheque.
    PaymentDetailsWindowController *showPaymentDetails(Payment *payment) override;
    /// A new payment filled from a QR bill and the template that fits it.
    DocumentWindowController *showNewPayment(const QRBill &bill) override;
    /// Asks for a picture or PDF of a QR bill and opens a new payment from the bill it shows.
    void qrImportSelectFile();
    /// A new payment filled from a recognised code line; the same code line twice brings its
    /// open window to the front.
    void showNewPayment(const CodeLineParser::Code &code);

    static QString errorDomain();
    /// "tarnwick2", -1, with the text of "errors.incompatible_db" as recovery suggestion.
    static platform::Error incompatibleStoreError();
    /// The error of a file whose schema holds what the program did not make (a trigger, a view,
    /// a table or index of its own); a repair drops it.
    static bool isForeignSchemaError(const platform::Error &error);
    /// A file the repair may mend: one holding SQL of its own, or one SQLite finds damaged.
    static bool isRepairableError(const platform::Error &error);
    /// The error of a store that failed to open or convert, with a text that names the file and
    /// says why where the file's content is the reason (a folder, no database, another
    /// program's database, a newer version's document, its own SQL, damage, an overlong text).
    static platform::Error openError(const QString &path, const platform::StoreError &failure);
    /// An open that was stopped before it ended (the user cancelled, the program quits).
    static bool isInterruptedError(const platform::Error &error);
    /// The error of a store that another program has open for writing.
    static bool isLockedError(const platform::Error &error);
    /// What the user learns of a repair that could not bring back all of the file.
    static AlertDescription repairIncompleteAlert(const QString &name,
                                                  const platform::StoreRepair::Outcome &outcome);
    /// What the user learns of a repair that failed: that the file was left as it was, and why.
    static AlertDescription repairFailedAlert(const QString &name,
                                              platform::StoreRepair::Error error);
    static QString recoverySuggestionKey();
    static platform::Error toError(Error error);
    /// The name the repair gives the damaged file: "Konto.db" becomes "Konto-corrupt.db".
    static QString corruptName(const QString &fileName);
    static QString reportFileName();
    /// The text of the error report: domain, code and every entry of the information.
    static QString describe(const platform::Error &error);

Q_SIGNALS:
    /// The document is closing and still has its context: the last moment to write changes.
    /// Not sent when a failed write closes it, so that the failure is not met a second time.
    void aboutToClose();
    /// The changes it held while its file could not be written are written now.
    void heldChangesWritten();
    /// No window of the document is reading what it shows any more.
    void windowsLoaded();

private:
    void windowLoaded();
    /// Asks from time to time, while the document is open read-only, whether the program that
    /// holds it still does.
    void watchHolder();
    /// Why the document cannot be written, when that is why it is read-only: the user may not
    /// write its file or its folder (or may by now: `permitted`), its disk has no room, its file
    /// system is mounted read-only, or it could not be written for a while and is written now.
    enum class Unwritable { no, file, folder, noLonger, noRoom, readOnlyFileSystem, permitted };
    void setUnwritable(Unwritable why);
    /// Asks from time to time, while the document is open read-only because the user may not
    /// write it, whether that is still so.
    void watchPermission(Unwritable why);
    /// Turns the document read-only, its changes kept, and tells the user why, once for each
    /// reason.
    void pauseWriting(Unwritable why);
    /// Whether the changes held now may be worth another try: the reason they could not be
    /// written has gone, or may have.
    bool mayWriteHeldChanges();
    /// Asks whether to close without the changes held; the question goes by itself once they
    /// are written.
    bool confirmCloseWithoutHeldChanges();

    using WindowMatch = std::function<bool(DocumentWindowController &window)>;
    /// Shows the first window that matches, else the one \a make gives.
    DocumentWindowController *
    showWindowController(const WindowMatch &matches,
                         const std::function<DocumentWindowController *()> &make);
    void windowWillClose(DocumentWindowController *window);
    void finishSetUp(DocumentWindowController *setUpWindow);
    void presentError(const platform::Error &error) const;
    static platform::Error fetchError(const FetchFailure &failure);

    std::shared_ptr<const DocumentServices> m_services;
    WindowServices m_windowServices;
    QList<QPointer<DocumentWindowController>> m_windowControllers;
    std::unique_ptr<platform::UndoManager> m_undoManager;
    std::shared_ptr<platform::PersistentStore> m_store;
    std::unique_ptr<platform::ObjectContext> m_context;
    std::unique_ptr<ManagedObjectContextObserver> m_contextObserver;
    std::unique_ptr<QObject> m_paymentsObserver;
    std::unique_ptr<platform::DocumentLockProbe> m_holderProbe;
    std::unique_ptr<QTimer> m_holderQuestions;
    Unwritable m_unwritable = Unwritable::no;
    bool m_writingPaused = false;
    /// The user chose to close the document without the changes it holds.
    bool m_closeWithoutHeldChanges = false;
    /// The room left on the document's disk when a write last found none, and when that was:
    /// another try waits for more room, or for a while.
    qint64 m_bytesAtFailure = 0;
    qint64 m_filesAtFailure = 0;
    std::chrono::steady_clock::time_point m_lastTry;
    /// Asks from time to time, while the changes of a document turned read-only wait, whether
    /// its file can be written again.
    std::unique_ptr<QTimer> m_writingQuestions;
    bool m_isValidAccount = false;
    /// The windows were to show while one was still reading what it shows.
    bool m_showWhenLoaded = false;
    bool m_closed = false;
    bool m_writeFailed = false;
};

} // namespace tarnwick
