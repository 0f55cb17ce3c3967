#pragma once

#include "tarnwick_platform_export.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace tarnwick::platform {

/// The process's idea of "now" and of the user running it. Everything that asks for the current
/// moment or the login name goes through here, so that tests can pin both.
class TARNWICK_PLATFORM_EXPORT Clock {
public:
    /// The current moment in local time, or the pinned one.
    static QDateTime now();
    /// Pins `now()` to a fixed moment; none lets the real clock through again.
    static void pinNow(const std::optional<QDateTime> &moment);

    /// The login name of the effective user ("" when the system knows none), or the pinned one.
    static QString loginName();
    static void pinLoginName(const std::optional<QString> &name);
};

} // namespace tarnwick::platform
