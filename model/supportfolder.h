#pragma once

#include <QString>

#include <optional>

namespace tarnwick {

/// The name of the program's own folder: the application name, else its identifier, else
/// "Tarnwick 2".
QString supportFolderName(const QString &applicationName, const QString &identifier);

/// The program's own folder inside the user's data folder, named by `supportFolderName` of this
/// application's name and organisation domain; none when the system names no data folder. The
/// folder is not created.
std::optional<QString> applicationSupportFolderURL();

} // namespace tarnwick
