#pragma once

#include "appdelegate.h"
#include "document.h"
#include "documentcontroller.h"

#include <ui/menufactory.h>

#include <QStringList>

#include <functional>
#include <memory>

class QApplication;

namespace phonlink {
class ConnectionManager;
}

namespace tarnwick {

namespace platform {
class UserDefaults;
}

class CodeLineReceiver;
class Document;
class HiddenShortcuts;
class InstanceServer;
class PhonlinkPrompts;
class ScannerKeyboards;
class StartServices;
class WelcomeCloseWatcher;
class WelcomeWindow;

/// What each window of a document gets from the program: the menus of \a dispatcher, the
/// observer that keeps the document's notifications and reminders while its windows are open,
/// and for each scanner field \a scanners, what the program's run keeps of the keyboards that
/// type into them (none: each field keeps its own).
Document::WindowServices
documentWindowServices(MenuDispatcher &dispatcher,
                       std::shared_ptr<ScannerKeyboards> scanners = nullptr);

/// The services of the running program, made and wired to each other in the order the start
/// needs: the menus, the documents, the welcome window, the update checks, the scanner and
/// phone companions and the delegate that runs the start. They live as long as the event loop.
class Program final {
public:
    Program(QApplication &application, platform::UserDefaults &defaults);
    ~Program();

    /// Begins the start sequence and opens \a files, then listens for a second start.
    void launch(const QStringList &files);
    /// Lets go of what refers to the program's objects once the event loop has ended.
    void finish();

private:
    void makeMenus();
    void makeDocumentController();
    DocumentController::Services documentServices();
    /// Shows \a document's windows, making them the first time.
    void showDocument(Document &document);
    void connectScripting();
    void makeWelcomeWindow();
    void setApplicationActions();
    void setRecentDocuments();
    void installHiddenShortcuts(QApplication &application);
    void shareImportOpener();
    /// The update checks and the scanner companion the start runs.
    void makeStartServices();
    void startPhoneLink();
    void setPhoneActions();
    AppDelegate::Services delegateServices();
    void makeAppDelegate();
    void quitAtTheEnd(QApplication &application);
    /// Once started, a program left with no window and no document ends only when the user
    /// closed the welcome window itself; any other last window leads back to it.
    void lastWindowClosed();

    /// Opens the document at \a path and shows it; a failure is shown to the user, then
    /// \a opened learns the outcome.
    void openDocument(const QString &path,
                      std::function<void(Document *document, bool opened)> opened = {});
    /// Asks for a document and opens it.
    void openExistingDocument();

    platform::UserDefaults &m_defaults;
    // Declared in the order they are made and ended in reverse, as the start and the quit need.
    std::unique_ptr<WelcomeWindow> m_welcome;
    MenuDispatcher m_dispatcher;
    std::shared_ptr<ScannerKeyboards> m_scannerKeyboards;
    std::unique_ptr<DocumentController> m_documentController;
    std::unique_ptr<WelcomeCloseWatcher> m_welcomeClosed;
    std::unique_ptr<HiddenShortcuts> m_shortcuts;
    std::unique_ptr<StartServices> m_startServices;
    std::unique_ptr<PhonlinkPrompts> m_phonePrompts;
    std::unique_ptr<phonlink::ConnectionManager> m_phonlink;
    std::unique_ptr<CodeLineReceiver> m_codeLines;
    std::unique_ptr<AppDelegate> m_delegate;
    std::unique_ptr<InstanceServer> m_instanceServer;
};

} // namespace tarnwick
