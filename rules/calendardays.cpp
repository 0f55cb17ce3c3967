#include "calendardays.h"

#include <model/dateformatters.h>
#include <platform/clock.h>

#include <QByteArray>
#include <QString>

#include <unicode/ucal.h>

#include <memory>

namespace tarnwick {

namespace {

struct CalendarClose {
    void operator()(UCalendar *calendar) const { ucal_close(calendar); }
};

// Opening an ICU calendar costs more than asking it, and validation asks for every payment:
// each thread keeps the calendar of the locale and zone it last saw.
struct CachedCalendar {
    QByteArray locale;
    QByteArray zone;
    std::unique_ptr<UCalendar, CalendarClose> calendar;
};

UCalendar *currentCalendar()
{
    thread_local CachedCalendar cached;
    const QByteArray locale = currentLocaleId();
    const QByteArray zone = currentTimeZoneId();
    if (cached.calendar && cached.locale == locale && cached.zone == zone)
        return cached.calendar.get();
    const QString zoneId = QString::fromUtf8(zone);
    UErrorCode status = U_ZERO_ERROR;
    UCalendar *calendar =
        ucal_open(zone.isEmpty() ? nullptr : reinterpret_cast<const UChar *>(zoneId.utf16()),
                  zone.isEmpty() ? 0 : static_cast<int32_t>(zoneId.size()), locale.constData(),
                  UCAL_DEFAULT, &status);
    if (U_FAILURE(status)) {
        if (calendar)
            ucal_close(calendar);
        return nullptr;
    }
    cached.locale = locale;
    cached.zone = zone;
    cached.calendar.reset(calendar);
    return calendar;
}

} // namespace

bool isWeekend(const QDateTime &date)
{
    if (!date.isValid())
        return false;
    if (UCalendar *calendar = currentCalendar()) {
        UErrorCode status = U_ZERO_ERROR;
        const UBool weekend =
            ucal_isWeekend(calendar, static_cast<UDate>(date.toMSecsSinceEpoch()), &status);
        if (U_SUCCESS(status))
            return weekend;
    }
    // Without ICU's answer the Swiss week is the best guess.
    return date.toLocalTime().date().dayOfWeek() >= Qt::Saturday;
}

bool isWithinToday(const QDateTime &date)
{
    return date.isValid() &&
           date.toLocalTime().date() == platform::Clock::now().toLocalTime().date();
}

} // namespace tarnwick
