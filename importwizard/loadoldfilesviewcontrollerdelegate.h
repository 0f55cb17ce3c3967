#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace tarnwick {

class LoadOldFilesViewController;

/// What the wizard's file step asks of its router.
class LoadOldFilesViewControllerDelegate {
public:
    virtual ~LoadOldFilesViewControllerDelegate() = default;

    /// A message to show at the source field when the data at `url` cannot be used.
    virtual std::optional<QString> validateOldFile(const QUrl &url) = 0;
    /// Both paths passed every check: the router makes its importer from them and starts it.
    virtual void loadOldFilesViewController(LoadOldFilesViewController *screen, const QUrl &oldFile,
                                            const QUrl &newFile) = 0;
};

} // namespace tarnwick
