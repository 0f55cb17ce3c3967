#include "calendarday.h"

namespace tarnwick::platform {

QDate calendarDay(const QDateTime &moment)
{
    return moment.isValid() ? moment.toLocalTime().date() : QDate();
}

std::optional<QDate> calendarDay(const std::optional<QDateTime> &moment)
{
    if (!moment || !moment->isValid())
        return std::nullopt;
    return calendarDay(*moment);
}

QDateTime startOfCalendarDay(QDate day)
{
    return day.isValid() ? day.startOfDay(Qt::LocalTime) : QDateTime();
}

} // namespace tarnwick::platform
