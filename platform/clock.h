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

    /// Local time then keeps to the zone the system has now: the zone file is read once, not
    /// checked at every conversion. A TZ the user set is left as it is. Call first thing in
    /// `main`, before any other thread runs: it sets the environment.
    static void readTimeZoneOnce();
};

} // namespace tarnwick::platform
