#pragma once

#include <ui/alertdescription.h>

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tarnwick {

/// What a document asks of the application shell and of the system when a write fails: alerts,
/// showing a file, starting the repair script and the user's Documents folder. Tests answer
/// each of them themselves.
struct DocumentServices {
    /// Shows the alert modally and gives the position of the chosen button (0 for the first).
    std::function<int(const AlertDescription &alert)> runAlert;
    /// Shows the file in the file manager.
    std::function<void(const QString &path)> revealFile;
    /// How a launched program ended: its exit code (-1 when it crashed) and what it wrote to its
    /// standard error.
    using Finished = std::function<void(int exitCode, const QString &errorOutput)>;
    /// Starts a program with these arguments without waiting for it; false when it did not
    /// start. `finished` runs later, on this thread, once it has ended.
    std::function<bool(const QString &program, const QStringList &arguments, Finished finished)>
        launch;
    /// The user's Documents folder, or none.
    std::function<std::optional<QString>()> documentsFolder;
    /// The repair script for damaged stores, installed beside the program.
    QString repairScriptPath;

    /// Message boxes, the desktop's file manager, a detached process, the system's folders.
    static DocumentServices system();
};

} // namespace tarnwick
