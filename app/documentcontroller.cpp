#include "documentcontroller.h"

#include "document.h"
#include "erroralert.h"

#include <mainwindow/instructionfilealerts.h>
#include <model/documentfiletypes.h>
#include <model/migrationmanager.h>
#include <paymentfiles/paymentorderwriting.h>
#include <platform/store/documentlock.h>
#include <platform/store/objectcontext.h>
#include <platform/store/persistentstore.h>
#include <platform/store/storerepair.h>
#include <platform/userdefaults.h>
#include <resources/localizedstrings.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <atomic>

#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

using platform::Unexpected;

namespace {

const QString lastOpenedKey = u"documents.last_opened_url"_s;
const QString recentKey = u"documents.recent_files"_s;

QString canonical(const QString &path)
{
    const QFileInfo info(path);
    const QString resolved = info.canonicalFilePath();
    return resolved.isEmpty() ? info.absoluteFilePath() : resolved;
}

/// Gives an open's thread that was told to stop a moment to end. One held in a system call that
/// no interruption reaches (a file that never answers) is left to end on its own, so that
/// neither Cancel nor a quit waits for it; false then.
bool awaitOpeningThread(std::unique_ptr<QThread> thread)
{
    if (thread->wait(QDeadlineTimer(std::chrono::seconds(1))))
        return true;
    QThread *left = thread.release();
    QObject::connect(left, &QThread::finished, left, &QObject::deleteLater);
    if (left->isFinished())
        left->deleteLater();
    return false;
}

// Where a file beside the document stands in for the lock, it names who holds the document: the
// user may ask them, or remove a lock that nothing holds any more.
QString heldElsewhereText(const QString &path, const QString &key)
{
    const QString text = LocalizedStrings::lookup(key);
    const std::optional<platform::DocumentLock::Holder> holder =
        platform::DocumentLock::lockFileHolder(path);
    if (!holder)
        return text;
    const auto known = [](const QString &field) { return field.isEmpty() ? u"?"_s : field; };
    return text + u"\n\n"_s +
           LocalizedStrings::format(
               u"errors.document_locked.lock_file"_s,
               {QDir::toNativeSeparators(platform::DocumentLock::lockFilePath(path)),
                holder->process > 0 ? QString::number(holder->process) : u"?"_s,
                known(holder->user), known(holder->host)});
}

// The conversion makes the converted file in the document's folder and puts it in the file's
// place: it needs the folder, whatever the file's own mode. As this process may write, so that a
// program run for another user is asked as that user.
bool isFolderWritable(const QString &path)
{
    const QString folder = QFileInfo(platform::PersistentStore::realPath(path)).absolutePath();
    return ::faccessat(AT_FDCWD, QFile::encodeName(folder).constData(), W_OK | X_OK, AT_EACCESS) ==
           0;
}

// Converting is left to the user's copy of the document, or to a folder made writable.
platform::Error earlierVersionError(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const QString where = QDir::toNativeSeparators(
        QFileInfo(platform::PersistentStore::realPath(path)).absolutePath());
    return platform::Error{
        u"DocumentController.EarlierVersion"_s,
        static_cast<int>(platform::PersistentStore::Writability::folderNotWritable),
        {{u"description"_s,
          LocalizedStrings::formatValue(u"errors.document.earlier_version.title"_s, name)},
         {Document::recoverySuggestionKey(),
          LocalizedStrings::formatValue(u"errors.document.earlier_version.folder_not_writable"_s,
                                        where)}}};
}

} // namespace

class DocumentController::Progress {
public:
    Progress(const Services &services, QString name)
        : m_show(services.showOpeningWindow)
        , m_name(std::move(name))
    {
        // The window is due once the open has lasted its delay, whichever step it is in then.
        m_due.setSingleShot(true);
        QObject::connect(&m_due, &QTimer::timeout, [this] {
            m_windowDue = true;
            if (m_loop)
                m_loop->exit(windowDue);
        });
        if (services.openingWindowDelay.count() <= 0)
            m_windowDue = true;
        else
            m_due.start(services.openingWindowDelay);
    }
    ~Progress() { close(); }
    Progress(const Progress &) = delete;
    Progress &operator=(const Progress &) = delete;

    /// Runs the events until `done` holds, the user cancels (then `interrupt` is called first)
    /// or the program quits; true when `done` holds. Whatever `done` waits for calls `wake()`
    /// when it may hold. Before the window shows, the other windows take no input, as under a
    /// modal window: what they would start would run inside this open.
    bool wait(const std::function<bool()> &done, std::function<void()> interrupt = {})
    {
        m_interrupt = std::move(interrupt);
        while (!m_cancelled && !done()) {
            if (m_windowDue)
                showWindow();
            // Showing the window runs events: a Cancel or the end may have come meanwhile,
            // and nothing would end the loop for them.
            if (m_cancelled || done())
                break;
            QEventLoop loop;
            m_loop = &loop;
            const int result = loop.exec(m_closeWindow ? QEventLoop::AllEvents
                                                       : QEventLoop::ExcludeUserInputEvents);
            m_loop = nullptr;
            // Besides this open's own reasons, only the program's quit ends the loop.
            if (result != windowDue && result != woken && result != cancelled)
                break;
        }
        m_interrupt = {};
        return !m_cancelled && done();
    }
    /// What the open waits for may have come.
    void wake()
    {
        if (m_loop)
            m_loop->exit(woken);
    }
    /// Shows the window at once.
    void showNow()
    {
        m_windowDue = true;
        showWindow();
    }
    /// Takes the window off the screen (before an alert, or as the open ends); a later wait
    /// shows it again.
    void close()
    {
        if (!m_closeWindow)
            return;
        // From here on the window's closing is no Cancel.
        *m_listening = false;
        std::exchange(m_closeWindow, {})();
    }
    bool isCancelled() const { return m_cancelled; }

private:
    static constexpr int windowDue = 101;
    static constexpr int woken = 102;
    static constexpr int cancelled = 103;

    void showWindow()
    {
        if (!m_show || m_closeWindow)
            return;
        m_listening = std::make_shared<bool>(true);
        m_closeWindow = m_show(m_name, [this, listening = m_listening] {
            if (!*listening)
                return;
            m_cancelled = true;
            if (m_interrupt)
                m_interrupt();
            if (m_loop)
                m_loop->exit(cancelled);
        });
    }

    std::function<std::function<void()>(const QString &, std::function<void()>)> m_show;
    QString m_name;
    QTimer m_due;
    bool m_windowDue = false;
    std::function<void()> m_closeWindow;
    /// Cleared before the window goes: only the user's Cancel calls the open off, never the
    /// window's closing. Shared with the window, which may outlive this open.
    std::shared_ptr<bool> m_listening = std::make_shared<bool>(false);
    bool m_cancelled = false;
    QEventLoop *m_loop = nullptr;
    std::function<void()> m_interrupt;
};

DocumentController::DocumentController(platform::UserDefaults &defaults, Services services,
                                       QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_services(std::move(services))
{}

DocumentController::~DocumentController()
{
    // Documents going with the controller are no user's closing: the record stays.
    m_terminated = true;
    for (Document *document : std::as_const(m_documents))
        document->disconnect(this);
}

platform::Error DocumentController::reopenRefusedError()
{
    return platform::Error{
        u"opening_documents"_s,
        1,
        {{u"description"_s,
          u"Reopening documents isn't allowed. Last one opened document will be opened."_s}}};
}

QList<Document *> DocumentController::documents() const
{
    return m_documents;
}

QStringList DocumentController::recentDocuments() const
{
    QStringList existing;
    for (const QString &path : m_defaults.value<QStringList>(recentKey).value_or(QStringList()))
        if (QFileInfo::exists(path))
            existing.append(path);
    return existing;
}

void DocumentController::clearRecentDocuments()
{
    m_defaults.setValue(recentKey, QStringList());
}

Document *DocumentController::currentDocument() const
{
    return m_documents.isEmpty() ? nullptr : m_documents.last();
}

bool DocumentController::canQuit() const
{
    // A document that gives its changes up, or writes them meanwhile, may close with the rest;
    // one the user keeps open keeps the program running, its tries going on.
    const QList<QPointer<Document>> open(m_documents.cbegin(), m_documents.cend());
    return std::all_of(open.cbegin(), open.cend(), [](const QPointer<Document> &document) {
        return !document || document->canClose();
    });
}

void DocumentController::setTerminated(bool terminated)
{
    m_terminated = terminated;
    if (!terminated)
        return;
    // A failed write closes its document, which leaves the list while it is walked.
    const QList<Document *> open = m_documents;
    for (Document *document : open) {
        if (DocumentAutosave *autosave = m_autosaves.value(document))
            autosave->saveNow();
    }
}

void DocumentController::presentError(const platform::Error &error) const
{
    // The user has seen what there was to see, and chose.
    if (error == userCancelledError())
        return;
    if (m_services.runAlert)
        m_services.runAlert(errorAlert(error));
}

void DocumentController::newDocumentWithSavePanel()
{
    if (!m_services.askNewDocumentPath)
        return;
    const std::optional<QString> chosen =
        m_services.askNewDocumentPath(LocalizedStrings::lookup(u"general.save_new"_s));
    if (!chosen || chosen->isEmpty())
        return;
    const QString path = *chosen;
    // Replacing the file of an open document, this program's or another's, would leave that
    // document saving into a removed file, and every later edit would be lost.
    const QString wanted = canonical(path);
    const bool open =
        (QFileInfo::exists(path) && platform::DocumentLock::isHeldElsewhere(path)) ||
        std::any_of(m_documents.cbegin(), m_documents.cend(), [this, &wanted](Document *document) {
            return canonical(m_paths.value(document)) == wanted;
        });
    if (open) {
        AlertDescription alert;
        alert.style = AlertDescription::Style::warning;
        alert.messageText = LocalizedStrings::lookup(u"errors.document_open.title"_s);
        alert.informativeText = LocalizedStrings::format(u"errors.document_open.description"_s,
                                                         {QFileInfo(path).fileName()});
        alert.buttons = {LocalizedStrings::lookup(u"general.button.ok"_s)};
        if (m_services.runAlert)
            m_services.runAlert(alert);
        return;
    }
    if (QFileInfo::exists(path) && !QFile::remove(path)) {
        presentError(platform::Error{
            u"NSCocoaErrorDomain"_s, 513, {{u"description"_s, QDir::toNativeSeparators(path)}}});
        return;
    }
    // The file of a removed store's journal must not be taken for part of the new one.
    QFile::remove(path + u"-journal"_s);
    {
        Document untitled(m_services.documentServices);
        if (const auto made = untitled.configurePersistentStore(path); !made) {
            presentError(made.error());
            return;
        }
        if (const auto written = untitled.write(path); !written)
            return; // the document has told the user already
        untitled.close();
    }
    openDocument(path, true, [this](Document *, bool, const std::optional<platform::Error> &error) {
        if (error)
            presentError(*error);
    });
}

void DocumentController::openDocument(const QString &path, bool display, Completion completion)
{
    // Only the exact lower-case extension marks a plug-in; any other spelling is a document.
    if (QFileInfo(path).suffix() == DocumentFileTypes::pluginExtension()) {
        if (m_services.installPlugin)
            m_services.installPlugin(path);
        return;
    }
    const QString wanted = canonical(path);
    // A second conversion or open of the same file would race the first one over it and end in
    // two documents on one file: the request waits for the running one instead. It waits too
    // while the document is already listed but its windows are still being made, which may run
    // events of its own.
    if (const auto pending = m_converting.find(wanted); pending != m_converting.end()) {
        pending->append({display, std::move(completion)});
        return;
    }
    for (Document *document : std::as_const(m_documents)) {
        if (canonical(m_paths.value(document)) == wanted) {
            noteRecentDocument(m_paths.value(document));
            if (display && m_services.showDocument)
                m_services.showDocument(*document);
            if (completion)
                completion(document, true, std::nullopt);
            return;
        }
    }
    m_converting.insert(wanted, {});
    std::optional<Migration> migration = migrationFor(path);
    if (!migration) {
        openConverted(path, display, completion);
        finishWaiting(wanted, path);
        return;
    }
    // Where the user may not write the document's folder, the conversion would fail with no
    // word of why. Refused before it starts, the file stays as it is, with nothing beside it, and
    // the user learns what to do. A file the user may not write in a folder the user may is
    // converted as ever: it is put in the old one's place.
    if (!isFolderWritable(path)) {
        if (completion)
            completion(nullptr, false, earlierVersionError(path));
        finishWaiting(wanted, path);
        return;
    }
    // The conversion replaces the file: another program writing into it would go on writing
    // into the old one, and its edits would be lost. Held here, the lock keeps others from
    // starting to write while the conversion runs. One that cannot be taken for any other
    // reason than its holder (a folder that takes no lock file, say) leaves the conversion to
    // fail or succeed as it did.
    platform::DocumentLock::Error why = platform::DocumentLock::Error::failed;
    std::shared_ptr<platform::DocumentLock> lock = platform::DocumentLock::acquire(path, &why);
    if (!lock && why == platform::DocumentLock::Error::heldElsewhere) {
        convertHeldElsewhere(path, wanted, display, completion);
        return;
    }
    std::function<void()> closeWindow =
        m_services.showMigrationWindow ? m_services.showMigrationWindow() : std::function<void()>();
    const QPointer<DocumentController> self(this);
    QThreadPool::globalInstance()->start([self, migrate = std::move(*migration), path, wanted,
                                          display, completion, closeWindow,
                                          lock = std::move(lock)]() mutable {
        const auto migrated = migrate();
        // Let go before the open takes the lock of its own.
        lock.reset();
        std::optional<MigrationManager::Failure> failure;
        if (!migrated)
            failure = migrated.error();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, path, wanted, display, completion, closeWindow, failure] {
                if (closeWindow)
                    closeWindow();
                if (!self)
                    return;
                if (!failure) {
                    self->openConverted(path, display, completion);
                    // They find the document open now.
                    self->finishWaiting(wanted, path);
                    return;
                }
                self->conversionFailed(path, *failure, display, completion);
                self->finishWaiting(wanted, path);
            },
            Qt::QueuedConnection);
    });
}

void DocumentController::convertHeldElsewhere(const QString &path, const QString &wanted,
                                              bool display, const Completion &completion)
{
    // An older file cannot be shown read-only: it is converted first, once the other program
    // lets it go. The opens that joined this one follow it.
    bool resumed = false;
    if (m_services.runAlert) {
        AlertDescription alert;
        alert.style = AlertDescription::Style::warning;
        alert.messageText = LocalizedStrings::formatValue(u"errors.document_locked.title"_s,
                                                          QFileInfo(path).fileName());
        alert.informativeText = heldElsewhereText(path, u"errors.document_locked.conversion"_s);
        alert.buttons = {LocalizedStrings::lookup(u"general.button.wait"_s),
                         LocalizedStrings::lookup(u"general.button.cancel"_s)};
        if (m_services.runAlert(alert) == 0) {
            Progress progress(m_services, QFileInfo(path).fileName());
            resumed = waitForRelease(path, progress);
        }
    }
    const QList<WaitingOpen> waiting = m_converting.take(wanted);
    if (!resumed) {
        if (completion)
            completion(
                nullptr, false,
                m_services.runAlert
                    ? userCancelledError()
                    : Document::openError(path, {platform::StoreError::Code::Locked, 0, path}));
        for (const WaitingOpen &request : waiting)
            if (request.completion)
                request.completion(nullptr, false, userCancelledError());
        return;
    }
    openDocument(path, display, completion);
    for (const WaitingOpen &request : waiting)
        openDocument(path, request.display, request.completion);
}

void DocumentController::conversionFailed(const QString &path,
                                          const MigrationManager::Failure &failure, bool display,
                                          const Completion &completion)
{
    // A file the conversion refused for what it holds (damage, SQL of its own) is offered the
    // same repair as a current one; the repaired file is converted on the next open.
    if (const auto *store = std::get_if<platform::StoreError>(&failure)) {
        const platform::Error error = Document::openError(path, *store);
        if (Document::isRepairableError(error) && offerRepair(path, error, display, completion))
            return;
    }
    const auto *error = std::get_if<MigrationManager::Error>(&failure);
    const bool incompatible = error && *error == MigrationManager::Error::missingMappingModel;
    AlertDescription alert;
    alert.style = AlertDescription::Style::critical;
    alert.messageText = LocalizedStrings::lookup(u"errors.db_migration_error_title"_s);
    alert.informativeText = LocalizedStrings::lookup(incompatible ? u"errors.incompatible_db"_s
                                                                  : u"errors.db_migration_error"_s);
    alert.buttons = {LocalizedStrings::lookup(u"general.button.ok"_s)};
    if (m_services.runAlert)
        m_services.runAlert(alert);
}

void DocumentController::finishWaiting(const QString &wanted, const QString &path)
{
    // They wait for the repaired file.
    if (m_repairing.contains(wanted))
        return;
    for (Document *document : std::as_const(m_documents)) {
        if (canonical(m_paths.value(document)) == wanted) {
            openWaiting(wanted, path);
            return;
        }
    }
    // The open they joined failed or was called off, and the user was told once: they end with
    // it, quietly.
    const QList<WaitingOpen> waiting = m_converting.take(wanted);
    for (const WaitingOpen &request : waiting)
        if (request.completion)
            request.completion(nullptr, false, userCancelledError());
}

void DocumentController::openWaiting(const QString &wanted, const QString &path)
{
    const QList<WaitingOpen> waiting = m_converting.take(wanted);
    for (const WaitingOpen &request : waiting)
        openDocument(path, request.display, request.completion);
}

std::optional<DocumentController::Migration>
DocumentController::migrationFor(const QString &path) const
{
    if (m_services.migrationFor)
        return m_services.migrationFor(path);
    auto manager = std::make_shared<MigrationManager>(path);
    if (!manager->needsMigration())
        return std::nullopt;
    return Migration([manager] { return manager->migrate(); });
}

platform::Result<std::shared_ptr<platform::PersistentStore>>
DocumentController::openStoreAway(const QString &path, Progress &progress,
                                  platform::PersistentStore::Access access)
{
    // What the thread shares with this call, which waits for it to end in any case.
    struct Opening {
        platform::StoreOpenInterruption interruption;
        std::optional<platform::Result<std::shared_ptr<platform::PersistentStore>>> result;
    };
    auto opening = std::make_shared<Opening>();
    std::unique_ptr<QThread> thread(
        QThread::create([opening, path, access, open = m_services.openStore] {
            opening->result =
                open ? open(path, &opening->interruption)
                     : Document::openPersistentStore(path, &opening->interruption, access);
        }));
    connect(thread.get(), &QThread::finished, this, [&progress] { progress.wake(); });
    thread->start();
    // Cancel ends the open at once, even while the thread waits in a call that no interruption
    // reaches.
    const QThread *running = thread.get();
    const bool ended = progress.wait([running] { return running->isFinished(); },
                                     [opening] { opening->interruption.interrupt(); });
    // Besides the thread's end, only Cancel and the program's quit end the wait: the checks
    // stop then, and the thread with them.
    thread->disconnect(this);
    if (!thread->isFinished())
        opening->interruption.interrupt();
    if (!awaitOpeningThread(std::move(thread)) || !ended || !opening->result)
        return Unexpected(userCancelledError());
    return std::move(*opening->result);
}

void DocumentController::openConverted(const QString &path, bool display,
                                       const Completion &completion)
{
    // One window from the file's checks until the document's windows show what it holds.
    Progress progress(m_services, QFileInfo(path).fileName());
    auto store = openStoreAway(path, progress);
    if (!store && Document::isLockedError(store.error()))
        store = openHeldElsewhere(path, progress);
    auto document = std::make_unique<Document>(m_services.documentServices);
    const platform::Result<void> opened = store ? document->adoptPersistentStore(std::move(*store))
                                                : platform::Result<void>(Unexpected(store.error()));
    if (!opened) {
        progress.close();
        if (Document::isInterruptedError(opened.error())) {
            if (completion)
                completion(nullptr, false, userCancelledError());
            return;
        }
        if (Document::isRepairableError(opened.error()) &&
            offerRepair(path, opened.error(), display, completion))
            return;
        if (completion)
            completion(nullptr, false, opened.error());
        return;
    }
    // Opened once: a conversion it went through is not to be undone any more.
    MigrationManager::documentOpened(path);
    // An order step killed midway left files on their way: the document says where they go.
    // The program that writes into the document settles them, never a reader beside it.
    QList<UnsettledOrderFile> unsettled;
    if (!document->managedObjectContext()->store().isReadOnly())
        unsettled = settlePaymentOrderFiles(paymentOrderFilesRecord(document->filePath()),
                                            *document->managedObjectContext());
    auto *autosave = new DocumentAutosave(*document, m_services.autosaveDelay);
    if (m_services.observeDocument)
        m_services.observeDocument(*document);
    Document *added = document.release();
    added->setParent(this);
    m_autosaves.insert(added, autosave);
    addDocument(added);
    if (display && m_services.showDocument && !showWindows(*added, progress)) {
        // Called off while its windows were being made: nothing of it stays, its file is let go.
        progress.close();
        added->close();
        if (completion)
            completion(nullptr, false, userCancelledError());
        return;
    }
    progress.close();
    if (!added->isClosed())
        noteOpened(added);
    // Such a file is not where the order says, and only the user can tell what became of it.
    if (!unsettled.isEmpty() && m_services.runAlert)
        m_services.runAlert(describeUnsettledOrderFiles(unsettled));
    if (completion)
        completion(added, false, std::nullopt);
}

bool DocumentController::showWindows(Document &document, Progress &progress)
{
    const QPointer<Document> shown(&document);
    const QMetaObject::Connection loaded =
        connect(&document, &Document::windowsLoaded, this, [&progress] { progress.wake(); });
    const QMetaObject::Connection closed =
        connect(&document, &Document::closed, this, [&progress] { progress.wake(); });
    m_services.showDocument(document);
    // A document whose windows could not be made has closed and told why: it counts as shown.
    const bool ready = progress.wait(
        [shown] { return !shown || shown->isClosed() || !shown->areWindowsLoading(); });
    disconnect(loaded);
    disconnect(closed);
    return ready;
}

platform::Result<std::shared_ptr<platform::PersistentStore>>
DocumentController::openHeldElsewhere(const QString &path, Progress &progress)
{
    // A second start finds the first program's document here when that program did not answer
    // in time: two programs writing into one file would each drop the other's edits.
    const QString name = QFileInfo(path).fileName();
    while (true) {
        if (!m_services.runAlert)
            return Unexpected(
                Document::openError(path, {platform::StoreError::Code::Locked, 0, path}));
        AlertDescription alert;
        alert.style = AlertDescription::Style::warning;
        alert.messageText = LocalizedStrings::formatValue(u"errors.document_locked.title"_s, name);
        alert.informativeText = heldElsewhereText(path, u"errors.document_locked.description"_s);
        alert.buttons = {LocalizedStrings::lookup(u"general.button.open_read_only"_s),
                         LocalizedStrings::lookup(u"general.button.wait"_s),
                         LocalizedStrings::lookup(u"general.button.cancel"_s)};
        progress.close();
        const int answer = m_services.runAlert(alert);
        if (answer == 0)
            return openStoreAway(path, progress, platform::PersistentStore::Access::ReadOnly);
        if (answer != 1 || !waitForRelease(path, progress))
            return Unexpected(userCancelledError());
        auto store = openStoreAway(path, progress);
        // Another program may have taken it in the meantime: the user is asked again.
        if (store || !Document::isLockedError(store.error()))
            return store;
    }
}

bool DocumentController::waitForRelease(const QString &path, Progress &progress)
{
    // The lock tells no one when it goes; it is asked again a few times a second.
    QTimer poll;
    poll.setInterval(std::chrono::milliseconds(250));
    connect(&poll, &QTimer::timeout, this, [&progress] { progress.wake(); });
    poll.start();
    progress.showNow();
    // Besides the lock's end and the Cancel, only the program's quit ends the wait.
    return progress.wait([path] { return !platform::DocumentLock::isHeldElsewhere(path); });
}

bool DocumentController::offerRepair(const QString &path, const platform::Error &error,
                                     bool display, const Completion &completion)
{
    if (!m_services.runAlert || !m_services.documentServices.repair)
        return false;
    const QFileInfo file(path);
    const QPointer<DocumentController> self(this);
    const QString wanted = canonical(path);
    // Once the repair or the open has ended: the opens that joined this one follow it, on the
    // repaired file, or on the file as it is when another program holds it, which the open
    // then tells.
    const auto reopen = [self, path, wanted, display,
                         completion](const std::optional<platform::Error> &failure) {
        self->m_repairing.remove(wanted);
        const QList<WaitingOpen> waiting = self->m_converting.take(wanted);
        if (!failure)
            self->openDocument(path, display, completion);
        else if (completion)
            completion(nullptr, false, *failure);
        for (const WaitingOpen &request : waiting) {
            if (self && !failure)
                self->openDocument(path, request.display, request.completion);
            else if (request.completion)
                request.completion(nullptr, false, userCancelledError());
        }
    };
    // Nor is a document repaired while another program writes into it: the repair would replace
    // its file. Asked as the open asks (the lock taken and let go at once), the open tells the
    // user once this one has ended.
    platform::DocumentLock::Error why = platform::DocumentLock::Error::failed;
    if (!platform::DocumentLock::acquire(path, &why) &&
        why == platform::DocumentLock::Error::heldElsewhere) {
        m_repairing.insert(wanted);
        QMetaObject::invokeMethod(
            this,
            [self, reopen] {
                if (self)
                    reopen(std::nullopt);
            },
            Qt::QueuedConnection);
        return true;
    }
    AlertDescription alert = errorAlert(error);
    alert.style = AlertDescription::Style::warning;
    alert.buttons = {LocalizedStrings::lookup(u"general.button.repair"_s),
                     LocalizedStrings::lookup(u"general.button.cancel"_s)};
    if (m_services.runAlert(alert) != 0) {
        if (completion)
            completion(nullptr, false, userCancelledError());
        return true;
    }
    // The repair makes the file anew from the program's own schema; the file as it was stays
    // beside it under the name of a damaged one.
    m_repairing.insert(wanted);
    m_services.documentServices.repair(
        file.absolutePath(), file.fileName(), Document::corruptName(file.fileName()),
        [self, path, reopen](const DocumentServices::RepairResult &repaired) {
            if (!self)
                return;
            if (repaired) {
                // Never a repaired document without a word of what it lost.
                if (!repaired->isComplete() && self->m_services.runAlert)
                    self->m_services.runAlert(
                        Document::repairIncompleteAlert(QFileInfo(path).fileName(), *repaired));
                reopen(std::nullopt);
                return;
            }
            // Another program took the file before the repair began: the open says so.
            if (repaired.error() == platform::StoreRepair::Error::heldElsewhere) {
                reopen(std::nullopt);
                return;
            }
            // Why the file was left as it was, a file far larger than it holds say.
            const AlertDescription failed =
                Document::repairFailedAlert(QFileInfo(path).fileName(), repaired.error());
            reopen(platform::Error{u"StoreRepair.Error"_s,
                                   static_cast<int>(repaired.error()),
                                   {{u"description"_s, failed.messageText},
                                    {u"recoverySuggestion"_s, failed.informativeText}}});
        });
    return true;
}

platform::Error DocumentController::userCancelledError()
{
    return platform::Error{u"NSCocoaErrorDomain"_s, 3072, {}};
}

void DocumentController::addDocument(Document *document)
{
    m_documents.append(document);
    m_paths.insert(document, document->filePath());
    connect(document, &Document::closed, this, [this, document] { removeDocument(document); });
}

void DocumentController::noteOpened(Document *document)
{
    m_defaults.setValue(lastOpenedKey, QUrl::fromLocalFile(document->filePath()));
    noteRecentDocument(document->filePath());
}

void DocumentController::noteRecentDocument(const QString &path)
{
    QStringList recent = m_defaults.value<QStringList>(recentKey).value_or(QStringList());
    recent.removeAll(path);
    recent.prepend(path);
    m_defaults.setValue(recentKey, recent.mid(0, maximumRecentDocuments));
}

void DocumentController::removeDocument(Document *document)
{
    if (!m_documents.removeOne(document))
        return;
    document->disconnect(this);
    document->deleteLater();
    m_autosaves.remove(document);
    const QString path = m_paths.take(document);
    const auto recorded = m_defaults.value<QUrl>(lastOpenedKey);
    const QUrl removed = path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path);
    if (m_terminated || recorded.value_or(QUrl()) != removed)
        return;
    if (Document *last = currentDocument(); last && !m_paths.value(last).isEmpty())
        m_defaults.setValue(lastOpenedKey, QUrl::fromLocalFile(m_paths.value(last)));
    else
        m_defaults.remove(lastOpenedKey);
}

} // namespace tarnwick
