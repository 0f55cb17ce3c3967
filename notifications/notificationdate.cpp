#include "notificationdate.h"

#include <model/notificationsettings.h>
#include <rules/bankholidaytest.h>

#include <algorithm>
#include <cmath>

namespace tarnwick {

QDateTime wallClockDateTime(QDate date, QTime time)
{
    const QDateTime made(date, time);
    if (made.isValid())
        return made;
    // Counted from midnight in elapsed time, which runs on past the skipped hour.
    return date.startOfDay().addMSecs(time.msecsSinceStartOfDay());
}

QDateTime notificationDate(const QDateTime &executionDate, const std::optional<QString> &iid,
                           std::optional<PaymentViewType> type)
{
    const QDate day = executionDate.toLocalTime().date();
    // Hours and minutes of the time, seconds dropped; values beyond one day roll over into the
    // next days (or the days before) as date components do.
    const double limit = double(maximumDayOffset) * 86400.0;
    const qint64 seconds = qint64(std::trunc(std::clamp(notificationTime(), -limit, limit)));
    const qint64 minutes = (seconds / 3600) * 60 + (seconds % 3600) / 60;
    const qint64 dayShift = minutes >= 0 ? minutes / 1440 : -((-minutes + 1439) / 1440);
    const qint64 minuteOfDay = minutes - dayShift * 1440;
    QDateTime date = wallClockDateTime(day.addDays(dayShift - notificationDaysInAdvance()),
                                       QTime(int(minuteOfDay / 60), int(minuteOfDay % 60)));
    if (!iid || !type)
        return date;
    for (qint64 step = 0; step < maximumDayOffset; ++step) {
        if (date.date().dayOfWeek() < Qt::Saturday && !isBankHolidayFor(date.date(), *iid, *type))
            break;
        date = date.addDays(-1);
    }
    return date;
}

} // namespace tarnwick
