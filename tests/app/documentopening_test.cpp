#include <support/platform/migrationstores.h>

#include <app/document.h>
#include <app/documentcontroller.h>
#include <app/documentscenes.h>
#include <app/openingwindow.h>
#include <mainwindow/mainpagewindowcontroller.h>
#include <mainwindow/paymentslistviewcontroller.h>
#include <mainwindow/paymentstablemodel.h>
#include <model/basepayment.h>
#include <model/debitaccount.h>
#include <model/documentmodel.h>
#include <model/migrationmanager.h>
#include <model/paymentinstruction.h>
#include <model/paymentsgroup.h>
#include <paymentfiles/orderfilesfolder.h>
#include <platform/store/documentlock.h>
#include <platform/store/objectcontext.h>
#include <platform/store/persistentstore.h>
#include <platform/userdefaults.h>
#include <resources/localizedstrings.h>
#include <ui/alertdescription.h>

#include <QApplication>
#include <QCloseEvent>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMap>
#include <QMessageBox>
#include <QProcess>
#include <QProcessEnvironment>
#include <QProgressDialog>
#include <QPushButton>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <QtTest/QTest>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <future>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

void write(const QString &path, const QByteArray &content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(content);
}

void link(const QString &target, const QString &at)
{
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()),
              0);
}

/// Every entry under \a root, links not followed, with what it is and holds.
QMap<QString, QString> snapshot(const QString &root)
{
    QMap<QString, QString> entries;
    QDirIterator walk(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString path = walk.next();
        const QFileInfo info = walk.fileInfo();
        QString what;
        if (info.isSymLink()) {
            what = u"link to "_s + info.symLinkTarget();
        } else if (info.isDir()) {
            what = u"folder"_s;
        } else {
            QFile file(path);
            what = file.open(QIODevice::ReadOnly)
                       ? QString::fromLatin1(
                             QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
                                 .toHex())
                       : u"unreadable"_s;
        }
        entries.insert(QDir(root).relativeFilePath(path), what);
    }
    return entries;
}

class DocumentOpening : public ::testing::Test {
protected:
    void SetUp() override
    {
        services.autosaveDelay = std::chrono::hours(1);
        services.runAlert = [this](const AlertDescription &alert) {
            alerts.append(alert.informativeText);
            return 1;
        };
        services.documentServices.runAlert = [](const AlertDescription &) { return 0; };
        makeController();
    }
    void makeController()
    {
        controller.reset();
        controller = std::make_unique<DocumentController>(defaults, services);
    }

    QString path(const QString &name) const { return folder.filePath(name); }
    /// A new, empty document, made as File ▸ New Document… makes it: no open makes one.
    static void makeDocument(const QString &file)
    {
        Document made;
        ASSERT_TRUE(made.configurePersistentStore(file));
        ASSERT_TRUE(made.write(file));
        made.close();
    }

    struct Answer {
        Document *document = nullptr;
        bool alreadyOpen = false;
        std::optional<platform::Error> error;
    };
    DocumentController::Completion recordInto(QList<Answer> &answers)
    {
        return [&answers](Document *document, bool alreadyOpen, const auto &error) {
            answers.append({document, alreadyOpen, error});
        };
    }
    Document *open(const QString &file)
    {
        QList<Answer> answers;
        controller->openDocument(file, true, recordInto(answers));
        EXPECT_EQ(answers.size(), 1);
        return answers.isEmpty() ? nullptr : answers.first().document;
    }

    QTemporaryDir folder;
    platform::UserDefaults defaults{folder.filePath(u"defaults.json"_s)};
    QStringList alerts;
    DocumentController::Services services;
    std::unique_ptr<DocumentController> controller;
};

PaymentInstruction *addOrder(Document &document, const QString &group, const QString &file)
{
    platform::ObjectContext &context = *document.managedObjectContext();
    auto *order = context.insert<PaymentInstruction>(u"PaymentInstruction"_s);
    order->setPath(file);
    auto *made = context.insert<PaymentsGroup>(u"PaymentsGroup"_s);
    made->setId(group);
    made->setInstruction(order);
    return order;
}

QByteArray record(const QList<std::array<QString, 3>> &files)
{
    QJsonArray entries;
    for (const auto &[temporary, destination, group] : files)
        entries.append(QJsonObject{
            {u"temporary"_s, temporary}, {u"destination"_s, destination}, {u"group"_s, group}});
    return QJsonDocument(QJsonObject{{u"files"_s, entries}}).toJson();
}

// A folder handed over by someone else holds the document, its record of order files on their
// way and whatever its maker put beside them. Opening the document may remove the program's own
// temporary files there and the record, and change nothing else: nothing outside the folder,
// nothing through a link, never the document or its companions.
TEST_F(DocumentOpening, ARecordInAHandedOverFolderChangesNothingButTheProgramsOwnFiles)
{
    const QString handed = path(u"handed"_s);
    const QString other = path(u"other"_s);
    ASSERT_TRUE(QDir().mkpath(handed) && QDir().mkpath(other));
    const QString document = handed + u"/Konto.tarnwick"_s;
    ASSERT_NO_FATAL_FAILURE(makeDocument(document));
    {
        Document *made = open(document);
        ASSERT_NE(made, nullptr);
        // The document itself holds orders for every destination named below, so that only
        // the record's own checks stand in the way.
        addOrder(*made, u"GRP-1"_s, document);
        addOrder(*made, u"GRP-2"_s, document + u"-journal"_s);
        addOrder(*made, u"GRP-3"_s, other + u"/evil.desktop"_s);
        addOrder(*made, u"GRP-4"_s, other + u"/victim.txt"_s);
        addOrder(*made, u"GRP-5"_s, handed + u"/sub/evil.desktop"_s);
        made->close();
    }
    ASSERT_NO_FATAL_FAILURE(write(other + u"/victim.txt"_s, "the user's own"));
    ASSERT_NO_FATAL_FAILURE(write(other + u"/.tarnwick-order-abc.part"_s, "planted elsewhere"));
    ASSERT_NO_FATAL_FAILURE(write(other + u"/.tarnwick-order-abc.part.Xy12Zw"_s, "stray"));
    ASSERT_NO_FATAL_FAILURE(link(other, handed + u"/sub"_s));
    ASSERT_NO_FATAL_FAILURE(write(handed + u"/.tarnwick-order-abc.part"_s, "payload"));
    ASSERT_NO_FATAL_FAILURE(write(handed + u"/notes.txt"_s, "beside it"));
    // Files of the program's own, as a step killed midway leaves them: they may go, but never
    // take the place of the document or a companion of it.
    const OrderFilesFolder handedFolder(handed);
    const QString ownForDocument = handedFolder.temporaryName(u"Konto.tarnwick"_s, u"GRP-1"_s);
    const QString ownForJournal =
        handedFolder.temporaryName(u"Konto.tarnwick-journal"_s, u"GRP-2"_s);
    ASSERT_NO_FATAL_FAILURE(write(handed + u'/' + ownForDocument, "<Document/>"));
    ASSERT_NO_FATAL_FAILURE(write(handed + u'/' + ownForJournal, "<Document/>"));
    const QString payload = handed + u"/.tarnwick-order-abc.part"_s;
    ASSERT_NO_FATAL_FAILURE(
        write(document + u"-orderfiles"_s,
              record({
                  {payload, handed + u"/sub/../victim.txt"_s, u"GRP-4"_s},
                  {handed + u"/sub/.tarnwick-order-abc.part"_s, handed + u"/sub/evil.desktop"_s,
                   u"GRP-5"_s},
                  {other + u"/.tarnwick-order-abc.part"_s, other + u"/evil.desktop"_s, u"GRP-3"_s},
                  {other + u"/.tarnwick-order-*.part"_s, other + u"/evil.desktop"_s, u"GRP-3"_s},
                  {u"../other/.tarnwick-order-abc.part"_s, u"../other/evil.desktop"_s, u"GRP-3"_s},
                  {payload, other + u"/victim.txt"_s, u"GRP-4"_s},
                  {handed + u'/' + ownForDocument, document, u"GRP-1"_s},
                  {handed + u'/' + ownForJournal, document + u"-journal"_s, u"GRP-2"_s},
              })));
    const QMap<QString, QString> before = snapshot(path(u"."_s));

    ASSERT_NE(open(document), nullptr);

    QMap<QString, QString> after = snapshot(path(u"."_s));
    // The program's own parts beside the document: its record and its temporary files.
    QMap<QString, QString> expected = before;
    for (const QString &own : {u"Konto.tarnwick-orderfiles"_s, ownForDocument, ownForJournal})
        expected.remove(u"handed/"_s + own);
    for (const QString &own : {ownForDocument, ownForJournal})
        after.remove(u"handed/"_s + own);
    // The document's file changes as it opens; it is checked below as a document.
    for (auto *map : {&expected, &after})
        for (const QString &file : {u"handed/Konto.tarnwick"_s, u"defaults.json"_s})
            map->remove(file);
    EXPECT_EQ(after, expected);
    EXPECT_FALSE(QFile::exists(document + u"-orderfiles"_s));
    EXPECT_FALSE(QFile::exists(document + u"-journal"_s));
    EXPECT_TRUE(platform::PersistentStore::isIntact(document));
}

// The record is read where it lies and nowhere else: a link there is taken for no record, goes,
// and what it names stays as it was.
TEST_F(DocumentOpening, ARecordThatIsALinkIsNotFollowedAndGoes)
{
    const QString document = path(u"Konto.tarnwick"_s);
    const QString destination = path(u"Zahlungen.xml"_s);
    ASSERT_NO_FATAL_FAILURE(makeDocument(document));
    {
        Document *made = open(document);
        ASSERT_NE(made, nullptr);
        addOrder(*made, u"GRP-1"_s, destination);
        made->close();
    }
    const QString temporary =
        path(OrderFilesFolder(folder.path()).temporaryName(u"Zahlungen.xml"_s, u"GRP-1"_s));
    ASSERT_NO_FATAL_FAILURE(write(temporary, "<Document/>"));
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(u"record.json"_s);
    ASSERT_NO_FATAL_FAILURE(write(target, record({{temporary, destination, u"GRP-1"_s}})));
    ASSERT_NO_FATAL_FAILURE(link(target, document + u"-orderfiles"_s));
    const QMap<QString, QString> outside = snapshot(elsewhere.path());

    ASSERT_NE(open(document), nullptr);
    struct stat status {};
    EXPECT_NE(::lstat(QFile::encodeName(document + u"-orderfiles"_s).constData(), &status), 0);
    EXPECT_EQ(snapshot(elsewhere.path()), outside);
    EXPECT_TRUE(QFile::exists(temporary));
    EXPECT_FALSE(QFile::exists(destination));
}

// An order's file whose name this program cannot prove its own (another user's, or tagged with
// a key made anew since) stays as it lies, with its record, and the open says which order's file
// lies where under which name.
TEST_F(DocumentOpening, AnOrderFileThatCannotBeProvenStaysAndTheOpenTellsWhereItLies)
{
    const QString document = path(u"Konto.tarnwick"_s);
    const QString destination = path(u"Zahlungen.xml"_s);
    ASSERT_NO_FATAL_FAILURE(makeDocument(document));
    {
        Document *made = open(document);
        ASSERT_NE(made, nullptr);
        addOrder(*made, u"GRP-1"_s, destination)->setName(u"Konto Muster"_s);
        made->close();
    }
    QString temporary =
        OrderFilesFolder(folder.path()).temporaryName(u"Zahlungen.xml"_s, u"GRP-1"_s);
    const qsizetype digit = temporary.size() - 6;
    temporary[digit] = temporary.at(digit) == u'0' ? u'1' : u'0';
    ASSERT_NO_FATAL_FAILURE(write(path(temporary), "<Document/>"));
    const QString files = document + u"-orderfiles"_s;
    ASSERT_NO_FATAL_FAILURE(write(files, record({{path(temporary), destination, u"GRP-1"_s}})));
    QMap<QString, QString> before = snapshot(folder.path());

    alerts.clear();
    ASSERT_NE(open(document), nullptr);
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.first(),
              LocalizedStrings::formatValue(
                  u"payments.order_files.unsettled.details"_s,
                  LocalizedStrings::format(
                      u"payments.order_files.unsettled.order"_s,
                      {u"Konto Muster"_s, folder.path(), temporary, u"Zahlungen.xml"_s})));
    QMap<QString, QString> after = snapshot(folder.path());
    for (auto *map : {&before, &after})
        for (const QString &changing : {u"Konto.tarnwick"_s, u"defaults.json"_s})
            map->remove(changing);
    EXPECT_EQ(after, before);
}

// A document that is a link opens as the file it names; a FIFO beside that file, where SQLite
// would look for the journal, refuses the open at once instead of freezing it.
TEST_F(DocumentOpening, ALinkedDocumentOpensAsItsFileAndAFIFOBesideThatFileIsRefused)
{
    const QString real = path(u"real/Konto.tarnwick"_s);
    ASSERT_TRUE(QDir().mkpath(path(u"real"_s)) && QDir().mkpath(path(u"links"_s)));
    test::writeSmallDocument(real, documentModel());
    const QString linked = path(u"links/Konto.tarnwick"_s);
    ASSERT_NO_FATAL_FAILURE(link(real, linked));

    Document *document = open(linked);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->filePath(), platform::PersistentStore::realPath(real));
    document->close();
    QCoreApplication::processEvents();

    const QString fifo = real + u"-journal"_s;
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Should the open wait on the FIFO, a writer that this bound (a failure bound only) sets
    // free lets it end, and the test fails.
    std::promise<void> ended;
    std::atomic<bool> fed = false;
    std::thread watchdog([&fed, &fifo, done = ended.get_future()] {
        if (done.wait_for(std::chrono::seconds(60)) == std::future_status::ready)
            return;
        fed = true;
        const int writer = ::open(QFile::encodeName(fifo).constData(), O_RDWR | O_NONBLOCK);
        [[maybe_unused]] const auto wrote = ::write(writer, "unblock", 7);
        ::close(writer);
    });
    QList<Answer> answers;
    controller->openDocument(linked, true, recordInto(answers));
    ended.set_value();
    watchdog.join();
    EXPECT_FALSE(fed) << "the open waited on the FIFO";
    ASSERT_EQ(answers.size(), 1);
    EXPECT_EQ(answers.first().document, nullptr);
    ASSERT_TRUE(answers.first().error.has_value());
    // Said plainly, with no offer to repair what is no damage.
    EXPECT_EQ(answers.first().error->info.value(Document::recoverySuggestionKey()).toString(),
              LocalizedStrings::lookup(u"errors.repair.not_regular_file"_s));
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_TRUE(controller->documents().isEmpty());
}

/// Opens stores through a gate that the test opens: the open's thread waits there as in a call
/// that never returns. Shared with the thread, which may outlive the test's wait for it.
struct Gate {
    QSemaphore semaphore;
    std::atomic<int> opens = 0;
    std::atomic<int> ended = 0;
};

auto gatedOpen(std::shared_ptr<Gate> gate)
{
    return [gate](const QString &file, platform::StoreOpenInterruption *interruption) {
        ++gate->opens;
        gate->semaphore.acquire();
        auto store = Document::openPersistentStore(file, interruption);
        ++gate->ended;
        return store;
    };
}

/// The program's "Opening…" window while it shows, or null.
QProgressDialog *shownOpeningWindow()
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (auto *opening = qobject_cast<QProgressDialog *>(window);
            opening && opening->isVisible())
            return opening;
    return nullptr;
}

/// Calls `act` once the "Opening…" window shows, from the events that the open runs meanwhile.
void onceTheWindowShows(std::function<void(QProgressDialog &window)> act)
{
    auto *poll = new QTimer;
    poll->setInterval(std::chrono::milliseconds(5));
    QObject::connect(poll, &QTimer::timeout, [poll, act = std::move(act)] {
        QProgressDialog *window = shownOpeningWindow();
        if (!window)
            return;
        poll->stop();
        poll->deleteLater();
        act(*window);
    });
    poll->start();
}

// The program's own "Opening…" window over an open that lasts past the window's delay: the open
// ends as it would have without the window, the window's closing then being no Cancel, nor the
// window manager's close while it lasts.
TEST_F(DocumentOpening, AnOpenThatOutlastsTheWindowsDelayOpensWhenItEnds)
{
    test::writeSmallDocument(path(u"a.tarnwick"_s), documentModel());
    const auto gate = std::make_shared<Gate>();
    services.openStore = gatedOpen(gate);
    services.showOpeningWindow = showOpeningWindow;
    services.openingWindowDelay = std::chrono::milliseconds(20);
    makeController();
    QString said;
    bool stayed = false;
    onceTheWindowShows([&](QProgressDialog &window) {
        said = window.labelText();
        QCloseEvent close;
        QCoreApplication::sendEvent(window.windowHandle(), &close);
        stayed = window.isVisible();
        gate->semaphore.release();
    });

    QList<Answer> answers;
    controller->openDocument(path(u"a.tarnwick"_s), true, recordInto(answers));
    ASSERT_EQ(answers.size(), 1);
    EXPECT_NE(answers.first().document, nullptr);
    EXPECT_FALSE(answers.first().error.has_value());
    EXPECT_EQ(controller->documents().size(), 1);
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_TRUE(said.contains(u"a.tarnwick"_s)) << said.toStdString();
    EXPECT_TRUE(stayed);
    EXPECT_EQ(shownOpeningWindow(), nullptr);
}

// Cancel in the "Opening…" window, its button or Escape, ends the open at once, even while its
// thread is held in a call no interruption reaches.
TEST_F(DocumentOpening, CancelEndsAnOpenWhoseThreadDoesNotReturn)
{
    test::writeSmallDocument(path(u"a.tarnwick"_s), documentModel());
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Cancel button");
        const auto gate = std::make_shared<Gate>();
        services.openStore = gatedOpen(gate);
        services.showOpeningWindow = showOpeningWindow;
        services.openingWindowDelay = std::chrono::milliseconds(20);
        makeController();
        onceTheWindowShows([escape](QProgressDialog &window) {
            if (escape) {
                QTest::keyClick(&window, Qt::Key_Escape);
                return;
            }
            auto *cancel = window.findChild<QPushButton *>();
            ASSERT_NE(cancel, nullptr);
            EXPECT_EQ(cancel->text(), LocalizedStrings::lookup(u"general.button.cancel"_s));
            cancel->click();
        });

        QList<Answer> answers;
        controller->openDocument(path(u"a.tarnwick"_s), true, recordInto(answers));
        ASSERT_EQ(answers.size(), 1);
        EXPECT_EQ(answers.first().document, nullptr);
        EXPECT_EQ(answers.first().error, DocumentController::userCancelledError());
        EXPECT_TRUE(controller->documents().isEmpty());
        EXPECT_TRUE(alerts.isEmpty());
        EXPECT_EQ(shownOpeningWindow(), nullptr);
        // The thread left behind ends before its folder goes.
        gate->semaphore.release();
        EXPECT_TRUE(QTest::qWaitFor([&gate] { return gate->ended == 1; }, 60000));
    }
}

// The program's quit while the "Opening…" window shows is not held up by it: the window goes
// with the others and the open ends with the quit, nothing opened.
TEST_F(DocumentOpening, TheProgramsQuitEndsAnOpenWhoseWindowShows)
{
    test::writeSmallDocument(path(u"a.tarnwick"_s), documentModel());
    const auto gate = std::make_shared<Gate>();
    services.openStore = gatedOpen(gate);
    services.showOpeningWindow = showOpeningWindow;
    services.openingWindowDelay = std::chrono::milliseconds(20);
    makeController();
    onceTheWindowShows([](QProgressDialog &) { QCoreApplication::quit(); });
    QList<Answer> answers;
    QTimer::singleShot(
        0, [&] { controller->openDocument(path(u"a.tarnwick"_s), true, recordInto(answers)); });
    // Only a failure waits this long: a quit the window refused would never end the run.
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, [] {
        ADD_FAILURE() << "the quit did not end the run";
        QCoreApplication::exit(1);
    });
    bound.start(std::chrono::seconds(60));

    EXPECT_EQ(QCoreApplication::exec(), 0);
    ASSERT_EQ(answers.size(), 1);
    EXPECT_EQ(answers.first().document, nullptr);
    EXPECT_EQ(answers.first().error, DocumentController::userCancelledError());
    EXPECT_TRUE(controller->documents().isEmpty());
    EXPECT_EQ(shownOpeningWindow(), nullptr);
    gate->semaphore.release();
    EXPECT_TRUE(QTest::qWaitFor([&gate] { return gate->ended == 1; }, 60000));
}

// A file that is no document, large enough for its checks to outlast the window's delay, is
// still refused with its reason.
TEST_F(DocumentOpening, ARefusedFileThatOutlastsTheWindowsDelayIsStillRefused)
{
    const QString file = path(u"Nachricht.tarnwick"_s);
    ASSERT_NO_FATAL_FAILURE(
        write(file, "Subject: Zahlungen\r\n\r\n" + QByteArray(12 * 1024 * 1024, 'x')));
    const auto gate = std::make_shared<Gate>();
    services.openStore = gatedOpen(gate);
    services.showOpeningWindow = showOpeningWindow;
    services.openingWindowDelay = std::chrono::milliseconds(20);
    makeController();
    onceTheWindowShows([&gate](QProgressDialog &) { gate->semaphore.release(); });

    QList<Answer> answers;
    controller->openDocument(file, true, recordInto(answers));
    ASSERT_EQ(answers.size(), 1);
    EXPECT_EQ(answers.first().document, nullptr);
    ASSERT_TRUE(answers.first().error.has_value());
    EXPECT_NE(answers.first().error, DocumentController::userCancelledError());
    EXPECT_EQ(answers.first().error->domain, MigrationManager::storeErrorDomain());
    EXPECT_TRUE(controller->documents().isEmpty());
}

// Run in a process of its own by the test below: another program that has the document open
// for writing until its input ends.
TEST(DocumentHolder, HoldsTheDocumentUntilItsInputEnds)
{
    const QString document = qEnvironmentVariable("TARNWICK_HELD_DOCUMENT");
    if (document.isEmpty())
        GTEST_SKIP() << "Run by WaitOpensTheDocumentOnceTheOtherProgramLetsItGo";
    auto store = Document::openPersistentStore(document, nullptr);
    ASSERT_TRUE(store.has_value());
    std::cout << "held" << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
    }
}

// A second program has the document open: "Wait" in the program's alert shows the "Opening…"
// window until that program lets the document go, and then opens it for writing.
TEST_F(DocumentOpening, WaitOpensTheDocumentOnceTheOtherProgramLetsItGo)
{
    const QString file = path(u"a.tarnwick"_s);
    test::writeSmallDocument(file, documentModel());
    QProcess holder;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"TARNWICK_HELD_DOCUMENT"_s, file);
    holder.setProcessEnvironment(environment);
    holder.start(QCoreApplication::applicationFilePath(),
                 {u"--gtest_filter=DocumentHolder.HoldsTheDocumentUntilItsInputEnds"_s});
    QByteArray said;
    // Generous: only a failure waits this long.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            said += holder.readAllStandardOutput();
            return said.contains("held\n") || holder.state() == QProcess::NotRunning;
        },
        60000));
    ASSERT_TRUE(said.contains("held\n")) << said.toStdString();

    QStringList asked;
    // The program's alert, answered as the user would: with its button "Wait".
    services.runAlert = [&asked](const AlertDescription &description) {
        asked.append(description.messageText);
        const std::unique_ptr<QMessageBox> alert = makeAlert(description);
        QTimer::singleShot(0, alert.get(), [box = alert.get()] {
            const QString wait = LocalizedStrings::lookup(u"general.button.wait"_s);
            for (QAbstractButton *button : box->buttons())
                if (button->text() == wait)
                    button->click();
        });
        return runModalAlert(*alert);
    };
    services.showOpeningWindow = showOpeningWindow;
    makeController();
    bool waited = false;
    onceTheWindowShows([&](QProgressDialog &) {
        waited = true;
        holder.closeWriteChannel();
    });

    QList<Answer> answers;
    controller->openDocument(file, true, recordInto(answers));
    EXPECT_TRUE(waited);
    EXPECT_EQ(asked, QStringList{LocalizedStrings::formatValue(u"errors.document_locked.title"_s,
                                                               u"a.tarnwick"_s)});
    ASSERT_EQ(answers.size(), 1);
    ASSERT_NE(answers.first().document, nullptr);
    EXPECT_FALSE(answers.first().error.has_value());
    EXPECT_FALSE(answers.first().document->managedObjectContext()->store().isReadOnly());
    EXPECT_EQ(holder.state(), QProcess::NotRunning);
    EXPECT_EQ(shownOpeningWindow(), nullptr);
    holder.closeWriteChannel();
    holder.waitForFinished(60000);
}

// A second double click, or File ▸ Open, while "Opening…" shows: the request joins the open
// under way, under any spelling of the path, and the file is opened once.
TEST_F(DocumentOpening, AnOpenAskedForWhileTheSameOpenWaitsJoinsIt)
{
    test::writeSmallDocument(path(u"a.tarnwick"_s), documentModel());
    ASSERT_NO_FATAL_FAILURE(link(path(u"a.tarnwick"_s), path(u"linked.tarnwick"_s)));
    const auto gate = std::make_shared<Gate>();
    services.openStore = gatedOpen(gate);
    services.openingWindowDelay = std::chrono::milliseconds(0);
    int shown = 0;
    services.showDocument = [&](Document &) { ++shown; };
    QList<Answer> answers;
    services.showOpeningWindow = [&](const QString &, std::function<void()>) {
        QTimer::singleShot(0, [&] {
            controller->openDocument(path(u"./a.tarnwick"_s), true, recordInto(answers));
            controller->openDocument(path(u"linked.tarnwick"_s), false, recordInto(answers));
            gate->semaphore.release(3);
        });
        return std::function<void()>([] {});
    };
    makeController();

    controller->openDocument(path(u"a.tarnwick"_s), true, recordInto(answers));
    ASSERT_EQ(answers.size(), 3);
    EXPECT_EQ(gate->opens, 1);
    ASSERT_EQ(controller->documents().size(), 1);
    Document *document = controller->currentDocument();
    for (qsizetype index = 0; index < answers.size(); ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(answers.at(index).document, document);
        EXPECT_EQ(answers.at(index).alreadyOpen, index > 0);
        EXPECT_FALSE(answers.at(index).error.has_value());
    }
    // Shown for the first request and once more for the second, which asked to see it.
    EXPECT_EQ(shown, 2);
}

// Making the windows may run events of its own (an alert, a sheet): a request for the same file
// then waits until they are made, and never works on windows half made.
TEST_F(DocumentOpening, AnOpenAskedForWhileTheWindowsAreMadeWaitsForThem)
{
    test::writeSmallDocument(path(u"a.tarnwick"_s), documentModel());
    int making = 0;
    int mostAtOnce = 0;
    int shown = 0;
    QList<Answer> answers;
    services.showDocument = [&](Document &) {
        mostAtOnce = std::max(mostAtOnce, ++making);
        if (shown++ == 0) {
            QEventLoop events;
            QTimer::singleShot(0, &events, [&] {
                controller->openDocument(path(u"a.tarnwick"_s), true, recordInto(answers));
                events.quit();
            });
            events.exec();
        }
        --making;
    };
    makeController();

    controller->openDocument(path(u"a.tarnwick"_s), true, recordInto(answers));
    ASSERT_EQ(answers.size(), 2);
    EXPECT_EQ(mostAtOnce, 1);
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(controller->documents().size(), 1);
    EXPECT_EQ(answers.at(0).document, answers.at(1).document);
    EXPECT_TRUE(answers.at(1).alreadyOpen);
}

/// A document whose first window is the main window, listing \a count new payments.
void writeListedDocument(const QString &file, int count)
{
    DocumentServices services;
    services.runAlert = [](const AlertDescription &) { return 0; };
    Document made(services);
    ASSERT_TRUE(made.configurePersistentStore(file));
    platform::ObjectContext &context = *made.managedObjectContext();
    DebitAccount *account = DebitAccount::create(context);
    account->setName(u"Main"_s);
    account->setIsDone(true);
    account->setIsActive(true);
    for (int index = 0; index < count; ++index) {
        Payment *payment = Payment::insertNew(context);
        payment->setDebitAccount(account);
        payment->setIsActive(true);
    }
    ASSERT_TRUE(made.write(file));
    made.close();
}

/// Makes and shows the document's windows as the program does, reading the main window's list a
/// piece a turn, and calls \a reading once (from the events of the open) while it is read.
auto showingWindows(std::function<void(MainPageWindowController &window)> reading)
{
    return [reading = std::move(reading)](Document &document) {
        document.makeWindowControllers();
        const QList<DocumentWindowController *> windows = document.windowControllers();
        auto *main =
            windows.isEmpty() ? nullptr : dynamic_cast<MainPageWindowController *>(windows.first());
        ASSERT_NE(main, nullptr);
        main->listController()->setLoadSlice(std::chrono::milliseconds(0));
        const QPointer<MainPageWindowController> window(main);
        auto *turns = new QTimer(main);
        QObject::connect(turns, &QTimer::timeout, turns, [window, reading, turns] {
            if (window && window->isLoading()) {
                turns->stop();
                reading(*window);
            }
        });
        turns->start(0);
        document.showWindows();
    };
}

// The "Opening…" window stays from the file's checks until the main window has read its list,
// which it reads in steps: the program answers between them, and the window goes only once the
// list is there.
TEST_F(DocumentOpening, TheOpeningWindowStaysAndTheProgramAnswersWhileTheListIsRead)
{
    registerDocumentScenes();
    ASSERT_NO_FATAL_FAILURE(writeListedDocument(path(u"a.tarnwick"_s), 3));
    services.showOpeningWindow = showOpeningWindow;
    services.openingWindowDelay = std::chrono::milliseconds(0);
    QList<Answer> answers;
    bool shownWhileReading = false;
    bool answeredWhileReading = false;
    services.showDocument = showingWindows([&](MainPageWindowController &window) {
        shownWhileReading = shownOpeningWindow() != nullptr && answers.isEmpty();
        // Half a list is not shown: the window comes once it is in.
        EXPECT_FALSE(window.isVisible());
        // An event that comes while the list is read is answered before it ends.
        QTimer::singleShot(0, &window, [&, pointer = QPointer(&window)] {
            answeredWhileReading = pointer && pointer->isLoading() && answers.isEmpty();
        });
    });
    makeController();

    controller->openDocument(path(u"a.tarnwick"_s), true, recordInto(answers));
    EXPECT_TRUE(shownWhileReading);
    EXPECT_TRUE(answeredWhileReading);
    ASSERT_EQ(answers.size(), 1);
    ASSERT_NE(answers.first().document, nullptr);
    EXPECT_FALSE(answers.first().error.has_value());
    EXPECT_EQ(shownOpeningWindow(), nullptr);
    const QList<DocumentWindowController *> windows = answers.first().document->windowControllers();
    ASSERT_EQ(windows.size(), 1);
    auto *main = dynamic_cast<MainPageWindowController *>(windows.first());
    ASSERT_NE(main, nullptr);
    EXPECT_FALSE(main->isLoading());
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(main->listController()->model()->rowCount(), 3);
    EXPECT_EQ(defaults.value<QUrl>(u"documents.last_opened_url"_s),
              QUrl::fromLocalFile(path(u"a.tarnwick"_s)));
    answers.first().document->close();
}

// Another tool may give a document's rows any keys SQLite takes: 0, below it, with gaps, the
// largest there is. The first list, read in pieces, lists every payment all the same, as the list
// read at once does.
TEST_F(DocumentOpening, TheFirstListHoldsEveryPaymentWhateverKeysItsRowsHave)
{
    registerDocumentScenes();
    const QString file = path(u"a.tarnwick"_s);
    // More rows than a piece reads, so that a piece goes on after the key another ended with.
    constexpr int count = 1003;
    ASSERT_NO_FATAL_FAILURE(writeListedDocument(file, count));
    {
        sqlite3 *database = nullptr;
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(file).constData(), &database,
                                  SQLITE_OPEN_READWRITE, nullptr),
                  SQLITE_OK);
        // Rows of every other table point at no payment here: only the payments' own keys change.
        const QString keys =
            u"UPDATE BasePayment SET Z_PK = CASE Z_PK WHEN 1 THEN -9223372036854775808 "
            u"WHEN 2 THEN -7 WHEN 3 THEN 0 WHEN %1 THEN 9223372036854775807 "
            u"ELSE 2000 + Z_PK * 3 END"_s.arg(count);
        char *message = nullptr;
        EXPECT_EQ(sqlite3_exec(database, keys.toUtf8().constData(), nullptr, nullptr, &message),
                  SQLITE_OK)
            << (message ? message : "");
        sqlite3_free(message);
        sqlite3_close(database);
    }
    services.showOpeningWindow = showOpeningWindow;
    services.openingWindowDelay = std::chrono::milliseconds(0);
    services.showDocument = showingWindows([](MainPageWindowController &) {});
    makeController();

    QList<Answer> answers;
    controller->openDocument(file, true, recordInto(answers));
    ASSERT_EQ(answers.size(), 1);
    ASSERT_NE(answers.first().document, nullptr);
    const QList<DocumentWindowController *> windows = answers.first().document->windowControllers();
    ASSERT_EQ(windows.size(), 1);
    auto *main = dynamic_cast<MainPageWindowController *>(windows.first());
    ASSERT_NE(main, nullptr);
    PaymentsListViewController &list = *main->listController();
    EXPECT_EQ(list.model()->rowCount(), count);
    const QList<Payment *> inPieces = list.arrangedPayments();
    const QString totalsInPieces = list.totalsLabel()->text();
    // Another list and back: read at once.
    list.setPredicate(Payment::predicate(SidebarGroup::trash));
    list.setPredicate(Payment::predicate(SidebarGroup::payments));
    EXPECT_EQ(list.arrangedPayments(), inPieces);
    EXPECT_EQ(list.totalsLabel()->text(), totalsInPieces);
    answers.first().document->close();
}

// Cancel in the "Opening…" window, its button or Escape, while the main window reads its list
// calls off the whole open: no document, no window of it, its file let go.
TEST_F(DocumentOpening, CancelWhileTheListIsReadCallsOffTheWholeOpen)
{
    registerDocumentScenes();
    const QString file = path(u"a.tarnwick"_s);
    ASSERT_NO_FATAL_FAILURE(writeListedDocument(file, 3));
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Cancel button");
        services.showOpeningWindow = showOpeningWindow;
        services.openingWindowDelay = std::chrono::milliseconds(0);
        bool cancelled = false;
        QPointer<MainPageWindowController> made;
        services.showDocument = showingWindows([&](MainPageWindowController &window) {
            made = &window;
            QProgressDialog *opening = shownOpeningWindow();
            ASSERT_NE(opening, nullptr);
            cancelled = true;
            if (escape) {
                QTest::keyClick(opening, Qt::Key_Escape);
                return;
            }
            auto *cancel = opening->findChild<QPushButton *>();
            ASSERT_NE(cancel, nullptr);
            cancel->click();
        });
        makeController();

        QList<Answer> answers;
        controller->openDocument(file, true, recordInto(answers));
        EXPECT_TRUE(cancelled);
        ASSERT_EQ(answers.size(), 1);
        EXPECT_EQ(answers.first().document, nullptr);
        EXPECT_EQ(answers.first().error, DocumentController::userCancelledError());
        EXPECT_TRUE(controller->documents().isEmpty());
        EXPECT_TRUE(alerts.isEmpty());
        EXPECT_EQ(shownOpeningWindow(), nullptr);
        EXPECT_FALSE(platform::DocumentLock::isHeldElsewhere(file));
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(made.isNull() || !made->isVisible());
        // Nor does the open leave itself recorded as the last one.
        EXPECT_FALSE(defaults.value<QUrl>(u"documents.last_opened_url"_s).has_value());
    }
}

} // namespace
} // namespace tarnwick
