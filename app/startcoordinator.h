#pragma once

#include <masterdata/externaldata.h>
#include <masterdata/externaldataupdates.h>

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace tarnwick {

namespace platform {
class UserDefaults;
}

/// A newer version of the program that the update check offers.
struct AppcastItem {
    QString version;
};

/// What the checks of the first window found, handed on through the start.
struct InitializationData {
    /// The server's list of master-data files, only when some set is pending.
    std::optional<ExternalDataUpdates> updates;
    std::optional<AppcastItem> appUpdateItem;
};

/// Whether the master-data update window must run for the server's list: a set whose download
/// switch is stored as off, that the list does not name, or whose server date is newer than the
/// stored one counts as pending.
bool hasPendingUpdates(
    const ExternalDataUpdates &updates, const platform::UserDefaults &defaults,
    const std::function<bool(ExternalData, const ExternalDataUpdates::Update &)> &needsUpdate);

/// Told by the start sequence when it is over.
class StartCoordinatorDelegate {
public:
    virtual ~StartCoordinatorDelegate() = default;
    /// Documents or the welcome window; runs once, before the phone server starts.
    virtual void startDidFinish() = 0;
    /// Starts the phone server when there is one.
    virtual void startPhoneServer() = 0;
};

/// Drives the start: the checks window, then the version-update window when a newer version is
/// offered, then the master-data update window when a set is pending, then the end of the start,
/// the phone server and the scanner companion. Each window hands back by calling its `done`, so
/// no step waits in a loop of its own, and each step runs once.
class StartCoordinator final : public QObject {
public:
    using Finished = std::function<void()>;
    struct Steps {
        /// Runs the checks; `done` receives what they found.
        std::function<void(std::function<void(InitializationData)> done)> initialize;
        /// Shows the newer version and answers true, or answers false at once when none is
        /// offered; `done` follows the window's end.
        std::function<bool(const InitializationData &data, Finished done)> versionUpdate;
        /// Runs the master-data updates for the list; `done` follows the window's end.
        std::function<void(const ExternalDataUpdates &updates, Finished done)> masterDataUpdate;
        /// Starts the scanner companion at the path; its process id, or none when it did not
        /// start.
        std::function<std::optional<qint64>(const QString &path)> launchScanner;
    };

    StartCoordinator(Steps steps, platform::UserDefaults &defaults, QObject *parent = nullptr);

    void setDelegate(StartCoordinatorDelegate *delegate) { m_delegate = delegate; }
    /// Begins the sequence; a second call does nothing.
    void start();
    bool isFinished() const { return m_finished; }
    /// The process id of the scanner companion this start launched.
    std::optional<qint64> scannerProcessId() const { return m_scannerProcessId; }

private:
    void initializationDidFinish(const InitializationData &data);
    void continueStart(const InitializationData &data);
    void finishStart();

    Steps m_steps;
    platform::UserDefaults &m_defaults;
    StartCoordinatorDelegate *m_delegate = nullptr;
    bool m_started = false;
    bool m_initialized = false;
    bool m_continued = false;
    bool m_finished = false;
    std::optional<qint64> m_scannerProcessId;
};

} // namespace tarnwick
