#pragma once

#include "scannercompanion.h"
#include "startcoordinator.h"

#include <masterdata/appversionchecker.h>
#include <updates/updatescoordinator.h>
#include <updates/versionupdatecoordinator.h>

#include <QPointer>

#include <functional>

namespace tarnwick {

namespace platform {
class UserDefaults;
}

class InitializationViewController;

/// What the start runs before the documents open: the checks window with the version check,
/// the windows of a newer version and of master-data updates, and the scanner companion.
class StartServices final {
public:
    explicit StartServices(platform::UserDefaults &defaults);
    ~StartServices();

    /// The steps the start coordinator runs on these services.
    StartCoordinator::Steps steps();
    /// Ends the scanner companion this start launched; whether it is gone.
    bool endScanner();

private:
    /// Shows the checks window and runs the checks; \a done receives what they found.
    void initialize(std::function<void(InitializationData)> done);

    QPointer<InitializationViewController> m_initialization;
    // The appcast and the master-data server are asked at start; what they offer is shown in
    // the two update windows before the documents open.
    AppVersionChecker m_versionChecker;
    VersionUpdateCoordinator m_versionUpdateCoordinator;
    UpdatesCoordinator m_updatesCoordinator;
    ScannerCompanion m_scannerCompanion;
};

} // namespace tarnwick
