#pragma once

#include "loadoldfilesviewcontrollerdelegate.h"

#include <importwizard/windows/windowsimporter.h>

namespace tarnwick {

/// The wizard's way through the Windows edition's import: instructions, the database file with
/// its password, then the importer with the wizard's client, address and account screens.
class LoadOldWindowsRouter final : public WindowsRouter, public LoadOldFilesViewControllerDelegate {
public:
    explicit LoadOldWindowsRouter(NavigationViewController *navigation);

    /// Pushes the instructions, whose continue shows the file step.
    void showInstructions();
    void showFiles();

    std::optional<QString> validateOldFile(const QUrl &url) override;
    /// Makes the importer with the password typed on the file step and starts it.
    void loadOldFilesViewController(LoadOldFilesViewController *screen, const QUrl &oldFile,
                                    const QUrl &newFile) override;
};

} // namespace tarnwick
