#pragma once

#include "updatedataviewcontroller.h"

#include <masterdata/externaldataupdates.h>

#include <QObject>
#include <QPointer>

#include <functional>

namespace tarnwick {

/// Runs the master-data update window of the start: shows it over every other window for the
/// server's list and hands back once it is done.
class UpdatesCoordinator final : public QObject, public UpdateDataViewControllerDelegate {
    Q_OBJECT

public:
    using Finished = std::function<void()>;

    explicit UpdatesCoordinator(QObject *parent = nullptr);
    ~UpdatesCoordinator() override;

    /// Shows the window (scene "data_updates" of "Welcome") for `updates` and returns at once;
    /// `done` runs on the main thread once the window has closed. A second call while the window
    /// is up does nothing.
    void start(const ExternalDataUpdates &updates, Finished done);
    /// Closes the window and tells the one who started it.
    void finish() override;

    /// The window while it is up.
    UpdateDataViewController *updateDataController() const { return m_updateDataController; }

private:
    QPointer<UpdateDataViewController> m_updateDataController;
    Finished m_done;
};

/// Registers the windows of the master-data and version updates in the scene table, built over
/// the program's master-data helper and user defaults.
void registerUpdateScenes();

} // namespace tarnwick
