#include <support/platform/migrationstores.h>
#include <support/qstringprinter.h>

#include <app/document.h>
#include <app/documentcontroller.h>
#include <app/documentscenes.h>
#include <app/erroralert.h>
#include <app/hiddenshortcuts.h>
#include <entry/paymentdetailswindowcontroller.h>
#include <entry/readonlypaymentdetailsviewcontroller.h>
#include <mainwindow/mainpagewindowcontroller.h>
#include <mainwindow/paymentinstructionswindowcontroller.h>
#include <mainwindow/paymentsgroupsviewcontroller.h>
#include <mainwindow/paymentslistviewcontroller.h>
#include <mainwindow/paymentstablemodel.h>
#include <model/basepayment.h>
#include <model/debitaccount.h>
#include <model/olddocumentmodels.h>
#include <model/documentmodel.h>
#include <model/migrationmanager.h>
#include <model/organisingentities.h>
#include <platform/store/documentlock.h>
#include <platform/store/objectcontext.h>
#include <platform/store/persistentstore.h>
#include <platform/userdefaults.h>
#include <resources/localizedstrings.h>
#include <ui/menufactory.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPointer>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

QString readOnlyReason()
{
    return LocalizedStrings::lookup(u"document.read_only.reason"_s);
}

QString releasedReason()
{
    return LocalizedStrings::lookup(u"document.read_only.reason.released"_s);
}

/// Services that answer every alert with its first button and keep what each said, the open's
/// apart from the document's; no autosave and no opening window within a test.
DocumentController::Services quietServices(QStringList &openAlerts, QStringList &documentAlerts)
{
    DocumentController::Services services;
    services.autosaveDelay = std::chrono::hours(1);
    services.openingWindowDelay = std::chrono::hours(1);
    services.runAlert = [&openAlerts](const AlertDescription &alert) {
        openAlerts.append(alert.messageText);
        return 0;
    };
    services.documentServices.runAlert = [&documentAlerts](const AlertDescription &alert) {
        documentAlerts.append(alert.messageText);
        return 0;
    };
    return services;
}

/// A document with a complete debit account, one new payment, a tag and a smart folder, written and
/// closed, which another program then holds open for changes.
class ReadOnlyDocument : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerDocumentScenes(); }

    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        {
            Document writer;
            ASSERT_TRUE(writer.configurePersistentStore(file));
            platform::ObjectContext &context = *writer.managedObjectContext();
            DebitAccount *account = DebitAccount::create(context);
            account->setName(u"Lohnkonto"_s);
            account->setIsDone(true);
            account->setIsActive(true);
            Payment *payment = Payment::insertNew(context);
            payment->setDebitAccount(account);
            payment->setIsActive(true);
            Tag *tag = Tag::insertNew(context);
            tag->setStringValue(u"Miete"_s);
            payment->addObject(u"tags"_s, tag);
            SmartFolder::insertNew(context)->setName(u"Alles"_s);
            ASSERT_TRUE(writer.write(file));
            writer.close();
        }
        holder = platform::DocumentLock::acquire(file);
        ASSERT_TRUE(holder);

        // The only alert of the open: "Open Read-Only" is its first button.
        services = quietServices(openAlerts, documentAlerts);
        controller = std::make_unique<DocumentController>(defaults, services);
        controller->openDocument(
            file, true, [this](Document *opened, bool, const auto &) { document = opened; });
        ASSERT_NE(document, nullptr);
        ASSERT_TRUE(document->isReadOnly());
        document->makeWindowControllers();
        document->showWindows();
        // The window shows once its list is in.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !document->areWindowsLoading(); }, 120000));
        ASSERT_EQ(document->windowControllers().size(), 1);
        main = dynamic_cast<MainPageWindowController *>(document->windowControllers().first());
        ASSERT_NE(main, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
        dispatcher.setActiveTarget([this]() -> MenuTarget * { return document; });
        dispatcher.setWindowTarget([this]() -> MenuTarget * { return main; });
        bar = MenuFactory::makeMenuBar(main, dispatcher);
        main->setMenuBar(bar);
    }

    /// The menu item \a name as the user finds it when its menu opens.
    QAction *menuItem(const QString &name) const
    {
        for (QMenu *menu : bar->findChildren<QMenu *>()) {
            if (auto *item = menu->findChild<QAction *>(name, Qt::FindDirectChildrenOnly)) {
                Q_EMIT menu->aboutToShow();
                return item;
            }
        }
        return nullptr;
    }

    int detailsWindows() const
    {
        int count = 0;
        for (DocumentWindowController *window : document->windowControllers())
            count += dynamic_cast<PaymentDetailsWindowController *>(window) != nullptr;
        return count;
    }

    QTemporaryDir folder;
    const QString file = folder.filePath(u"Konto.tarnwick2"_s);
    std::unique_ptr<platform::DocumentLock> holder;
    platform::UserDefaults defaults{folder.filePath(u"defaults.json"_s)};
    DocumentController::Services services;
    std::unique_ptr<DocumentController> controller;
    QStringList openAlerts;
    QStringList documentAlerts;
    Document *document = nullptr;
    MainPageWindowController *main = nullptr;
    MenuDispatcher dispatcher;
    QMenuBar *bar = nullptr;
};

// Opened read-only beside the program that writes into it, the window says so and offers
// nothing that would change the document: what the user would type there could not be saved.
TEST_F(ReadOnlyDocument, ItsWindowSaysSoAndNothingInItStartsAChange)
{
    EXPECT_EQ(openAlerts, QStringList{LocalizedStrings::formatValue(
                              u"errors.document_locked.title"_s, u"Konto.tarnwick2"_s)});
    const QString title =
        LocalizedStrings::lookup(u"general.windows.main.payments"_s) + u" \u2013 Konto"_s;
    EXPECT_EQ(main->windowTitle(),
              LocalizedStrings::formatValue(u"general.windows.read_only"_s, title));
    EXPECT_TRUE(main->readOnlyNotice()->isVisible());
    EXPECT_EQ(main->readOnlyNotice()->text(), readOnlyReason());

    main->listController()->tableView()->selectAll();
    ASSERT_EQ(main->listController()->selectedPayments().size(), 1);
    for (const QString &name :
         {u"addPayment"_s, u"editAction"_s, u"makeInstruction"_s, u"removeAction"_s,
          u"copyAction"_s, u"changeDate"_s, u"presetsAction"_s}) {
        SCOPED_TRACE(qPrintable(name));
        QAction *item = main->toolbarAction(name);
        ASSERT_NE(item, nullptr);
        EXPECT_FALSE(item->isEnabled());
        EXPECT_EQ(item->toolTip(), readOnlyReason());
    }
    EXPECT_TRUE(main->toolbarAction(u"printAction"_s)->isEnabled());

    for (const QString &name :
         {u"newPayment"_s, u"duplicatePayment"_s, u"changeDate"_s, u"prepare"_s, u"delete"_s,
          u"undo"_s, u"redo"_s, u"csvImportAction"_s, u"qrImportSelectFile"_s,
          u"qrImportScanFromCamera"_s, u"showDebitAccounts"_s, u"showPaymentTemplates"_s,
          u"showTags"_s, u"createSmartFolder"_s, u"showPresets"_s, u"savePreset"_s,
          u"saveAlternatePreset"_s}) {
        SCOPED_TRACE(qPrintable(name));
        QAction *item = menuItem(name);
        ASSERT_NE(item, nullptr);
        EXPECT_FALSE(item->isEnabled());
        EXPECT_EQ(item->toolTip(), readOnlyReason());
    }
    for (const QString &name :
         {u"showPayments"_s, u"showPaymentInstructions"_s, u"print"_s, u"find"_s, u"closeDB"_s}) {
        SCOPED_TRACE(qPrintable(name));
        EXPECT_TRUE(menuItem(name)->isEnabled());
    }

    // The list's own menu: the items are there, off, and say why.
    std::unique_ptr<QMenu> context(main->buildContextMenu(0));
    for (QAction *item : context->actions()) {
        SCOPED_TRACE(qPrintable(item->text()));
        if (item->text() == LocalizedStrings::lookup(u"payment_instructions.print"_s)) {
            EXPECT_TRUE(item->isEnabled());
            continue;
        }
        EXPECT_FALSE(item->isEnabled());
        EXPECT_EQ(item->toolTip(), readOnlyReason());
    }

    // Nor does the sidebar take a payment dragged onto a tag or an account.
    QAbstractItemModel *rows = main->groupsController()->outlineView()->model();
    PaymentsTableModel *list = main->listController()->model();
    const std::unique_ptr<QMimeData> dragged(list->mimeData({list->index(0, 1)}));
    int targets = 0;
    for (int row = 0; row < rows->rowCount(); ++row) {
        const QModelIndex target = rows->index(row, 0);
        for (const QModelIndex &at : {target, rows->index(0, 0, target)}) {
            targets += at.isValid();
            EXPECT_FALSE(rows->canDropMimeData(dragged.get(), Qt::MoveAction, -1, -1, at));
            EXPECT_FALSE(rows->dropMimeData(dragged.get(), Qt::MoveAction, -1, -1, at));
        }
    }
    EXPECT_GT(targets, 4);

    document->showPaymentInstructions();
    PaymentInstructionsWindowController *orders = nullptr;
    for (DocumentWindowController *window : document->windowControllers())
        if (auto *found = dynamic_cast<PaymentInstructionsWindowController *>(window))
            orders = found;
    ASSERT_NE(orders, nullptr);
    EXPECT_EQ(orders->validate(u"delete"_s, 0), false);
    EXPECT_EQ(orders->disabledReason(u"delete"_s), readOnlyReason());
    EXPECT_TRUE(orders->windowTitle().endsWith(
        LocalizedStrings::formatValue(u"general.windows.read_only"_s, u""_s).trimmed()));

    EXPECT_FALSE(document->managedObjectContext()->hasChanges());
}

// Every road to a new payment ends before a window opens: the Create button, the menu item and
// its key, Ctrl-L and Ctrl-Shift-L. A payment opens to be read, with nothing to type into.
TEST_F(ReadOnlyDocument, NoNewPaymentOpensAndAPaymentOpensToBeRead)
{
    main->toolbarAction(u"addPayment"_s)->trigger();
    menuItem(u"newPayment"_s)->trigger();
    HiddenShortcuts keys(HiddenShortcuts::toDocument([this] { return document; }));
    qApp->installEventFilter(&keys);
    main->activateWindow();
    main->listController()->tableView()->setFocus();
    QTest::keyClick(main->listController()->tableView(), Qt::Key_L, Qt::ControlModifier);
    QTest::keyClick(main->listController()->tableView(), Qt::Key_L,
                    Qt::ControlModifier | Qt::ShiftModifier);
    qApp->removeEventFilter(&keys);
    QTest::keyClick(main->listController()->tableView(), Qt::Key_Delete);
    QCoreApplication::processEvents();
    EXPECT_EQ(detailsWindows(), 0);
    EXPECT_EQ(document->windowControllers().size(), 1);

    const QList<Payment *> payments = main->listController()->arrangedPayments();
    ASSERT_EQ(payments.size(), 1);
    main->open(payments.first());
    ASSERT_EQ(detailsWindows(), 1);
    DocumentWindowController *details = document->windowControllers().last();
    EXPECT_NE(
        dynamic_cast<ReadonlyPaymentDetailsViewController *>(details->contentViewController()),
        nullptr);
    // The editable form the window was made with is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const QLineEdit *field : details->findChildren<QLineEdit *>())
        EXPECT_TRUE(!field->isVisible() || field->isReadOnly() || !field->isEnabled())
            << field->objectName().toStdString();
    EXPECT_TRUE(details->windowTitle().endsWith(
        LocalizedStrings::formatValue(u"general.windows.read_only"_s, u""_s).trimmed()));

    EXPECT_FALSE(document->managedObjectContext()->hasChanges());
    EXPECT_FALSE(document->isClosed());
    EXPECT_TRUE(documentAlerts.isEmpty());
    EXPECT_TRUE(payments.first()->isActive());
}

// The other program lets the document go, takes it again and quits: the window's reason line and
// every reason of a disabled item follow, and the window stays read-only throughout, without
// taking the lock itself. Closed and opened again, as the reason says, the document opens for
// changes.
TEST_F(ReadOnlyDocument, ItsReasonStaysTrueOnceTheOtherProgramLetsGo)
{
    document->showPaymentInstructions();
    PaymentInstructionsWindowController *orders = nullptr;
    for (DocumentWindowController *window : document->windowControllers())
        if (auto *found = dynamic_cast<PaymentInstructionsWindowController *>(window))
            orders = found;
    ASSERT_NE(orders, nullptr);
    main->activateWindow();
    const auto reasonsSay = [this, orders](const QString &reason) {
        EXPECT_TRUE(main->readOnlyNotice()->isVisible());
        EXPECT_EQ(main->readOnlyNotice()->text(), reason);
        main->listController()->tableView()->selectAll();
        for (const QString &name : {u"addPayment"_s, u"removeAction"_s, u"presetsAction"_s}) {
            SCOPED_TRACE(qPrintable(name));
            EXPECT_FALSE(main->toolbarAction(name)->isEnabled());
            EXPECT_EQ(main->toolbarAction(name)->toolTip(), reason);
        }
        for (const QString &name : {u"newPayment"_s, u"delete"_s, u"showTags"_s}) {
            SCOPED_TRACE(qPrintable(name));
            EXPECT_FALSE(menuItem(name)->isEnabled());
            EXPECT_EQ(menuItem(name)->toolTip(), reason);
        }
        std::unique_ptr<QMenu> context(main->buildContextMenu(0));
        EXPECT_EQ(context->actions().first()->toolTip(), reason);
        EXPECT_FALSE(orders->toolbarAction(u"removeAction"_s)->isEnabled());
        EXPECT_EQ(orders->toolbarAction(u"removeAction"_s)->toolTip(), reason);
        EXPECT_EQ(orders->disabledReason(u"delete"_s), reason);
        EXPECT_TRUE(main->windowTitle().endsWith(
            LocalizedStrings::formatValue(u"general.windows.read_only"_s, u""_s).trimmed()));
        EXPECT_TRUE(document->isReadOnly());
        EXPECT_FALSE(document->managedObjectContext()->hasChanges());
    };
    // Generous: the window asks every few seconds, and only a failure waits this long.
    constexpr int patience = 60000;
    const auto noticeSays = [this](const QString &reason) {
        return QTest::qWaitFor([&] { return main->readOnlyNotice()->text() == reason; }, patience);
    };
    reasonsSay(readOnlyReason());

    holder.reset();
    ASSERT_TRUE(noticeSays(releasedReason()));
    reasonsSay(releasedReason());

    // Another program, a process of its own, takes the document for changes: it can, since the
    // window here took no lock.
    QProcess other;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"TARNWICK_HELD_DOCUMENT"_s, file);
    other.setProcessEnvironment(environment);
    other.start(QCoreApplication::applicationFilePath(),
                {u"--gtest_filter=DocumentHolder.HoldsTheDocumentUntilItsInputEnds"_s});
    QByteArray said;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            said += other.readAllStandardOutput();
            return said.contains("held\n") || other.state() == QProcess::NotRunning;
        },
        patience));
    ASSERT_TRUE(said.contains("held\n")) << said.toStdString();
    ASSERT_TRUE(noticeSays(readOnlyReason()));
    reasonsSay(readOnlyReason());

    other.closeWriteChannel();
    ASSERT_TRUE(other.waitForFinished(patience));
    ASSERT_TRUE(noticeSays(releasedReason()));
    reasonsSay(releasedReason());
    EXPECT_TRUE(documentAlerts.isEmpty());

    // What the reason tells the user to do.
    document->closeDB();
    ASSERT_TRUE(document->isClosed());
    Document *again = nullptr;
    controller->openDocument(file, false,
                             [&again](Document *opened, bool, const auto &) { again = opened; });
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->isReadOnly());
    EXPECT_EQ(openAlerts.size(), 1);
}

/// Runs what follows as a user who may write only what the files' modes let anyone write: the
/// tests run as root in CI, whom no mode stops, so for as long as this lives the process's
/// effective user and group become "nobody"'s (for every thread, as the open's runs on one of
/// its own). Anyone else already is such a user, and stays as it is.
class AsOrdinaryUser {
public:
    AsOrdinaryUser()
    {
        if (::geteuid() != 0)
            return;
        const passwd *nobody = ::getpwnam("nobody");
        const uid_t user = nobody ? nobody->pw_uid : 65534;
        const gid_t group = nobody ? nobody->pw_gid : 65534;
        m_groups.resize(std::size_t(std::max(::getgroups(0, nullptr), 0)));
        if (!m_groups.empty())
            m_groups.resize(std::size_t(::getgroups(int(m_groups.size()), m_groups.data())));
        m_dropped = ::setgroups(0, nullptr) == 0 && ::setegid(group) == 0 && ::seteuid(user) == 0;
    }
    ~AsOrdinaryUser()
    {
        if (!m_dropped)
            return;
        [[maybe_unused]] const int user = ::seteuid(0);
        [[maybe_unused]] const int group = ::setegid(0);
        [[maybe_unused]] const int groups = ::setgroups(m_groups.size(), m_groups.data());
    }
    AsOrdinaryUser(const AsOrdinaryUser &) = delete;
    AsOrdinaryUser &operator=(const AsOrdinaryUser &) = delete;

    /// Whether the modes bind now: always for anyone but root, and for root once it has become
    /// "nobody".
    bool isOrdinary() const { return ::geteuid() != 0; }

private:
    std::vector<gid_t> m_groups;
    bool m_dropped = false;
};

/// A document with a complete debit account and one payment, in a folder of its own that anyone
/// may write into, as its owner would.
class UnwritableDocument : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerDocumentScenes(); }

    void SetUp() override
    {
        ASSERT_TRUE(top.isValid());
        ASSERT_TRUE(QDir().mkpath(place));
        // The user the test may become may write where the document's owner may: the folder,
        // the document, and the program's settings beside them.
        ASSERT_EQ(::chmod(QFile::encodeName(top.path()).constData(), 0777), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(place).constData(), 0777), 0);
        {
            Document writer;
            ASSERT_TRUE(writer.configurePersistentStore(file));
            platform::ObjectContext &context = *writer.managedObjectContext();
            DebitAccount *account = DebitAccount::create(context);
            account->setName(u"Lohnkonto"_s);
            account->setIsDone(true);
            account->setIsActive(true);
            Payment *payment = Payment::insertNew(context);
            payment->setDebitAccount(account);
            payment->setIsActive(true);
            ASSERT_TRUE(writer.write(file));
            writer.close();
        }
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0666), 0);
        services = quietServices(openAlerts, documentAlerts);
        controller = std::make_unique<DocumentController>(defaults, services);
    }

    void TearDown() override
    {
        controller.reset();
        // What the test took away, for the folder's removal.
        ::chmod(QFile::encodeName(place).constData(), 0777);
    }

    Document *open()
    {
        Document *opened = nullptr;
        controller->openDocument(
            file, false, [&opened](Document *document, bool, const auto &) { opened = document; });
        return opened;
    }

    /// Takes write permission away from the file, or from the folder it is in.
    void protect(bool folder) const
    {
        ASSERT_EQ(
            ::chmod(QFile::encodeName(folder ? place : file).constData(), folder ? 0555 : 0444), 0);
    }
    void unprotect() const
    {
        ASSERT_EQ(::chmod(QFile::encodeName(place).constData(), 0777), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0666), 0);
    }

    static QString reason(bool folder)
    {
        return LocalizedStrings::lookup(folder ? u"document.read_only.reason.folder_not_writable"_s
                                               : u"document.read_only.reason.file_not_writable"_s);
    }

    /// The main window of \a document, made and shown as the program shows it.
    static MainPageWindowController *showMain(Document &document)
    {
        document.makeWindowControllers();
        document.showWindows();
        if (!QTest::qWaitFor([&document] { return !document.areWindowsLoading(); }, 120000) ||
            document.windowControllers().isEmpty())
            return nullptr;
        return dynamic_cast<MainPageWindowController *>(document.windowControllers().first());
    }

    static void expectReadOnlyWindow(MainPageWindowController &main, const QString &why)
    {
        const QString title =
            LocalizedStrings::lookup(u"general.windows.main.payments"_s) + u" \u2013 Konto"_s;
        EXPECT_EQ(main.windowTitle(),
                  LocalizedStrings::formatValue(u"general.windows.read_only"_s, title));
        EXPECT_FALSE(main.readOnlyNotice()->isHidden());
        EXPECT_EQ(main.readOnlyNotice()->text(), why);
        main.listController()->tableView()->selectAll();
        for (const QString &name : {u"addPayment"_s, u"removeAction"_s, u"makeInstruction"_s}) {
            SCOPED_TRACE(qPrintable(name));
            EXPECT_FALSE(main.toolbarAction(name)->isEnabled());
            EXPECT_EQ(main.toolbarAction(name)->toolTip(), why);
        }
    }

    QTemporaryDir top;
    const QString place = top.filePath(u"Belege"_s);
    const QString file = place + u"/Konto.tarnwick2"_s;
    platform::UserDefaults defaults{top.filePath(u"defaults.json"_s)};
    DocumentController::Services services;
    std::unique_ptr<DocumentController> controller;
    QStringList openAlerts;
    QStringList documentAlerts;
};

// A document the user may not write (its file read-only, as a mail program saves an opened
// attachment, or its folder, where the journal of a save goes) opens at once read-only, its
// windows saying why and offering nothing that would change it: nothing typed there could be
// saved. Nothing in the file or beside it changes.
TEST_F(UnwritableDocument, OpensReadOnlySayingWhy)
{
    for (const bool folder : {false, true}) {
        SCOPED_TRACE(folder ? "folder" : "file");
        ASSERT_NO_FATAL_FAILURE(protect(folder));
        const QByteArray before = test::fileBytes(file);
        {
            const AsOrdinaryUser ordinary;
            ASSERT_TRUE(ordinary.isOrdinary());
            Document *document = open();
            ASSERT_NE(document, nullptr);
            EXPECT_TRUE(document->isReadOnly());
            EXPECT_EQ(document->readOnlyReason(), reason(folder));
            MainPageWindowController *main = showMain(*document);
            ASSERT_NE(main, nullptr);
            expectReadOnlyWindow(*main, reason(folder));
            EXPECT_FALSE(document->validate(u"newPayment"_s, 0).value_or(true));
            EXPECT_EQ(document->disabledReason(u"newPayment"_s), reason(folder));
            document->closeDB();
            EXPECT_TRUE(document->isClosed());
        }
        EXPECT_TRUE(openAlerts.isEmpty());
        EXPECT_TRUE(documentAlerts.isEmpty());
        EXPECT_EQ(test::fileBytes(file), before);
        EXPECT_EQ(QDir(place).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{u"Konto.tarnwick2"_s});
        ASSERT_NO_FATAL_FAILURE(unprotect());
    }
}

// A document of an earlier version in a folder the user may not write cannot be converted
// there: it is refused before anything is written, saying why and what to do, the file as it
// was and nothing beside it. One whose own file the user may not write, in a folder the user
// may, is converted and opens as ever.
TEST_F(UnwritableDocument, OfAnEarlierVersionInAFolderTheUserMayNotWriteIsRefusedSayingWhy)
{
    ASSERT_TRUE(QFile::remove(file));
    test::writeSmallDocument(file, documentModelVersion3());
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0666), 0);
    // The conversion as it lands: a converted file made beside the document takes its place.
    int conversions = 0;
    services.migrationFor = [this, &conversions](const QString &) {
        return std::optional<DocumentController::Migration>(
            [this, &conversions]() -> platform::Expected<void, MigrationManager::Failure> {
                ++conversions;
                const QString converted = place + u"/.converted"_s;
                test::writeSmallDocument(converted, documentModel());
                if (std::rename(QFile::encodeName(converted).constData(),
                                QFile::encodeName(file).constData()) != 0)
                    return platform::Unexpected(
                        MigrationManager::Failure(MigrationManager::Error::backupError));
                return {};
            });
    };
    controller = std::make_unique<DocumentController>(defaults, services);
    for (const bool folder : {true, false}) {
        SCOPED_TRACE(folder ? "folder" : "file");
        ASSERT_NO_FATAL_FAILURE(protect(folder));
        const QByteArray before = test::fileBytes(file);
        bool ended = false;
        Document *opened = nullptr;
        std::optional<platform::Error> refused;
        {
            const AsOrdinaryUser ordinary;
            ASSERT_TRUE(ordinary.isOrdinary());
            controller->openDocument(file, false, [&](Document *document, bool, const auto &error) {
                ended = true;
                opened = document;
                refused = error;
            });
            EXPECT_TRUE(QTest::qWaitFor([&ended] { return ended; }, 120000));
        }
        ASSERT_TRUE(ended);
        if (!folder) {
            EXPECT_EQ(conversions, 1);
            ASSERT_NE(opened, nullptr);
            EXPECT_FALSE(refused.has_value());
            opened->close();
            ASSERT_NO_FATAL_FAILURE(unprotect());
            continue;
        }
        EXPECT_EQ(conversions, 0);
        EXPECT_EQ(opened, nullptr);
        ASSERT_TRUE(refused.has_value());
        const AlertDescription alert = errorAlert(*refused);
        EXPECT_EQ(alert.messageText,
                  LocalizedStrings::formatValue(u"errors.document.earlier_version.title"_s,
                                                u"Konto.tarnwick2"_s));
        EXPECT_EQ(alert.informativeText,
                  LocalizedStrings::formatValue(
                      u"errors.document.earlier_version.folder_not_writable"_s,
                      QDir::toNativeSeparators(QFileInfo(place).canonicalFilePath())));
        EXPECT_TRUE(openAlerts.isEmpty());
        EXPECT_TRUE(controller->documents().isEmpty());
        EXPECT_EQ(test::fileBytes(file), before);
        EXPECT_EQ(QDir(place).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{u"Konto.tarnwick2"_s});
        ASSERT_NO_FATAL_FAILURE(unprotect());
    }
}

// A document that can no longer be written when its changes are to be saved (its folder, where
// the save's journal goes, made read-only since it opened) turns read-only with the reason in its
// windows, and keeps the changes instead of closing without them: once it can be written again,
// they are saved, and the windows say so and that it opens for changes when opened again. A file
// whose own mode changed since it opened is written through its open description as before.
TEST_F(UnwritableDocument, ThatBecomesSoKeepsItsChangesUntilItCanBeWritten)
{
    for (const bool folder : {false, true}) {
        SCOPED_TRACE(folder ? "folder" : "file");
        documentAlerts.clear();
        Document *document = open();
        ASSERT_NE(document, nullptr);
        ASSERT_FALSE(document->isReadOnly());
        MainPageWindowController *main = showMain(*document);
        ASSERT_NE(main, nullptr);
        EXPECT_TRUE(main->readOnlyNotice()->isHidden());
        const auto payments = document->managedObjectContext()->fetch(Payment::fetchRequest());
        ASSERT_TRUE(payments.has_value());
        ASSERT_EQ(payments->size(), 1);
        const QString message = folder ? u"Miete April"_s : u"Miete März"_s;
        payments->first()->setValue(u"message"_s, message);

        ASSERT_NO_FATAL_FAILURE(protect(folder));
        const QByteArray before = test::fileBytes(file);
        bool saved = false;
        {
            const AsOrdinaryUser ordinary;
            saved = document->saveChanges();
        }
        ASSERT_FALSE(document->isClosed()) << documentAlerts.join(u'\n').toStdString();
        if (!folder) {
            EXPECT_TRUE(saved);
            EXPECT_FALSE(document->isReadOnly());
            EXPECT_TRUE(documentAlerts.isEmpty());
            EXPECT_TRUE(main->readOnlyNotice()->isHidden());
            ASSERT_NO_FATAL_FAILURE(unprotect());
        } else {
            EXPECT_FALSE(saved);
            EXPECT_TRUE(document->isReadOnly());
            EXPECT_TRUE(document->isWritingPaused());
            EXPECT_EQ(document->readOnlyReason(), reason(folder));
            EXPECT_EQ(documentAlerts,
                      QStringList{LocalizedStrings::formatValue(
                          u"errors.document_read_only.title"_s, u"Konto.tarnwick2"_s)});
            expectReadOnlyWindow(*main, reason(folder));
            EXPECT_TRUE(document->managedObjectContext()->hasChanges());
            EXPECT_EQ(test::fileBytes(file), before);

            ASSERT_NO_FATAL_FAILURE(unprotect());
            EXPECT_TRUE(document->saveChanges());
            EXPECT_FALSE(document->managedObjectContext()->hasChanges());
            const QString written =
                LocalizedStrings::lookup(u"document.read_only.reason.writable_again"_s);
            EXPECT_EQ(document->readOnlyReason(), written);
            expectReadOnlyWindow(*main, written);
            EXPECT_EQ(documentAlerts.size(), 1);
        }
        document->closeDB();
        ASSERT_TRUE(document->isClosed());

        Document *again = open();
        ASSERT_NE(again, nullptr);
        EXPECT_FALSE(again->isReadOnly());
        const auto stored = again->managedObjectContext()->fetch(Payment::fetchRequest());
        ASSERT_TRUE(stored.has_value());
        ASSERT_EQ(stored->size(), 1);
        EXPECT_EQ(stored->first()->value(u"message"_s).toString(), message);
        again->close();
    }
}

// Changes held while the document cannot be written are given up only by the user's answer:
// closing the document, its main window or the program asks first, naming the document. Kept
// open, the document goes on trying and writes them once it can; closed without them, the file
// stays as it was and nothing asks a second time.
TEST_F(UnwritableDocument, ClosingOrQuittingWithHeldChangesAsksFirst)
{
    enum class Door { closeDocument, closeWindow, quit };
    const QString question =
        LocalizedStrings::formatValue(u"document.held_changes.title"_s, u"Konto.tarnwick2"_s);
    int round = 0;
    for (const Door door : {Door::closeDocument, Door::closeWindow, Door::quit}) {
        for (const int answer : {0, 1}) {
            SCOPED_TRACE(::testing::Message() << "door " << int(door) << ", answer " << answer);
            documentAlerts.clear();
            services.documentServices.runAlert = [this, answer,
                                                  question](const AlertDescription &alert) {
                documentAlerts.append(alert.messageText);
                return alert.messageText == question ? answer : 0;
            };
            controller = std::make_unique<DocumentController>(defaults, services);
            const QPointer<Document> document = open();
            ASSERT_NE(document, nullptr);
            const QPointer<MainPageWindowController> main = showMain(*document);
            ASSERT_NE(main, nullptr);
            const auto payments = document->managedObjectContext()->fetch(Payment::fetchRequest());
            ASSERT_TRUE(payments.has_value());
            const QString message = u"Miete %1"_s.arg(++round);
            payments->first()->setValue(u"message"_s, message);
            ASSERT_NO_FATAL_FAILURE(protect(true));
            std::optional<AsOrdinaryUser> ordinary(std::in_place);
            ASSERT_FALSE(document->saveChanges());
            ASSERT_TRUE(document->holdsUnwrittenChanges());
            const QByteArray before = test::fileBytes(file);

            switch (door) {
            case Door::closeDocument:
                document->closeDB();
                break;
            case Door::closeWindow:
                main->close();
                break;
            case Door::quit:
                // The program's quit closes every window once the documents let it.
                if (controller->canQuit())
                    main->close();
                break;
            }
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            EXPECT_EQ(documentAlerts.count(question), 1);
            const bool closed = controller->documents().isEmpty();
            if (answer == 1) {
                EXPECT_TRUE(closed);
                EXPECT_FALSE(main && main->isVisible());
                EXPECT_EQ(test::fileBytes(file), before);
                ordinary.reset();
                ASSERT_NO_FATAL_FAILURE(unprotect());
                continue;
            }
            ASSERT_FALSE(closed);
            ASSERT_TRUE(main);
            EXPECT_TRUE(main->isVisible());
            EXPECT_TRUE(document->holdsUnwrittenChanges());
            ordinary.reset();
            ASSERT_NO_FATAL_FAILURE(unprotect());
            EXPECT_TRUE(QTest::qWaitFor([&document] { return !document->holdsUnwrittenChanges(); },
                                        120000));
            document->closeDB();
            EXPECT_TRUE(controller->documents().isEmpty());
            EXPECT_EQ(documentAlerts.count(question), 1);

            Document *again = open();
            ASSERT_NE(again, nullptr);
            const auto stored = again->managedObjectContext()->fetch(Payment::fetchRequest());
            ASSERT_TRUE(stored.has_value());
            ASSERT_EQ(stored->size(), 1);
            EXPECT_EQ(stored->first()->value(u"message"_s).toString(), message);
            again->close();
        }
    }
}

// While the question shows, the document goes on trying: once the changes are written (the
// folder writable again), the question goes by itself and the document closes with nothing lost.
TEST_F(UnwritableDocument, TheQuestionGoesOnceTheHeldChangesAreWritten)
{
    std::optional<AsOrdinaryUser> ordinary;
    bool dismissed = false;
    services.documentServices.runDismissibleAlert =
        [&](const AlertDescription &alert,
            const std::function<void(std::function<void()>)> &shown) {
            documentAlerts.append(alert.messageText);
            shown([&dismissed] { dismissed = true; });
            ordinary.reset();
            unprotect();
            EXPECT_TRUE(QTest::qWaitFor([&dismissed] { return dismissed; }, 120000));
            return dismissed ? -1 : 0;
        };
    controller = std::make_unique<DocumentController>(defaults, services);
    Document *document = open();
    ASSERT_NE(document, nullptr);
    const auto payments = document->managedObjectContext()->fetch(Payment::fetchRequest());
    ASSERT_TRUE(payments.has_value());
    payments->first()->setValue(u"message"_s, u"Miete Mai"_s);
    ASSERT_NO_FATAL_FAILURE(protect(true));
    ordinary.emplace();
    ASSERT_FALSE(document->saveChanges());
    ASSERT_TRUE(document->holdsUnwrittenChanges());

    document->closeDB();
    EXPECT_TRUE(dismissed);
    EXPECT_TRUE(controller->documents().isEmpty());
    EXPECT_EQ(documentAlerts.count(LocalizedStrings::formatValue(u"document.held_changes.title"_s,
                                                                 u"Konto.tarnwick2"_s)),
              1);
    Document *again = open();
    ASSERT_NE(again, nullptr);
    const auto stored = again->managedObjectContext()->fetch(Payment::fetchRequest());
    ASSERT_TRUE(stored.has_value());
    ASSERT_EQ(stored->size(), 1);
    EXPECT_EQ(stored->first()->value(u"message"_s).toString(), u"Miete Mai"_s);
    again->close();
}

// A document opened read-only because the user could not write it says so only while it is
// true: once the user may write its file and folder, its window says that opening it again
// makes it editable. It stays read-only here: nothing it shows was read to be changed.
TEST_F(UnwritableDocument, ItsReasonSaysSoOnceTheUserMayWriteIt)
{
    const QString permitted = LocalizedStrings::lookup(u"document.read_only.reason.permitted"_s);
    for (const bool folder : {false, true}) {
        SCOPED_TRACE(folder ? "folder" : "file");
        ASSERT_NO_FATAL_FAILURE(protect(folder));
        std::optional<AsOrdinaryUser> ordinary(std::in_place);
        Document *document = open();
        ASSERT_NE(document, nullptr);
        ASSERT_EQ(document->readOnlyReason(), reason(folder));
        MainPageWindowController *main = showMain(*document);
        ASSERT_NE(main, nullptr);

        ordinary.reset();
        ASSERT_NO_FATAL_FAILURE(unprotect());
        ordinary.emplace();
        EXPECT_TRUE(QTest::qWaitFor(
            [document, &permitted] { return document->readOnlyReason() == permitted; }, 120000));
        EXPECT_TRUE(document->isReadOnly());
        expectReadOnlyWindow(*main, permitted);
        document->closeDB();
        EXPECT_TRUE(document->isClosed());
    }
}

} // namespace
} // namespace tarnwick
