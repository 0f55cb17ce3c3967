#pragma once

#include "startcoordinator.h"

#include <scripting/plugin.h>

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace tarnwick {

namespace platform {
class UserDefaults;
}

class Document;

/// The spine of the running program: what happens before the start sequence, when it ends, when
/// files are handed over and when the program quits.
class AppDelegate final : public QObject, public StartCoordinatorDelegate {
public:
    /// What the delegate asks of the rest of the program.
    struct Services {
        /// Opens the document at the path and shows it; failures are the opener's to show.
        /// Then `done`, when given, learns whether it opened.
        std::function<void(const QString &path, std::function<void(bool opened)> done)>
            openDocument;
        std::function<bool()> hasOpenDocument;
        std::function<void()> showWelcomeWindow;
        /// Shows the version information of this build.
        std::function<void()> showVersionInfo;
        /// The phone server, started after the documents and stopped at quit.
        std::function<void()> startPhoneServer;
        std::function<void()> stopPhoneServer;
        /// Ends the scanner companion process; answers whether it is gone.
        std::function<bool(qint64 processId)> endScanner;
        /// Opens an address in the user's default browser; false when that failed.
        std::function<bool(const QUrl &address)> openUrl;
    };

    AppDelegate(platform::UserDefaults &defaults, Services services, StartCoordinator::Steps steps,
                QObject *parent = nullptr);
    ~AppDelegate() override;

    /// The identifier of this installation for the phone companion, made once and kept.
    static QString phonlinkIdentifier(platform::UserDefaults &defaults);

    /// What opening a plug-in bundle does: installs it, asking through the alerts \a alerts
    /// gives at that moment (over the window then in front).
    static std::function<void(const QString &path)>
    pluginInstaller(std::function<Plugin::AlertPresenter()> alerts);
    /// Lets export scripts see the documents \a documents lists as `app.documents` and the one
    /// \a exporting names as `document`; without an exporting open document `document` stays null.
    static void connectScripting(std::function<QList<Document *>()> documents,
                                 std::function<Document *()> exporting);

    /// Before the start sequence: forgets what must not outlive a launch.
    void willFinishLaunching();
    /// Runs the start sequence.
    void didFinishLaunching();
    /// Files handed to the program: opened now when the start is over, else when it ends (only
    /// the last list handed over).
    void openFiles(const QStringList &paths);
    /// Stops the phone server and ends the scanner companion this start launched.
    void willTerminate();

    /// Opens the web page of the licence agreement in the user's language.
    void openLicenseAgreement();

    void startDidFinish() override;
    void startPhoneServer() override;

    bool isOpened() const { return m_isOpened; }
    StartCoordinator &startCoordinator() { return *m_startCoordinator; }

private:
    platform::UserDefaults &m_defaults;
    Services m_services;
    std::unique_ptr<StartCoordinator> m_startCoordinator;
    bool m_isOpened = false;
    bool m_terminated = false;
    QStringList m_filenames;
};

} // namespace tarnwick
