#pragma once

#include "yorvel_export.h"

#include <QString>

#include <functional>

namespace yorvel {

/// Looks up the application's text for a key; yorvel ships no texts of its own.
using LocalizedStringLookup = std::function<QString(const QString &key)>;

/// Installed once by the application at start, before any identifier is checked.
YORVEL_EXPORT void setLocalizedStringLookup(LocalizedStringLookup lookup);
/// The application's text for the key; "" when no lookup is installed or the key is unknown.
YORVEL_EXPORT QString localizedString(const QString &key);
/// The application's text for the key, or the key itself when there is none, as the platform
/// answers for a missing key.
YORVEL_EXPORT QString localizedStringOrKey(const QString &key);

} // namespace yorvel
