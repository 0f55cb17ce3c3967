#pragma once

#include "versionupdateviewcontroller.h"
#include "versionupdatewindowcontroller.h"

#include <masterdata/appcast.h>

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

namespace tarnwick {

/// Runs the version-update window of the start: shows it over every other window when a newer
/// version is offered and hands back once the user has chosen.
class VersionUpdateCoordinator final : public QObject, public VersionUpdateViewControllerDelegate {
    Q_OBJECT

public:
    using Finished = std::function<void()>;
    /// Prepares a new window's content before it shows (for tests: browser, installed version).
    using Prepare = std::function<void(VersionUpdateViewController &controller)>;

    explicit VersionUpdateCoordinator(QObject *parent = nullptr);
    ~VersionUpdateCoordinator() override;

    /// Without an item answers false at once and shows nothing. Otherwise shows the window
    /// (initial scene of "VersionUpdate") for the item, answers true and returns at once; `done`
    /// runs on the main thread once the user has chosen.
    bool start(const std::optional<AppUpdateItem> &item, Finished done);
    /// Closes the window and tells the one who started it.
    void finish();
    void versionUpdateDidFinish(VersionUpdateViewController &controller) override;

    void setPrepare(Prepare prepare) { m_prepare = std::move(prepare); }
    /// The window while it is up.
    VersionUpdateWindowController *updateDataController() const { return m_updateDataController; }

private:
    QPointer<VersionUpdateWindowController> m_updateDataController;
    Finished m_done;
    Prepare m_prepare;
};

} // namespace tarnwick
