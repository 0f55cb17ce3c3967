#include "notificationsettings.h"

#include <platform/userdefaults.h>

#include <algorithm>
#include <cmath>

namespace tarnwick {

namespace {

bool switchValue(const QString &key)
{
    return platform::UserDefaults::standard().value<bool>(key).value_or(false);
}

} // namespace

qint64 notificationDaysInAdvance()
{
    const platform::UserDefaults &defaults = platform::UserDefaults::standard();
    std::optional<qint64> days = defaults.value<qint64>(notificationKeys::daysInAdvance);
    if (!days) {
        const std::optional<double> number =
            defaults.value<double>(notificationKeys::daysInAdvance);
        if (number && std::isfinite(*number))
            days = qint64(std::clamp(std::trunc(*number), -double(maximumDayOffset),
                                     double(maximumDayOffset)));
    }
    return std::clamp(days.value_or(1), -maximumDayOffset, maximumDayOffset);
}

double notificationTime()
{
    const platform::UserDefaults &defaults = platform::UserDefaults::standard();
    if (const std::optional<double> seconds = defaults.value<double>(notificationKeys::time))
        return std::isfinite(*seconds) ? *seconds : 43200.0;
    if (const std::optional<qint64> seconds = defaults.value<qint64>(notificationKeys::time))
        return double(*seconds);
    return 43200.0;
}

bool shouldCreateReminder()
{
    return switchValue(notificationKeys::shouldCreateReminder);
}

bool shouldCreateNotification()
{
    return switchValue(notificationKeys::shouldCreateNotification);
}

bool usePrevDayIfBankingDay()
{
    return switchValue(notificationKeys::usePrevDayIfBankingDay);
}

} // namespace tarnwick
