#include "notificationsettings.h"

#include <platform/userdefaults.h>

#include <algorithm>
#include <cmath>

namespace tarnwick {

namespace keys = notificationKeys;

namespace {

bool switchValue(const QString &key)
{
    return platform::UserDefaults::standard().value<bool>(key).value_or(false);
}

} // namespace

qint64 notificationDaysInAdvance()
{
    const platform::UserDefaults &defaults = platform::UserDefaults::standard();
    std::optional<qint64> days = defaults.value<qint64>(keys::daysInAdvance);
    if (!days) {
        const std::optional<double> number = defaults.value<double>(keys::daysInAdvance);
        if (number && std::isfinite(*number))
            days = qint64(std::clamp(std::trunc(*number), -double(maximumDayOffset),
                                     double(maximumDayOffset)));
    }
    return std::clamp(days.value_or(1), -maximumDayOffset, maximumDayOffset);
}

double notificationTime()
{
    const platform::UserDefaults &defaults = platform::UserDefaults::standard();
    if (const std::optional<double> seconds = defaults.value<double>(keys::time))
        return std::isfinite(*seconds) ? *seconds : 43200.0;
    if (const std::optional<qint64> seconds = defaults.value<qint64>(keys::time))
        return double(*seconds);
    return 43200.0;
}

bool shouldCreateReminder()
{
    return switchValue(keys::shouldCreateReminder);
}

bool shouldCreateNotification()
{
    return switchValue(keys::shouldCreateNotification);
}

bool usePrevDayIfBankingDay()
{
    return switchValue(keys::usePrevDayIfBankingDay);
}

} // namespace tarnwick
