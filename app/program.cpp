#include "program.h"

#include "appdelegate.h"
#include "codelinereceiver.h"
#include "document.h"
#include "documentfiledialog.h"
#include "hiddenshortcuts.h"
#include "htmlviewcontroller.h"
#include "importopener.h"
#include "instanceserver.h"
#include "openingwindow.h"
#include "startservices.h"
#include "welcomeclosewatcher.h"
#include "welcomewindow.h"

#include <accounts/baseaccountviewcontroller.h>
#include <entry/qrinputwindowcontroller.h>
#include <entry/scannerkeyboards.h>
#include <entry/vizboxqrinputviewcontroller.h>
#include <importwizard/importenvironment.h>
#include <importwizard/loadoldwizard.h>
#include <masterdata/externaldatahelper.h>
#include <phonlink/connectionmanager.h>
#include <platform/desktopnotifications/notificationschedule.h>
#include <platform/userdefaults.h>
#include <notifications/notificationscreator.h>
#include <notifications/notificationspaymentsobserver.h>
#include <notifications/reminderscreator.h>
#include <preferences/phonlinkprompts.h>
#include <preferences/preferenceswindow.h>
#include <rules/masterdatacontext.h>
#include <ui/mnemonics.h>
#include <ui/screenfit.h>
#include <ui/alertdescription.h>
#include <ui/documentwindow.h>
#include <ui/helpmanager.h>
#include <ui/storyboardscene.h>
#include <updates/checkversionviewcontroller.h>

#include <QApplication>
#include <QDesktopServices>
#include <QLayout>
#include <QMenuBar>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

// Windows know their document only as far as they need it; the menus and the hidden keys go to
// the whole of it.
Document *documentOfActiveWindow()
{
    return qobject_cast<Document *>(documentOfWindow(QApplication::activeWindow()));
}

void showPage(QWidget *page)
{
    page->setAttribute(Qt::WA_DeleteOnClose);
    page->show();
}

std::function<void()> showMigrationWindow()
{
    QWidget *window =
        StoryboardScene::instantiateWindowController(StoryboardScene::MainPageHelpers::migration())
            .release();
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    const QPointer<QWidget> shown(window);
    return [shown] {
        if (shown)
            shown->close();
    };
}

} // namespace

Document::WindowServices documentWindowServices(MenuDispatcher &dispatcher,
                                                std::shared_ptr<ScannerKeyboards> scanners)
{
    Document::WindowServices services;
    services.makeNotificationsObserver = [](Document &document, const QString &name) {
        // A large document's window shows before its open payments are read.
        return std::unique_ptr<QObject>(std::make_unique<NotificationsPaymentsObserver>(
            name, document.filePath(), document.managedObjectContext(),
            NotificationsCreator::shared(), RemindersCreator::sharedStore(), modalAlerts(), nullptr,
            NotificationsPaymentsObserver::Start::afterOpening));
    };
    services.prepareWindow = [&dispatcher, scanners](DocumentWindowController &window) {
        window.setMenuBar(MenuFactory::makeMenuBar(&window, dispatcher));
        // A scanner that proved its layout in one field stays proven in the next.
        if (auto *input = qobject_cast<QRInputWindowController *>(&window); input && scanners)
            input->inputViewController()->setScannerKeyboards(scanners);
    };
    return services;
}

Program::Program(QApplication &application, platform::UserDefaults &defaults)
    : m_defaults(defaults)
    , m_scannerKeyboards(ScannerKeyboards::ofThisDisplay())
{
    makeMenus();
    makeDocumentController();
    connectScripting();
    makeWelcomeWindow();
    setApplicationActions();
    installHiddenShortcuts(application);
    shareImportOpener();
    makeStartServices();
    startPhoneLink();
    makeAppDelegate();
    quitAtTheEnd(application);
}

Program::~Program() = default;

void Program::makeMenus()
{
    // Every window gets the same menus; the items go to the window in front, then its
    // document, when they answer them, else to the program.
    m_dispatcher.setActiveTarget([]() -> MenuTarget * { return documentOfActiveWindow(); });
    m_dispatcher.setWindowTarget(
        []() -> MenuTarget * { return dynamic_cast<MenuTarget *>(QApplication::activeWindow()); });
}

void Program::makeDocumentController()
{
    m_documentController = std::make_unique<DocumentController>(m_defaults, documentServices());
}

DocumentController::Services Program::documentServices()
{
    DocumentController::Services services;
    services.documentServices = DocumentServices::system();
    services.runAlert = services.documentServices.runAlert;
    services.askNewDocumentPath = [](const QString &title) {
        return DocumentFileDialog::askNewPath(title);
    };
    // An opened plug-in bundle asks over the window in front before it installs.
    services.installPlugin =
        AppDelegate::pluginInstaller([] { return modalAlerts(QApplication::activeWindow()); });
    services.showMigrationWindow = [] { return showMigrationWindow(); };
    services.showOpeningWindow = showOpeningWindow;
    services.showDocument = [this](Document &document) { showDocument(document); };
    return services;
}

void Program::showDocument(Document &document)
{
    if (!document.windowControllers().isEmpty()) {
        document.showWindows();
        return;
    }
    QObject::connect(&document, &Document::closed, m_welcome.get(), [this] {
        // After the last document the welcome window comes back.
        QMetaObject::invokeMethod(
            m_welcome.get(),
            [this] {
                if (m_documentController && m_documentController->documents().isEmpty() &&
                    !m_documentController->isTerminated())
                    m_welcome->show();
            },
            Qt::QueuedConnection);
    });
    document.setWindowServices(documentWindowServices(m_dispatcher, m_scannerKeyboards));
    document.makeWindowControllers();
    // A document whose accounts cannot be read has told the user and shows nothing: it does
    // not stay open unseen.
    if (document.windowControllers().isEmpty()) {
        document.close();
        return;
    }
    document.showWindows();
}

void Program::connectScripting()
{
    // Export scripts see the open documents and export from the one in front.
    DocumentController &controller = *m_documentController;
    AppDelegate::connectScripting([&controller] { return controller.documents(); },
                                  [&controller] { return controller.currentDocument(); });
}

void Program::makeWelcomeWindow()
{
    WelcomeWindow::Services services;
    services.recentDocuments = [this] { return m_documentController->recentDocuments(); };
    services.openDocument = [this](const QString &path, std::function<void(bool)> done) {
        openDocument(path, [done](Document *, bool opened) { done(opened); });
    };
    services.newDocument = [this] { m_documentController->newDocumentWithSavePanel(); };
    setRecentDocuments();
    services.openExistingDocument = [this] { openExistingDocument(); };
    services.loadOld = [] { showImportWizard(); };
    services.reveal = [](const QString &path) { DocumentServices::system().revealFile(path); };
    m_welcome = std::make_unique<WelcomeWindow>(m_defaults, std::move(services));
    m_welcome->layout()->setMenuBar(MenuFactory::makeMenuBar(m_welcome.get(), m_dispatcher));
    m_welcomeClosed = std::make_unique<WelcomeCloseWatcher>(*m_welcome);
}

void Program::setRecentDocuments()
{
    // File ▸ Open Recent lists what the welcome window lists, and opens a file as it does.
    m_dispatcher.setRecentDocuments({[this] { return m_documentController->recentDocuments(); },
                                     [this](const QString &path) { openDocument(path); },
                                     [this] { m_documentController->clearRecentDocuments(); }});
}

void Program::setApplicationActions()
{
    m_dispatcher.setApplicationAction(u"newDocument"_s,
                                      [this] { m_documentController->newDocumentWithSavePanel(); });
    m_dispatcher.setApplicationAction(u"openDocument"_s, [this] { openExistingDocument(); });
    m_dispatcher.setApplicationAction(u"openDBManager"_s, [this] { m_welcome->show(); });
    m_dispatcher.setApplicationAction(u"quit"_s, [this] {
        if (m_documentController->canQuit())
            QApplication::quit();
    });
    m_dispatcher.setApplicationAction(u"about"_s, [] { showPage(new AboutWindow); });
    m_dispatcher.setApplicationAction(u"credits"_s, [] { showPage(new CreditsViewController); });
    m_dispatcher.setApplicationAction(u"about_version"_s,
                                      [] { showPage(new VersionInfoViewController); });
    m_dispatcher.setApplicationAction(u"releaseNotes"_s,
                                      [] { showPage(new ReleaseNotesViewController); });
    m_dispatcher.setApplicationAction(u"performClose"_s, [this] {
        if (QWidget *window = QApplication::activeWindow()) {
            if (window == m_welcome.get())
                m_welcomeClosed->closeByUser();
            else
                window->close();
        }
    });
    m_dispatcher.setApplicationAction(u"minimize"_s, [] {
        if (QWidget *window = QApplication::activeWindow())
            window->showMinimized();
    });
}

void Program::installHiddenShortcuts(QApplication &application)
{
    // The keys go to the document of the window in front; with none they are taken and
    // nothing happens.
    m_shortcuts = std::make_unique<HiddenShortcuts>(
        HiddenShortcuts::toDocument([] { return documentOfActiveWindow(); }));
    application.installEventFilter(m_shortcuts.get());
    // Every window and menu gets its Alt letters as it shows.
    application.installEventFilter(new MnemonicKeeper(&application));
    // Every window wholly on its screen, none right on top of another of its kind.
    application.installEventFilter(new WindowPlacer(&application));
}

void Program::shareImportOpener()
{
    ImportEnvironment environment = ImportEnvironment::shared();
    environment.opener = std::make_shared<ImportOpener>(*m_documentController);
    ImportEnvironment::setShared(environment);
}

void Program::makeStartServices()
{
    m_startServices = std::make_unique<StartServices>(m_defaults);
}

void Program::startPhoneLink()
{
    // What the phone link asks of the user is asked in windows; they outlive the server.
    m_phonePrompts = std::make_unique<PhonlinkPrompts>();
    m_phonlink =
        std::make_unique<phonlink::ConnectionManager>(AppDelegate::phonlinkIdentifier(m_defaults));
    m_phonlink->setPrompts(m_phonePrompts.get());
    // Code lines from the phone open a new payment in the current document.
    m_codeLines = std::make_unique<CodeLineReceiver>(
        [this] { return m_documentController->currentDocument(); },
        [](Document &document, const CodeLineParser::Code &code) {
            document.showNewPayment(code);
        });
    m_phonlink->setDelegate(m_codeLines.get());
    setPhoneActions();
}

void Program::setPhoneActions()
{
    const auto checkForUpdates = [this] { showPage(new CheckVersionViewController(m_defaults)); };
    m_dispatcher.setApplicationAction(u"checkForUpdates"_s, checkForUpdates);
    m_dispatcher.setApplicationAction(u"preferences"_s, [this, checkForUpdates] {
        PreferencesServices preferences = PreferencesServices::system(m_phonlink.get());
        preferences.checkForUpdates = checkForUpdates;
        showPreferencesWindow(preferences);
    });
}

AppDelegate::Services Program::delegateServices()
{
    AppDelegate::Services services;
    services.startPhoneServer = [this] { (void)m_phonlink->startServer(); };
    services.stopPhoneServer = [this] { m_phonlink->stopServer(); };
    services.openDocument = [this](const QString &path, std::function<void(bool opened)> done) {
        openDocument(path, [this, done](Document *document, bool opened) {
            if (opened && document)
                m_welcome->hide();
            if (done)
                done(opened && document);
        });
    };
    services.hasOpenDocument = [this] { return !m_documentController->documents().isEmpty(); };
    services.showWelcomeWindow = [this] { m_welcome->show(); };
    services.showVersionInfo = [] { showPage(new VersionInfoViewController); };
    // Only the companion this start launched is held, so the id adds nothing to end it.
    services.endScanner = [this](qint64) { return m_startServices->endScanner(); };
    services.openUrl = [](const QUrl &address) { return QDesktopServices::openUrl(address); };
    return services;
}

void Program::makeAppDelegate()
{
    m_delegate =
        std::make_unique<AppDelegate>(m_defaults, delegateServices(), m_startServices->steps());
    // Help ▸ Licence Agreement opens the licence page; the help item opens the help book's
    // start.
    m_dispatcher.setApplicationAction(u"openLicenseAgreement"_s,
                                      [this] { m_delegate->openLicenseAgreement(); });
    m_dispatcher.setApplicationAction(u"help"_s, [] { HelpManager::shared().openHelpAnchor({}); });
    // The debit-account editor's help buttons open their topic of the same help book.
    BaseAccountViewController::setDefaultHelpAnchorOpener(
        [](const QString &anchor) { HelpManager::shared().openHelpAnchor(anchor); });
}

void Program::quitAtTheEnd(QApplication &application)
{
    QObject::connect(&application, &QApplication::aboutToQuit, m_delegate.get(), [this] {
        m_documentController->setTerminated(true);
        m_delegate->willTerminate();
        // The program then waits for the thread pool: a set still being stored rolls back
        // instead of holding the end up.
        if (ExternalDataHelper &helper = ExternalDataHelper::shared(); helper.isLoaded())
            helper.cancelAllUpdates();
    });
    QObject::connect(&application, &QApplication::lastWindowClosed, m_delegate.get(), [this] {
        QMetaObject::invokeMethod(
            m_delegate.get(), [this] { lastWindowClosed(); }, Qt::QueuedConnection);
    });
}

void Program::lastWindowClosed()
{
    if (!m_delegate->isOpened() || !m_documentController->documents().isEmpty())
        return;
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->isVisible())
            return;
    // A start window closed or a panel cancelled (take over data, new or open document) leads
    // back to the welcome window.
    if (m_welcomeClosed->byUser())
        QApplication::quit();
    else
        m_welcome->show();
}

void Program::launch(const QStringList &files)
{
    m_delegate->willFinishLaunching();
    // Announcements of open payments that came due while the program was not running show now.
    NotificationsCreator::sharedSchedule().start();
    if (!files.isEmpty())
        m_delegate->openFiles(files);
    m_instanceServer = std::make_unique<InstanceServer>(
        InstanceServer::defaultName(), [this](const QStringList &paths) {
            if (!paths.isEmpty())
                m_delegate->openFiles(paths);
            else if (m_delegate->isOpened() && m_documentController->documents().isEmpty())
                m_welcome->show();
        });
    if (!m_instanceServer->listen())
        qWarning("Files from a second start cannot be received");
    QMetaObject::invokeMethod(
        m_delegate.get(), [this] { m_delegate->didFinishLaunching(); }, Qt::QueuedConnection);
}

void Program::finish()
{
    m_phonlink->setDelegate(nullptr);
    m_phonlink->setPrompts(nullptr);
    AppDelegate::connectScripting({}, {});
    setMasterDataViewContext(nullptr);
}

void Program::openDocument(const QString &path,
                           std::function<void(Document *document, bool opened)> opened)
{
    DocumentController &controller = *m_documentController;
    controller.openDocument(path, true,
                            [&controller, opened](Document *document, bool,
                                                  const std::optional<platform::Error> &error) {
                                if (error)
                                    controller.presentError(*error);
                                if (opened)
                                    opened(document, !error);
                            });
}

void Program::openExistingDocument()
{
    if (const std::optional<QString> chosen = DocumentFileDialog::askOpenPath())
        openDocument(*chosen);
}

} // namespace tarnwick
