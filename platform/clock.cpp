#include "clock.h"

#include <QMutex>
#include <QMutexLocker>

#include <pwd.h>
#include <time.h>
#include <unistd.h>

#include <vector>

namespace tarnwick::platform {

namespace {

struct Pins {
    QMutex mutex;
    std::optional<QDateTime> now;
    std::optional<QString> loginName;
    /// The system's answer, asked once: the effective user does not change while the program
    /// runs, and each question reads the user database afresh.
    std::optional<QString> systemLoginName;
};

Pins &pins()
{
    static Pins s_pins;
    return s_pins;
}

QString systemLoginName()
{
    // getpwuid_r rather than getpwuid: the latter hands out a static buffer that another thread
    // may be overwriting.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd *found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return qEnvironmentVariable("USER");
}

} // namespace

QDateTime Clock::now()
{
    {
        QMutexLocker locker(&pins().mutex);
        if (pins().now)
            return *pins().now;
    }
    return QDateTime::currentDateTime();
}

void Clock::pinNow(const std::optional<QDateTime> &moment)
{
    QMutexLocker locker(&pins().mutex);
    pins().now = moment;
}

QString Clock::loginName()
{
    QMutexLocker locker(&pins().mutex);
    if (pins().loginName)
        return *pins().loginName;
    if (!pins().systemLoginName)
        pins().systemLoginName = systemLoginName();
    return *pins().systemLoginName;
}

void Clock::pinLoginName(const std::optional<QString> &name)
{
    QMutexLocker locker(&pins().mutex);
    pins().loginName = name;
}

void Clock::readTimeZoneOnce()
{
    // Without TZ the C library looks at /etc/localtime again at every local-time conversion, in
    // case it changed; with TZ naming that same file it reads it once.
    if (qEnvironmentVariableIsSet("TZ"))
        return;
    qputenv("TZ", QByteArrayLiteral(":/etc/localtime"));
    tzset();
}

} // namespace tarnwick::platform
