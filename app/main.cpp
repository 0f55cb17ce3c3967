#include "appdelegate.h"
#include "appscenes.h"
#include "codelinereceiver.h"
#include "document.h"
#include "documentcontroller.h"
#include "documentfiledialog.h"
#include "hiddenshortcuts.h"
#include "htmlviewcontroller.h"
#include "initializationviewcontroller.h"
#include "instanceserver.h"
#include "scannercompanion.h"
#include "startcoordinator.h"

#include <masterdata/version.h>
#include "welcomewindow.h"

#include <accounts/baseaccountviewcontroller.h>
#include <importwizard/importenvironment.h>
#include <importwizard/loadoldscenes.h>
#include <importwizard/loadoldwizard.h>
#include <masterdata/appversionchecker.h>
#include <masterdata/externaldatahelper.h>
#include <masterdata/masterdataproviders.h>
#include <masterdata/urldownloader.h>
#include <model/migrationmanager.h>
#include <notifications/notificationscreator.h>
#include <notifications/notificationspaymentsobserver.h>
#include <notifications/reminderscreator.h>
#include <phonlink/connectionmanager.h>
#include <platform/clock.h>
#include <platform/desktopnotifications/notificationschedule.h>
#include <platform/userdefaults.h>
#include <preferences/phonlinkprompts.h>
#include <preferences/preferenceswindow.h>
#include <resources/localizedstrings.h>
#include <resources/qttranslations.h>
#include <rules/masterdatacontext.h>
#include <ui/alertdescription.h>
#include <ui/documentwindow.h>
#include <ui/helpmanager.h>
#include <ui/menufactory.h>
#include <ui/storyboardscene.h>
#include <updates/checkversionviewcontroller.h>
#include <updates/updatescoordinator.h>
#include <updates/versionupdatecoordinator.h>
#include <yorvel/localizedstrings.h>

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QLayout>
#include <QLocale>
#include <QMenuBar>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace tarnwick;

namespace {

int signalSockets[2] = {-1, -1};

void onTerminationSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalSockets[0], &byte, 1);
}

// A termination request from outside quits through the event loop, so that the phone server and
// the scanner companion are ended as on a quit from the menu.
void quitOnTerminationSignals()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalSockets) != 0)
        return;
    auto *notifier = new QSocketNotifier(signalSockets[1], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [notifier] {
        notifier->setEnabled(false);
        char byte = 0;
        [[maybe_unused]] const auto read = ::read(signalSockets[1], &byte, 1);
        QApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

// The program's texts serve the identifier library too; it wants "" for a key it lacks.
void shareStringTable()
{
    yorvel::setLocalizedStringLookup([](const QString &key) {
        const QString text = LocalizedStrings::lookup(key);
        return text == key ? QString() : text;
    });
}

// Tells a welcome window the user closed (its close box, File > Close) from one the program
// closed on the way to another window.
class WelcomeCloseWatcher final : public QObject {
public:
    explicit WelcomeCloseWatcher(QWidget &welcome)
        : m_welcome(welcome)
    {
        welcome.installEventFilter(this);
    }

    bool byUser() const { return m_byUser; }
    void closeByUser()
    {
        m_byUser = true;
        m_welcome.close();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            m_byUser = false;
        else if (event->type() == QEvent::Close && event->spontaneous())
            m_byUser = true;
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget &m_welcome;
    bool m_byUser = false;
};

// A conversion cut short by a crash left its backup: a document that it left unreadable is put
// back, and the user learns of it.
void reportInterruptedConversions()
{
    for (const MigrationManager::Recovery &recovery : MigrationManager::recoverInterrupted()) {
        const QString name = QFileInfo(recovery.document).fileName();
        QString text =
            recovery.restored
                ? QCoreApplication::translate("main", "The conversion of “%1” was interrupted. "
                                                      "The document was put back as it was "
                                                      "before the conversion.")
                      .arg(name)
                : QCoreApplication::translate("main", "The conversion of “%1” was interrupted, "
                                                      "and the document could not be put back. "
                                                      "Its copy from before the conversion is "
                                                      "kept at “%2”.")
                      .arg(name, recovery.backup);
        if (!recovery.setAside.isEmpty())
            text += u' ' + QCoreApplication::translate("main", "What was found in its place was "
                                                               "kept as “%1”.")
                               .arg(recovery.setAside);
        QMessageBox::information(nullptr, QApplication::applicationName(), text);
    }
}

// Windows know their document only as far as they need it; the menus and the hidden keys go to
// the whole of it.
Document *documentOfActiveWindow()
{
    return qobject_cast<Document *>(documentOfWindow(QApplication::activeWindow()));
}

} // namespace

int main(int argc, char *argv[])
{
    platform::Clock::readTimeZoneOnce();
    QApplication application(argc, argv);
    QApplication::setApplicationName(u"Tarnwick"_s);
    QApplication::setOrganizationName(u"Brevandor"_s);
    QApplication::setApplicationVersion(appVersion());
    // Qt's own dialogs speak the language of the program's texts.
    const std::unique_ptr<QTranslator> qtTranslations =
        installQtTranslations(QLocale().uiLanguages());
    // The welcome window closes before the dialogs it leads to open.
    QApplication::setQuitOnLastWindowClosed(false);
    quitOnTerminationSignals();

    // A second start hands its files to the program already running and ends.
    const QStringList files = QApplication::arguments().mid(1);
    if (InstanceServer::handOver(InstanceServer::defaultName(), files))
        return 0;

    shareStringTable();
    reportInterruptedConversions();
    MasterDataProviders::registerShared();
    registerLoadOldScenes();
    registerAppScenes();
    registerUpdateScenes();
    platform::UserDefaults &defaults = platform::UserDefaults::standard();
    std::unique_ptr<WelcomeWindow> welcome;

    // Every window gets the same menus; the items go to the window in front, then its document,
    // when they answer them, else to the program.
    MenuDispatcher dispatcher;
    dispatcher.setActiveTarget([]() -> MenuTarget * { return documentOfActiveWindow(); });
    dispatcher.setWindowTarget(
        []() -> MenuTarget * { return dynamic_cast<MenuTarget *>(QApplication::activeWindow()); });

    DocumentController::Services documentServices;
    documentServices.documentServices = DocumentServices::system();
    documentServices.runAlert = documentServices.documentServices.runAlert;
    documentServices.askNewDocumentPath = [](const QString &title) {
        return DocumentFileDialog::askNewPath(title);
    };
    // An opened plug-in bundle asks over the window in front before it installs.
    documentServices.installPlugin =
        AppDelegate::pluginInstaller([] { return modalAlerts(QApplication::activeWindow()); });
    documentServices.showMigrationWindow = [] {
        QWidget *window = StoryboardScene::instantiateWindowController(
                              StoryboardScene::MainPageHelpers::migration())
                              .release();
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        const QPointer<QWidget> shown(window);
        return std::function<void()>([shown] {
            if (shown)
                shown->close();
        });
    };
    DocumentController *controllerAddress = nullptr;
    // Each window of a document gets the menus; its notifications and reminders are kept while
    // its windows are open.
    Document::WindowServices windowServices;
    windowServices.makeNotificationsObserver = [](Document &document, const QString &name) {
        // A large document's window shows before its open payments are read.
        return std::unique_ptr<QObject>(std::make_unique<NotificationsPaymentsObserver>(
            name, document.filePath(), document.managedObjectContext(),
            NotificationsCreator::shared(), RemindersCreator::sharedStore(), modalAlerts(), nullptr,
            NotificationsPaymentsObserver::Start::afterOpening));
    };
    windowServices.prepareWindow = [&dispatcher](DocumentWindowController &window) {
        window.setMenuBar(MenuFactory::makeMenuBar(&window, dispatcher));
    };
    documentServices.showDocument = [&controllerAddress, &welcome,
                                     windowServices](Document &document) {
        if (!document.windowControllers().isEmpty()) {
            document.showWindows();
            return;
        }
        QObject::connect(
            &document, &Document::closed, welcome.get(), [&controllerAddress, &welcome] {
                // After the last document the welcome window comes back.
                QMetaObject::invokeMethod(
                    welcome.get(),
                    [&controllerAddress, &welcome] {
                        if (controllerAddress && controllerAddress->documents().isEmpty() &&
                            !controllerAddress->isTerminated())
                            welcome->show();
                    },
                    Qt::QueuedConnection);
            });
        document.setWindowServices(windowServices);
        document.makeWindowControllers();
        // A document whose accounts cannot be read has told the user and shows nothing: it
        // does not stay open unseen.
        if (document.windowControllers().isEmpty()) {
            document.close();
            return;
        }
        document.showWindows();
    };
    DocumentController documentController(defaults, std::move(documentServices));
    controllerAddress = &documentController;
    // Export scripts see the open documents and export from the one in front.
    AppDelegate::connectScripting(
        [&documentController] { return documentController.documents(); },
        [&documentController] { return documentController.currentDocument(); });

    // The import opens what it made through the document controller.
    class ImportOpener final : public DocumentOpener {
    public:
        explicit ImportOpener(DocumentController &controller)
            : m_controller(controller)
        {}
        void openDocument(const QString &path, Display display, Completion completion) override
        {
            m_controller.openDocument(
                path, display == Display::Yes,
                [completion](Document *, bool, const std::optional<platform::Error> &error) {
                    if (!completion)
                        return;
                    if (!error) {
                        completion(std::nullopt);
                        return;
                    }
                    completion(
                        ImportError{error->info.value(u"description"_s).toString(), QString()});
                });
        }

    private:
        DocumentController &m_controller;
    };
    WelcomeWindow::Services welcomeServices;
    welcomeServices.recentDocuments = [&documentController] {
        return documentController.recentDocuments();
    };
    welcomeServices.openDocument = [&documentController](const QString &path,
                                                         std::function<void(bool)> done) {
        documentController.openDocument(
            path, true,
            [&documentController, done](Document *, bool,
                                        const std::optional<platform::Error> &error) {
                if (error)
                    documentController.presentError(*error);
                done(!error);
            });
    };
    welcomeServices.newDocument = [&documentController] {
        documentController.newDocumentWithSavePanel();
    };
    // File ▸ Open Recent lists what the welcome window lists, and opens a file as it does.
    dispatcher.setRecentDocuments(
        {[&documentController] { return documentController.recentDocuments(); },
         [&documentController](const QString &path) {
             documentController.openDocument(
                 path, true,
                 [&documentController](Document *, bool,
                                       const std::optional<platform::Error> &error) {
                     if (error)
                         documentController.presentError(*error);
                 });
         },
         [&documentController] { documentController.clearRecentDocuments(); }});
    const auto openExisting = [&documentController] {
        const std::optional<QString> chosen = DocumentFileDialog::askOpenPath();
        if (!chosen)
            return;
        const QString path = *chosen;
        documentController.openDocument(
            path, true,
            [&documentController](Document *, bool, const std::optional<platform::Error> &error) {
                if (error)
                    documentController.presentError(*error);
            });
    };
    welcomeServices.openExistingDocument = openExisting;
    welcomeServices.loadOld = [] { showImportWizard(); };
    welcomeServices.reveal = [](const QString &path) {
        DocumentServices::system().revealFile(path);
    };
    welcome = std::make_unique<WelcomeWindow>(defaults, std::move(welcomeServices));
    welcome->layout()->setMenuBar(MenuFactory::makeMenuBar(welcome.get(), dispatcher));
    WelcomeCloseWatcher welcomeClosed(*welcome);

    const auto showPage = [](QWidget *page) {
        page->setAttribute(Qt::WA_DeleteOnClose);
        page->show();
    };
    dispatcher.setApplicationAction(
        u"newDocument"_s, [&documentController] { documentController.newDocumentWithSavePanel(); });
    dispatcher.setApplicationAction(u"openDocument"_s, openExisting);
    dispatcher.setApplicationAction(u"openDBManager"_s, [&welcome] { welcome->show(); });
    dispatcher.setApplicationAction(u"quit"_s, [] { QApplication::quit(); });
    dispatcher.setApplicationAction(u"about"_s, [showPage] { showPage(new AboutWindow); });
    dispatcher.setApplicationAction(u"credits"_s,
                                    [showPage] { showPage(new CreditsViewController); });
    dispatcher.setApplicationAction(u"about_version"_s,
                                    [showPage] { showPage(new VersionInfoViewController); });
    dispatcher.setApplicationAction(u"releaseNotes"_s,
                                    [showPage] { showPage(new ReleaseNotesViewController); });
    dispatcher.setApplicationAction(u"performClose"_s, [&welcomeClosed, &welcome] {
        if (QWidget *window = QApplication::activeWindow()) {
            if (window == welcome.get())
                welcomeClosed.closeByUser();
            else
                window->close();
        }
    });
    dispatcher.setApplicationAction(u"minimize"_s, [] {
        if (QWidget *window = QApplication::activeWindow())
            window->showMinimized();
    });
    // The keys go to the document of the window in front; with none they are taken and nothing
    // happens.
    HiddenShortcuts shortcuts(HiddenShortcuts::toDocument([] { return documentOfActiveWindow(); }));
    application.installEventFilter(&shortcuts);

    ImportEnvironment environment = ImportEnvironment::shared();
    environment.opener = std::make_shared<ImportOpener>(documentController);
    ImportEnvironment::setShared(environment);
    QPointer<InitializationViewController> initialization;

    StartCoordinator::Steps steps;
    // The appcast and the master-data server are asked at start; what they offer is shown in the
    // two update windows before the documents open.
    AppVersionChecker versionChecker(std::make_shared<URLDownloader>(), defaults);
    VersionUpdateCoordinator versionUpdateCoordinator;
    UpdatesCoordinator updatesCoordinator;
    steps.initialize = [&initialization, &versionChecker](auto done) {
        std::unique_ptr<QWidget> made =
            StoryboardScene::instantiateWindowController(StoryboardScene::Welcome::initialChecks());
        initialization = dynamic_cast<InitializationViewController *>(made.get());
        if (!initialization)
            qFatal("The checks window is no InitializationViewController");
        made.release();
        initialization->setAttribute(Qt::WA_DeleteOnClose);
        initialization->setVersionCheck([&versionChecker](auto answer) {
            versionChecker.setCompletion(
                [answer](platform::Result<std::optional<AppUpdateItem>> result) {
                    answer(result && *result ? std::optional(AppcastItem{(*result)->versionString})
                                             : std::nullopt);
                });
            versionChecker.checkForUpdateInformation();
        });
        initialization->show();
        initialization->run([&initialization, done](InitializationData data) {
            if (initialization)
                initialization->close();
            done(std::move(data));
        });
    };
    steps.versionUpdate = [&versionChecker,
                           &versionUpdateCoordinator](const InitializationData &data, auto done) {
        return data.appUpdateItem &&
               versionUpdateCoordinator.start(versionChecker.foundItem(), std::move(done));
    };
    steps.masterDataUpdate = [&updatesCoordinator](const ExternalDataUpdates &updates, auto done) {
        updatesCoordinator.start(updates, std::move(done));
    };
    ScannerCompanion scannerCompanion;
    steps.launchScanner = [&scannerCompanion](const QString &path) {
        return scannerCompanion.launch(path);
    };

    // What the phone link asks of the user is asked in windows; they outlive the server.
    PhonlinkPrompts phonePrompts;
    phonlink::ConnectionManager phonlinkController(AppDelegate::phonlinkIdentifier(defaults));
    phonlinkController.setPrompts(&phonePrompts);

    AppDelegate::Services services;
    services.startPhoneServer = [&phonlinkController] { (void)phonlinkController.startServer(); };
    services.stopPhoneServer = [&phonlinkController] { phonlinkController.stopServer(); };
    services.openDocument = [&documentController, &welcome](const QString &path) {
        documentController.openDocument(
            path, true,
            [&documentController, &welcome](Document *document, bool,
                                            const std::optional<platform::Error> &error) {
                if (error)
                    documentController.presentError(*error);
                else if (document)
                    welcome->hide();
            });
    };
    services.hasOpenDocument = [&documentController] {
        return !documentController.documents().isEmpty();
    };
    services.showWelcomeWindow = [&welcome] { welcome->show(); };
    services.showVersionInfo = [showPage] { showPage(new VersionInfoViewController); };
    // Only the companion this start launched is held, so the id adds nothing to end it.
    services.endScanner = [&scannerCompanion](qint64) {
        return scannerCompanion.end(std::chrono::seconds(2));
    };
    services.openUrl = [](const QUrl &address) { return QDesktopServices::openUrl(address); };

    // Code lines from the phone open a new payment in the current document.
    CodeLineReceiver codeLines(
        [&documentController] { return documentController.currentDocument(); },
        [](Document &document, const CodeLineParser::Code &code) {
            document.showNewPayment(code);
        });
    phonlinkController.setDelegate(&codeLines);
    const auto checkForUpdates = [showPage, &defaults] {
        showPage(new CheckVersionViewController(defaults));
    };
    dispatcher.setApplicationAction(u"checkForUpdates"_s, checkForUpdates);
    dispatcher.setApplicationAction(u"preferences"_s, [&phonlinkController, checkForUpdates] {
        PreferencesServices preferences = PreferencesServices::system(&phonlinkController);
        preferences.checkForUpdates = checkForUpdates;
        showPreferencesWindow(preferences);
    });

    AppDelegate delegate(defaults, std::move(services), std::move(steps));
    // Help ▸ Licence Agreement opens the licence page; the help item opens the help book's start.
    dispatcher.setApplicationAction(u"openLicenseAgreement"_s,
                                    [&delegate] { delegate.openLicenseAgreement(); });
    dispatcher.setApplicationAction(u"help"_s, [] { HelpManager::shared().openHelpAnchor({}); });
    // The debit-account editor's help buttons open their topic of the same help book.
    BaseAccountViewController::setDefaultHelpAnchorOpener(
        [](const QString &anchor) { HelpManager::shared().openHelpAnchor(anchor); });
    QObject::connect(
        &application, &QApplication::aboutToQuit, &delegate, [&delegate, &documentController] {
            documentController.setTerminated(true);
            delegate.willTerminate();
            // The program then waits for the thread pool: a set still being stored rolls back
            // instead of holding the end up.
            if (ExternalDataHelper &helper = ExternalDataHelper::shared(); helper.isLoaded())
                helper.cancelAllUpdates();
        });
    // Once started, a program left with no window and no document ends only when the user
    // closed the welcome window itself; a start window closed or a panel cancelled (take over
    // data, new or open document) leads back to the welcome window.
    QObject::connect(&application, &QApplication::lastWindowClosed, &delegate, [&] {
        QMetaObject::invokeMethod(
            &delegate,
            [&] {
                if (!delegate.isOpened() || !documentController.documents().isEmpty())
                    return;
                for (QWidget *window : QApplication::topLevelWidgets())
                    if (window->isVisible())
                        return;
                if (welcomeClosed.byUser())
                    QApplication::quit();
                else
                    welcome->show();
            },
            Qt::QueuedConnection);
    });
    delegate.willFinishLaunching();
    // Announcements of open payments that came due while the program was not running show now.
    NotificationsCreator::sharedSchedule().start();
    if (!files.isEmpty())
        delegate.openFiles(files);
    InstanceServer instanceServer(
        InstanceServer::defaultName(),
        [&delegate, &documentController, &welcome](const QStringList &paths) {
            if (!paths.isEmpty())
                delegate.openFiles(paths);
            else if (delegate.isOpened() && documentController.documents().isEmpty())
                welcome->show();
        });
    if (!instanceServer.listen())
        qWarning("Files from a second start cannot be received");
    QMetaObject::invokeMethod(
        &delegate, [&delegate] { delegate.didFinishLaunching(); }, Qt::QueuedConnection);
    const int status = QApplication::exec();
    phonlinkController.setDelegate(nullptr);
    phonlinkController.setPrompts(nullptr);
    AppDelegate::connectScripting({}, {});
    setMasterDataViewContext(nullptr);
    return status;
}
