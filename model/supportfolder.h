#pragma once

#include <QString>

#include <optional>

namespace tarnwick {

/// The name the program goes by ("Tarnwick"), which names its own folder; its notification
/// helper goes by it too, so that both find the same folder.
QString programName();

/// The name of the program's own folder: the application name, else its identifier, else
/// "Tarnwick 2".
QString supportFolderName(const QString &applicationName, const QString &identifier);

/// The program's own folder inside the user's data folder, named by `supportFolderName` of this
/// application's name and organisation domain; none when the system names no data folder. The
/// folder is not created.
std::optional<QString> applicationSupportFolderURL();

/// The file of the notifications waiting to be shown, in the program's own folder, which the
/// program writes and its notification helper reads; none when there is no such folder.
std::optional<QString> notificationRecordFile();

} // namespace tarnwick
