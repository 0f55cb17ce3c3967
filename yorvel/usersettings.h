#pragma once

#include "yorvel_export.h"

#include <QString>

#include <functional>
#include <optional>

namespace yorvel {

/// Reads one of the user's settings ("QZUDExportPath", "QZUDWebBrowser"); nothing when unset.
/// yorvel never opens the application's settings itself.
using UserSettingLookup = std::function<std::optional<QString>(const QString &key)>;

/// Installed once by the application at start.
YORVEL_EXPORT void setUserSettingLookup(UserSettingLookup lookup);
/// The setting's text, or nothing when it is unset or no lookup is installed.
YORVEL_EXPORT std::optional<QString> userSetting(const QString &key);

} // namespace yorvel
