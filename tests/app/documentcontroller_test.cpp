/*
 * Runs DocumentController through creating, opening, converting, sharing and closing documents,
 * with dialogs and windows replaced by callbacks that write to one log. A file in the current
 * model is opened before openDocument returns, while one that needs conversion is answered later
 * through the event loop. Edits reach the file by autosave, on close, or when the controller is
 * told that the program ends. A closed document leaves the controller's list once events have been
 * processed, so tests do that before reopening a file. Tests that need other services destroy the
 * controller, set them and build a new one.
 */
#include <support/platform/migrationstores.h>

#include <app/document.h>
#include <app/documentcontroller.h>
#include <model/debitaccount.h>
#include <model/documentmodel.h>
#include <model/olddocumentmodels.h>
#include <paymentfiles/orderfilesfolder.h>
#include <platform/store/documentlock.h>
#include <platform/store/objectcontext.h>
#include <platform/store/persistentstore.h>
#include <platform/userdefaults.h>
#include <resources/localizedstrings.h>
#include <ui/documentwindow.h>

#include <QAbstractButton>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QSemaphore>
#include <QTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <atomic>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

class Controller : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Nothing is written on its own unless a test asks for a short delay.
        services.autosaveDelay = std::chrono::hours(1);
        // An empty chosenPath plays a user who cancels the save dialog.
        services.askNewDocumentPath = [this](const QString &title) {
            log.append(u"ask "_s + title);
            return chosenPath;
        };
        services.runAlert = [this](const AlertDescription &alert) {
            // The log holds the informative text; title, style and buttons can be checked in
            // alerts.
            log.append(u"alert "_s + alert.informativeText);
            alerts.append(alert);
            return 0;
        };
        services.installPlugin = [this](const QString &path) { log.append(u"install "_s + path); };
        // The returned function closes the window. The controller has to call it, and the log
        // shows when it did.
        services.showMigrationWindow = [this] {
            log.append(u"migration window"_s);
            return std::function<void()>([this] { log.append(u"migration window closed"_s); });
        };
        services.showDocument = [this](Document &) { log.append(u"show"_s); };
        // Alerts raised by a document get their own prefix, to tell them from those of the
        // controller.
        services.documentServices.runAlert = [this](const AlertDescription &alert) {
            log.append(u"document alert "_s + alert.messageText);
            return 0;
        };
        controller = std::make_unique<DocumentController>(defaults, services);
    }

    QString path(const QString &name) const { return folder.filePath(name); }
    /// New, empty documents, made as File ▸ New Document… makes them: no open makes one.
    void makeDocuments(const QStringList &files) const
    {
        // These documents have no controller and no shell, so making them leaves no trace in the
        // log or the last-opened record. Each is closed again because an open document keeps its
        // file locked for writing. The ASSERTs leave just this helper, which is why callers wrap
        // it in ASSERT_NO_FATAL_FAILURE.
        for (const QString &file : files) {
            Document made;
            ASSERT_TRUE(made.configurePersistentStore(path(file)));
            ASSERT_TRUE(made.write(path(file)));
            made.close();
        }
    }
    // Suits files in the current model, whose completion runs before openDocument returns. The
    // callback writes to a local variable, so it must not be called later, as it would be after a
    // conversion. A file that is already open gives the same document again.
    Document *open(const QString &file)
    {
        Document *opened = nullptr;
        controller->openDocument(path(file), true,
                                 [&](Document *document, bool, const auto &error) {
                                     EXPECT_FALSE(error.has_value());
                                     opened = document;
                                 });
        return opened;
    }
    // The record is read from the same defaults the controller writes to, and is empty when no
    // document is recorded.
    std::optional<QUrl> lastOpened() const
    {
        return defaults.value<QUrl>(u"documents.last_opened_url"_s);
    }

    // The number of times the document's changes went to its file.
    static std::shared_ptr<int> countWrites(Document &document)
    {
        // Shared between the caller and the connection, so the count can still be read after the
        // document has gone.
        auto writes = std::make_shared<int>(0);
        QObject::connect(document.managedObjectContext(), &platform::ObjectContext::didSave,
                         [writes] { ++*writes; });
        return writes;
    }
    static void addAccount(Document &document, const QString &name)
    {
        document.managedObjectContext()->insert<DebitAccount>(u"DebitAccount"_s)->setName(name);
    }
    // Goes through the controller and leaves the document open, so it becomes the current one and
    // its file stays in use.
    QStringList accountNames(const QString &file)
    {
        Document *document = open(file);
        QStringList names;
        if (!document)
            return names;
        if (const auto accounts = document->fetchDebitAccounts())
            for (const DebitAccount *account : *accounts)
                names.append(account->name().value_or(QString()));
        return names;
    }

    QTemporaryDir folder;
    // Kept in the temporary folder, so the settings of whoever runs the tests stay untouched. It
    // needs folder to be declared before it.
    platform::UserDefaults defaults{folder.filePath(u"defaults.json"_s)};
    std::optional<QString> chosenPath;
    QStringList log;
    QList<AlertDescription> alerts;
    DocumentController::Services services;
    // Declared last and so destroyed first, while the log, the defaults and the other members its
    // callbacks use still exist.
    std::unique_ptr<DocumentController> controller;
};

TEST_F(Controller, NewDocumentsComeOnlyFromTheSaveDialogAndReplaceTheChosenFile)
{
    // With the dialog cancelled, the question is the one thing that happens: no document, no
    // record.
    controller->newDocumentWithSavePanel();
    EXPECT_EQ(log, (QStringList{u"ask "_s + LocalizedStrings::lookup(u"general.save_new"_s)}));
    EXPECT_TRUE(controller->documents().isEmpty());
    EXPECT_FALSE(lastOpened());

    const QString target = path(u"Zahlungen.tarnwick"_s);
    QFile existing(target);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    // Content that could not be opened as a store. Success below shows that the chosen file is
    // replaced and not opened.
    existing.write("not a store");
    existing.close();
    chosenPath = target;
    controller->newDocumentWithSavePanel();
    ASSERT_EQ(controller->documents().size(), 1);
    Document *document = controller->currentDocument();
    ASSERT_NE(document->managedObjectContext(), nullptr);
    EXPECT_EQ(document->filePath(), target);
    EXPECT_EQ(lastOpened(), QUrl::fromLocalFile(target));
    EXPECT_EQ(log.last(), u"show"_s);
}

// Replacing an open file would pull it away from its document. The refusal must recognise the file
// under another spelling of its path, and must leave the open document and its unsaved edit as
// they are.
TEST_F(Controller, ANewDocumentInThePlaceOfAnOpenOneIsRefusedAndTheOpenOneKeepsItsEdits)
{
    ASSERT_NO_FATAL_FAILURE(makeDocuments({u"a.tarnwick"_s}));
    Document *document = open(u"a.tarnwick"_s);
    ASSERT_NE(document, nullptr);
    addAccount(*document, u"Kept"_s);
    // The same file by another spelling of its path.
    chosenPath = folder.path() + u"/./a.tarnwick"_s;
    controller->newDocumentWithSavePanel();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.first().messageText,
              LocalizedStrings::lookup(u"errors.document_open.title"_s));
    EXPECT_TRUE(alerts.first().informativeText.contains(u"a.tarnwick"_s))
        << alerts.first().informativeText.toStdString();
    // Still the same single document, neither closed nor replaced.
    ASSERT_EQ(controller->documents(), QList<Document *>{document});
    EXPECT_FALSE(document->isClosed());

    // Closing writes the edit. Processing events lets the controller drop the document, so the
    // next line reads the file and not the context still in memory.
    document->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(accountNames(u"a.tarnwick"_s), QStringList{u"Kept"_s});
}

TEST_F(Controller, OnlyTheExactPluginExtensionGoesToTheInstaller)
{
    bool called = false;
    controller->openDocument(path(u"x.qzplugin"_s), true,
                             [&](Document *, bool, const auto &) { called = true; });
    // A plugin is no document, so the completion is not called at all, not even with an error.
    EXPECT_FALSE(called);
    EXPECT_EQ(log, (QStringList{u"install "_s + path(u"x.qzplugin"_s)}));

    // The comparison is case-sensitive: with capitals the same extension names an ordinary
    // document, which opens and adds "show" as the second log entry.
    ASSERT_NO_FATAL_FAILURE(makeDocuments({u"x.QZPLUGIN"_s}));
    Document *opened = open(u"x.QZPLUGIN"_s);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(log.size(), 2);
    EXPECT_EQ(log.last(), u"show"_s);
}

TEST_F(Controller, AnEditIsAutosavedAndReadBackAfterReopening)
{
    // The hour set in SetUp would keep the edit from being written, so the controller is rebuilt
    // with a delay of 10 ms.
    controller.reset();
    services.autosaveDelay = std::chrono::milliseconds(10);
    controller = std::make_unique<DocumentController>(defaults, services);
    ASSERT_NO_FATAL_FAILURE(makeDocuments({u"a.tarnwick"_s}));
    Document *document = open(u"a.tarnwick"_s);
    ASSERT_NE(document, nullptr);
    const auto writes = countWrites(*document);
    addAccount(*document, u"Main"_s);
    // Written while the document stays open, without anybody saving.
    ASSERT_TRUE(QTest::qWaitFor([&] { return *writes > 0; }, 10000));
    EXPECT_FALSE(document->isClosed());
    // The automatic write left nothing pending, so the close that follows has nothing to add.
    EXPECT_FALSE(document->managedObjectContext()->hasChanges());
    document->close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(controller->documents().isEmpty());

    // This leaves the file open, and the steps below ask for it once more.
    EXPECT_EQ(accountNames(u"a.tarnwick"_s), QStringList{u"Main"_s});
    Document *reopened = controller->currentDocument();
    // Asking for an open file gives the same document.
    bool alreadyOpen = false;
    controller->openDocument(path(u"a.tarnwick"_s), false,
                             [&](Document *again, bool already, const auto &) {
                                 EXPECT_EQ(again, reopened);
                                 alreadyOpen = already;
                             });
    EXPECT_TRUE(alreadyOpen);
}

TEST_F(Controller, OpeningRemovesTheFilesOfAnOrderStepKilledBeforeItsCommit)
{
    ASSERT_NO_FATAL_FAILURE(makeDocuments({u"a.tarnwick"_s}));
    // Opened and closed once before the leftovers are laid out, so the cleaning checked below
    // belongs to the second open.
    Document *document = open(u"a.tarnwick"_s);
    ASSERT_NE(document, nullptr);
    document->close();
    QCoreApplication::processEvents();
    // What a step killed before the document held its orders leaves: a file on its way and
    // its record, which also names a file of the user's that is no file of ours.
    const auto write = [](const QString &file, const QByteArray &content) {
        // The QFile closes, and so flushes its content, at the end of the call, before the
        // controller looks at the file.
        QFile made(file);
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
        made.write(content);
    };
    // The name has to come from OrderFilesFolder, so that the file looks like one an order step
    // makes.
    const QString onItsWay =
        path(OrderFilesFolder(folder.path()).temporaryName(u"Zahlungen.xml"_s, u"GRP-1"_s));
    ASSERT_NO_FATAL_FAILURE(write(onItsWay, "<Document/>"));
    ASSERT_NO_FATAL_FAILURE(write(path(u"notes.txt"_s), "mine"));
    // The record lies beside the document, under its full name with "-orderfiles" added.
    const QString record = path(u"a.tarnwick-orderfiles"_s);
    ASSERT_NO_FATAL_FAILURE(
        write(record, uR"({"files": [
            {"temporary": "%1", "destination": "%2", "group": "GRP-1"},
            {"temporary": "%3", "destination": "%2", "group": "GRP-1"}]})"_s
                          .arg(onItsWay, path(u"Zahlungen.xml"_s), path(u"notes.txt"_s))
                          .toUtf8()));

    ASSERT_NE(open(u"a.tarnwick"_s), nullptr);
    EXPECT_FALSE(QFile::exists(onItsWay));
    // The interrupted step is undone and not completed: the payment file does not appear at its
    // destination.
    EXPECT_FALSE(QFile::exists(path(u"Zahlungen.xml"_s)));
    EXPECT_FALSE(QFile::exists(record));
    // The record lists this file as temporary too, yet it stays. Being named there is not enough
    // for a file to be deleted.
    EXPECT_TRUE(QFile::exists(path(u"notes.txt"_s)));
}

TEST_F(Controller, EditsNotYetAutosavedReachTheFileWhenTheDocumentClosesOrTheProgramQuits)
{
    ASSERT_NO_FATAL_FAILURE(makeDocuments({u"a.tarnwick"_s, u"b.tarnwick"_s}));
    Document *closing = open(u"a.tarnwick"_s);
    Document *left = open(u"b.tarnwick"_s);
    ASSERT_TRUE(closing && left);
    const auto closingWrites = countWrites(*closing);
    const auto leftWrites = countWrites(*left);
    addAccount(*closing, u"Closed"_s);
    addAccount(*left, u"Left open"_s);
    // Gives an early write the chance to happen. With a delay of an hour there must be none.
    QCoreApplication::processEvents();
    EXPECT_EQ(*closingWrites + *leftWrites, 0);

    closing->close();
    // Closing writes its own document and leaves the edits of the other one pending.
    EXPECT_EQ(*closingWrites, 1);
    EXPECT_EQ(*leftWrites, 0);
    // Announcing the end writes the edits of the document still open, before the call returns.
    controller->setTerminated(true);
    EXPECT_EQ(*leftWrites, 1);
    EXPECT_FALSE(left->managedObjectContext()->hasChanges());
    // The edit has already been written, so this close must not write again.
    left->close();
    EXPECT_EQ(*leftWrites, 1);
    QCoreApplication::processEvents();

    controller->setTerminated(false);
    EXPECT_EQ(accountNames(u"a.tarnwick"_s), QStringList{u"Closed"_s});
    EXPECT_EQ(accountNames(u"b.tarnwick"_s), QStringList{u"Left open"_s});
}

// Opening records the newest document. Closing the recorded one falls back to another that is
// still open, or to nothing. After a and b are opened, closing b records a, and closing a clears
// the record.
TEST_F(Controller, TheLastOpenedDocumentFollowsOpeningAndClosing)
{
    ASSERT_NO_FATAL_FAILURE(
        makeDocuments({u"a.tarnwick"_s, u"b.tarnwick"_s, u"c.tarnwick"_s, u"d.tarnwick"_s}));
    Document *a = open(u"a.tarnwick"_s);
    Document *b = open(u"b.tarnwick"_s);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(lastOpened(), QUrl::fromLocalFile(path(u"b.tarnwick"_s)));
    b->close();
    EXPECT_EQ(lastOpened(), QUrl::fromLocalFile(path(u"a.tarnwick"_s)));
    a->close();
    EXPECT_FALSE(lastOpened());

    // Closing one that is not the recorded one leaves the record alone.
    Document *c = open(u"c.tarnwick"_s);
    Document *d = open(u"d.tarnwick"_s);
    ASSERT_TRUE(c && d);
    c->close();
    EXPECT_EQ(lastOpened(), QUrl::fromLocalFile(path(u"d.tarnwick"_s)));
    // At quit the document still open stays recorded for the next start.
    controller->setTerminated(true);
    // During quitting a close leaves the record alone, unlike the close of a above, which emptied
    // it.
    d->close();
    EXPECT_EQ(lastOpened(), QUrl::fromLocalFile(path(u"d.tarnwick"_s)));
}

// Opening a, b and then a again gives a, b: the repeated file moves to the front and its older
// entry goes.
TEST_F(Controller, RecentFilesAreNewestFirstWithoutDoublesOrGoneFiles)
{
    ASSERT_NO_FATAL_FAILURE(makeDocuments({u"a.tarnwick"_s, u"b.tarnwick"_s}));
    for (const char *name : {"a.tarnwick", "b.tarnwick", "a.tarnwick"})
        ASSERT_NE(open(QString::fromLatin1(name)), nullptr);
    EXPECT_EQ(controller->recentDocuments(),
              (QStringList{path(u"a.tarnwick"_s), path(u"b.tarnwick"_s)}));
    for (Document *document : controller->documents())
        document->close();
    // Closing the documents does not take them off the list, but a file that no longer exists is
    // left out when the list is asked for.
    QFile::remove(path(u"b.tarnwick"_s));
    EXPECT_EQ(controller->recentDocuments(), QStringList{path(u"a.tarnwick"_s)});
}

TEST_F(Controller, AnOlderStoreIsConvertedAwayFromTheCallerBeforeItOpens)
{
    // Document by itself refuses a version 1 store. That this one opens shows that the controller
    // has converted it first.
    test::writeSmallDocument(path(u"old.tarnwick"_s), documentModelVersion1());
    Document *opened = nullptr;
    controller->openDocument(path(u"old.tarnwick"_s), true,
                             [&](Document *document, bool, const auto &error) {
                                 EXPECT_FALSE(error.has_value());
                                 opened = document;
                             });
    // The conversion has only begun when the call returns.
    EXPECT_EQ(opened, nullptr);
    EXPECT_EQ(log, (QStringList{u"migration window"_s}));
    // Waiting runs the event loop, through which the finished conversion gets back to the caller.
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened != nullptr; }, 30000));
    // The migration window is closed before the document is shown, so the two are not on screen
    // together.
    EXPECT_EQ(log, (QStringList{u"migration window"_s, u"migration window closed"_s, u"show"_s}));
    const auto accounts = opened->fetchDebitAccounts();
    ASSERT_TRUE(accounts.has_value());
    ASSERT_EQ(accounts->size(), 1);
    EXPECT_EQ(accounts->first()->name(), u"Main"_s);
}

TEST_F(Controller, AFailedConversionSaysWhyClosesItsWindowAndOpensNothing)
{
    using Failure = MigrationManager::Failure;
    // A missing mapping has a text of its own; a failed backup and a failed step share the general
    // one.
    const struct {
        Failure failure;
        const char *textKey;
    } cases[] = {
        {MigrationManager::Error::missingMappingModel, "errors.incompatible_db"},
        {MigrationManager::Error::backupError, "errors.db_migration_error"},
        {platform::StoreError{platform::StoreError::Code::MigrationFailed, 0, u"step"_s},
         "errors.db_migration_error"},
    };
    for (const auto &example : cases) {
        SCOPED_TRACE(example.textKey);
        // The old controller goes before the log is cleared, so nothing it does on its way out
        // counts for the next case.
        controller.reset();
        log.clear();
        alerts.clear();
        QStringList converted;
        services.migrationFor = [&](const QString &file) {
            converted.append(file);
            return std::optional<DocumentController::Migration>(
                [failure = example.failure]() -> platform::Expected<void, Failure> {
                    return platform::Unexpected(failure);
                });
        };
        controller = std::make_unique<DocumentController>(defaults, services);
        bool completed = false;
        controller->openDocument(path(u"old.tarnwick"_s), true,
                                 [&](Document *, bool, const auto &) { completed = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return !alerts.isEmpty(); }, 10000));
        // Lets anything that follows the alert arrive, so a late completion or window would be
        // caught below.
        QCoreApplication::processEvents();

        EXPECT_EQ(converted, QStringList{path(u"old.tarnwick"_s)});
        EXPECT_EQ(log.mid(0, 2),
                  (QStringList{u"migration window"_s, u"migration window closed"_s}));
        const AlertDescription expected{
            LocalizedStrings::lookup(u"errors.db_migration_error_title"_s),
            LocalizedStrings::lookup(QString::fromLatin1(example.textKey)),
            AlertDescription::Style::critical,
            {LocalizedStrings::lookup(u"general.button.ok"_s)}};
        EXPECT_EQ(alerts, QList<AlertDescription>{expected});
        // A failed conversion is reported by its alert alone and the completion stays uncalled. A
        // cancelled open, by contrast, does call it, with an error.
        EXPECT_FALSE(completed);
        EXPECT_TRUE(controller->documents().isEmpty());
        EXPECT_FALSE(log.contains(u"show"_s));
        EXPECT_FALSE(lastOpened());
    }
}

TEST_F(Controller, OpeningAFileBeingConvertedWaitsForThatConversion)
{
    // A file to convert is there: an empty one would be no document.
    test::writeSmallDocument(path(u"old.tarnwick"_s), documentModel());
    controller.reset();
    // Holds the conversion back until both requests have been made. It has to run on another
    // thread: on this one, acquire() would block before the gate is released.
    QSemaphore gate;
    // Atomic because it is raised on the conversion's thread and read on this one.
    std::atomic<int> conversions = 0;
    services.migrationFor = [&](const QString &) {
        return std::optional<DocumentController::Migration>(
            [&]() -> platform::Expected<void, MigrationManager::Failure> {
                ++conversions;
                gate.acquire();
                return {};
            });
    };
    controller = std::make_unique<DocumentController>(defaults, services);
    QList<std::pair<Document *, bool>> answers;
    const auto answer = [&](Document *document, bool alreadyOpen, const auto &error) {
        EXPECT_FALSE(error.has_value());
        answers.append({document, alreadyOpen});
    };
    controller->openDocument(path(u"old.tarnwick"_s), true, answer);
    // Another spelling of the same path, which must join the conversion under way instead of
    // starting its own.
    controller->openDocument(path(u"./old.tarnwick"_s), false, answer);
    // Enough for a second conversion too, so that one would show instead of hanging.
    gate.release(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.size() == 2; }, 10000));
    EXPECT_EQ(conversions, 1);
    EXPECT_EQ(log.count(u"migration window"_s), 1);
    ASSERT_EQ(controller->documents().size(), 1);
    Document *document = controller->currentDocument();
    // Both callers get the same document. The first one opened it, and the second is told that it
    // was already open.
    EXPECT_EQ(answers, (QList<std::pair<Document *, bool>>{{document, false}, {document, true}}));
}

// An open whose checks take long shows that it is under way; Cancel there stops the checks, and
// nothing opens or is said. Without Cancel the same file opens.
TEST_F(Controller, CancellingAnOpenStopsItsChecksAndOpensNothing)
{
    test::writeSmallDocument(path(u"a.tarnwick"_s), documentModel());
    controller.reset();
    bool cancelling = true;
    // Shows the window at once, so the test does not depend on how long the checks take.
    services.openingWindowDelay = std::chrono::milliseconds(0);
    // Cancel is called from inside this callback, before the controller has been given the
    // function that closes the window. The log below shows that the window is closed all the same.
    services.showOpeningWindow = [&](const QString &name, std::function<void()> cancel) {
        log.append(u"opening "_s + name);
        if (cancelling)
            cancel();
        return std::function<void()>([this] { log.append(u"opening closed"_s); });
    };
    controller = std::make_unique<DocumentController>(defaults, services);
    // Two levels of optional: the outer one tells whether the completion ran, the inner one
    // whether it brought an error.
    std::optional<std::pair<Document *, std::optional<platform::Error>>> answer;
    const auto opened = [&](Document *document, bool, const auto &error) {
        answer.emplace(document, error);
    };

    controller->openDocument(path(u"a.tarnwick"_s), true, opened);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->first, nullptr);
    // Cancelling reaches the caller as an error of its own kind, with no alert, since the user
    // already knows.
    EXPECT_EQ(answer->second, DocumentController::userCancelledError());
    EXPECT_EQ(log, (QStringList{u"opening a.tarnwick"_s, u"opening closed"_s}));
    EXPECT_TRUE(controller->documents().isEmpty());
    EXPECT_TRUE(alerts.isEmpty());

    // The callback reads this flag by reference, so the same controller now lets the checks run to
    // their end.
    cancelling = false;
    answer.reset();
    controller->openDocument(path(u"a.tarnwick"_s), true, opened);
    ASSERT_TRUE(answer.has_value());
    EXPECT_NE(answer->first, nullptr);
    EXPECT_FALSE(answer->second.has_value());
}

TEST_F(Controller, TheDocumentsObserverGoesBeforeItsContext)
{
    controller.reset();
    DocumentController::Services own;
    std::vector<bool> contextAtObserverEnd;
    // Records, at the moment it is destroyed, whether its document still has a context. An
    // observer that lives longer than the context would record false.
    class Watcher final : public QObject {
    public:
        Watcher(Document &document, std::vector<bool> &seen)
            : m_document(document)
            , m_seen(seen)
        {}
        ~Watcher() override { m_seen.push_back(m_document.managedObjectContext() != nullptr); }

    private:
        Document &m_document;
        std::vector<bool> &m_seen;
    };
    // The controller calls this for a document it opens, which then owns the observer.
    own.observeDocument = [&](Document &document) {
        document.setPaymentsObserver(std::make_unique<Watcher>(document, contextAtObserverEnd));
    };
    controller = std::make_unique<DocumentController>(defaults, own);
    ASSERT_NO_FATAL_FAILURE(makeDocuments({u"a.tarnwick"_s}));
    Document *document = open(u"a.tarnwick"_s);
    ASSERT_NE(document, nullptr);
    EXPECT_NE(document->paymentsObserver(), nullptr);
    document->close();
    // A single true: the observer was destroyed once, inside close(), and the context was still
    // there.
    EXPECT_EQ(contextAtObserverEnd, std::vector<bool>{true});
}

TEST_F(Controller, AFailedWriteShowsItsAlertsAndClosesTheDocumentsWindows)
{
    controller.reset();
    QStringList shown;
    QStringList revealed;
    DocumentController::Services own;
    // Real message boxes, answered as a user would with their first button.
    own.documentServices.runAlert = [&](const AlertDescription &description) {
        const std::unique_ptr<QMessageBox> alert = makeAlert(description);
        // The zero timer fires inside the modal loop that runModalAlert starts; without it the
        // test would wait for a user. With the box as context object, the timer's call is dropped
        // if the box has gone.
        QTimer::singleShot(0, alert.get(), [&shown, box = alert.get()] {
            shown.append(box->text());
            box->buttons().constFirst()->click();
        });
        return runModalAlert(*alert);
    };
    own.documentServices.revealFile = [&](const QString &path) { revealed.append(path); };
    own.documentServices.repair = [](const QString &, const QString &, const QString &,
                                     DocumentServices::Repaired) {};
    own.documentServices.documentsFolder = [this] { return std::optional<QString>(folder.path()); };
    // Becomes null when the window is deleted. It is deleted on closing, so the check below
    // accepts a window that is gone as well as a hidden one.
    QPointer<DocumentWindowController> window;
    own.showDocument = [&](Document &document) {
        window = new DocumentWindowController(document, u"Zahlungen"_s);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
    };
    controller = std::make_unique<DocumentController>(defaults, own);
    ASSERT_NO_FATAL_FAILURE(makeDocuments({u"a.tarnwick"_s}));
    Document *document = open(u"a.tarnwick"_s);
    ASSERT_NE(document, nullptr);
    ASSERT_TRUE(window && window->isVisible());
    document->managedObjectContext()->insert<DebitAccount>(u"DebitAccount"_s);
    // Any code but 11 takes the path with the general alert and the report, not the repair.
    document->managedObjectContext()->store().failNextCommit(10);
    EXPECT_FALSE(document->write(path(u"a.tarnwick"_s)).has_value());
    // What the failed write posted runs first; processing events after that lets the windows and
    // the controller's list catch up.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(window && window->isVisible());
    EXPECT_TRUE(controller->documents().isEmpty());
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.first(), LocalizedStrings::lookup(u"errors.unexpected"_s));
    // The first answer writes the report, the next one shows it in the file manager.
    EXPECT_EQ(revealed, QStringList{folder.filePath(Document::reportFileName())});
}

// A document that another program writes into, as a second start finds the first program's
// when that one does not answer: never a second writer; the user reads it, waits, or leaves it.
TEST_F(Controller, ADocumentAnotherProgramWritesIntoOpensReadOnlyOrAfterTheWait)
{
    const QString file = path(u"a.tarnwick"_s);
    test::writeSmallDocument(file, documentModel());
    // A lock held by the test stands for the other program, and dropping it for that program
    // closing the document.
    auto holder = platform::DocumentLock::acquire(file);
    ASSERT_TRUE(holder);
    controller.reset();
    // The answer to the alert about the locked file: 0 opens it for reading, 1 waits for the other
    // program, 2 gives up.
    int choice = 2;
    QStringList titles;
    services.runAlert = [&](const AlertDescription &alert) {
        titles.append(alert.messageText);
        return choice;
    };
    // Too long to pass, so the window logged below comes from the waiting and not from a slow
    // open.
    services.openingWindowDelay = std::chrono::hours(1);
    services.showOpeningWindow = [&](const QString &name, std::function<void()>) {
        log.append(u"waiting "_s + name);
        // The other program closes the document while this one waits.
        QTimer::singleShot(0, [&holder] { holder.reset(); });
        return std::function<void()>([this] { log.append(u"waiting closed"_s); });
    };
    controller = std::make_unique<DocumentController>(defaults, services);
    std::optional<std::pair<Document *, std::optional<platform::Error>>> answer;
    const auto opened = [&](Document *document, bool, const auto &error) {
        answer.emplace(document, error);
    };
    const QString locked =
        LocalizedStrings::formatValue(u"errors.document_locked.title"_s, u"a.tarnwick"_s);

    // Nor is it replaced by a new document.
    const QByteArray before = test::fileBytes(file);
    chosenPath = file;
    controller->newDocumentWithSavePanel();
    EXPECT_EQ(titles, QStringList{LocalizedStrings::lookup(u"errors.document_open.title"_s)});
    // The refusal comes before the file is touched: its bytes are unchanged.
    EXPECT_EQ(test::fileBytes(file), before);
    titles.clear();

    controller->openDocument(file, true, opened);
    ASSERT_TRUE(answer.has_value());
    // Giving up counts as cancelling. There is one question, then the completion with the cancel
    // error and no document.
    EXPECT_EQ(answer->second, DocumentController::userCancelledError());
    EXPECT_EQ(titles, QStringList{locked});
    EXPECT_TRUE(controller->documents().isEmpty());

    choice = 0;
    answer.reset();
    controller->openDocument(file, true, opened);
    ASSERT_TRUE(answer.has_value() && answer->first);
    Document *reader = answer->first;
    // The reader opens although the lock is still held, because it does not write to the file.
    EXPECT_TRUE(reader->managedObjectContext()->store().isReadOnly());
    addAccount(*reader, u"Lost"_s);
    // Editing is possible in memory, but saving fails. The document's alert names the file, and
    // the document then closes, so the edit is dropped.
    EXPECT_FALSE(reader->saveChanges());
    EXPECT_TRUE(log.contains(
        u"document alert "_s +
        LocalizedStrings::formatValue(u"errors.document_read_only.title"_s, u"a.tarnwick"_s)));
    EXPECT_TRUE(reader->isClosed());
    QCoreApplication::processEvents();
    EXPECT_TRUE(controller->documents().isEmpty());

    choice = 1;
    answer.reset();
    log.clear();
    controller->openDocument(file, true, opened);
    ASSERT_TRUE(answer.has_value() && answer->first);
    // The lock was given up before the open succeeded, so the controller did wait and did not
    // write beside its holder.
    EXPECT_FALSE(holder);
    // The window stays until the document's windows are there.
    EXPECT_EQ(log, (QStringList{u"waiting a.tarnwick"_s, u"show"_s, u"waiting closed"_s}));
    Document *writer = answer->first;
    // After the wait the document is an ordinary one that can be written, not a reader.
    EXPECT_FALSE(writer->managedObjectContext()->store().isReadOnly());
    // What the reader tried to save never reached the file.
    const auto accounts = writer->fetchDebitAccounts();
    ASSERT_TRUE(accounts);
    for (const DebitAccount *account : *accounts)
        EXPECT_NE(account->name(), u"Lost"_s);
}

TEST_F(Controller, RestoringDocumentsIsRefused)
{
    // Asked of the class itself: the refusal is a fixed error that depends on no open document,
    // and callers can recognise it by domain and code.
    const platform::Error error = DocumentController::reopenRefusedError();
    EXPECT_EQ(error.domain, u"opening_documents"_s);
    EXPECT_EQ(error.code, 1);
}

} // namespace
} // namespace tarnwick
