#pragma once

#include "tarnwick_platform_export.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace tarnwick::platform {

/// Writes \a content to \a path in one step that a kill cannot cut: a new file of the user's
/// alone beside it, synced, then renamed over what was there. A link at \a path is replaced,
/// never written through. Gives the system's word for a failure, none on success.
TARNWICK_PLATFORM_EXPORT std::optional<QString> replaceFileWith(const QString &path,
                                                                const QByteArray &content);

} // namespace tarnwick::platform
