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
    /// Starts a program with these arguments without waiting for it; false when it did not start.
    std::function<bool(const QString &program, const QStringList &arguments)> launch;
    /// The user's Documents folder, or none.
    std::function<std::optional<QString>()> documentsFolder;
    /// The repair script for damaged stores, installed beside the program.
    QString repairScriptPath;

    /// Message boxes, the desktop's file manager, a detached process, the system's folders.
    static DocumentServices system();
};

} // namespace tarnwick
