#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <array>
#include <ctime>

namespace tarnwick::test {

/// The zones a day must read alike in: the tests' own (Zurich), the first to start a day
/// (UTC+14), one west of Greenwich, and UTC itself.
inline constexpr std::array<const char *, 4> dayTestZones = {"Europe/Zurich", "Pacific/Kiritimati",
                                                             "America/Los_Angeles", "UTC"};

/// Switches the process's time zone while it lives, as a user changing the system's zone would.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char *zone)
        : m_previous(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~ScopedTimeZone()
    {
        qputenv("TZ", m_previous);
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone &) = delete;
    ScopedTimeZone &operator=(const ScopedTimeZone &) = delete;

private:
    QByteArray m_previous;
};

} // namespace tarnwick::test
