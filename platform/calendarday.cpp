#include "calendarday.h"

#include <QHash>

#include <cstdlib>
#include <string>

namespace tarnwick::platform {

namespace {

constexpr qint64 minute = 60 * 1000;
constexpr qint64 quarterHour = 15 * minute;
constexpr qint64 hour = 60 * minute;
constexpr qint64 wholeDay = 24 * hour;
/// QDate's number for 1 January 1970.
constexpr qint64 julianDayOfEpoch = 2440588;

qint64 floorDivision(qint64 value, qint64 divisor)
{
    return value / divisor - (value % divisor < 0 ? 1 : 0);
}

QDate utcDay(qint64 milliseconds)
{
    return QDate::fromJulianDay(julianDayOfEpoch + floorDivision(milliseconds, wholeDay));
}

QDate localDay(qint64 milliseconds)
{
    return QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::LocalTime).date();
}

} // namespace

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

qint64 storedDay(QDate day)
{
    return (day.toJulianDay() - julianDayOfEpoch) * wholeDay;
}

// Earlier versions kept a day as the moment the program had for it where it ran: mostly the start
// of the day there (the picker, the imports), else a moment of that day from the clock ("tomorrow"
// offered to a new payment, at the time it was made). Neither says its zone, so:
// - A moment on no quarter hour comes from the clock: it is read where the user is, as earlier
//   versions read it. It keeps its day where it was made, and only there.
// - The start of a day where the user is, is that day: the documents made here open as before,
//   in any zone.
// - Any other quarter hour is the start of a day somewhere (every zone's offset is a whole
//   quarter hour). Read 13 hours on in UTC, the starts of a day from UTC-10:45 to UTC+13 fall on
//   their own day wherever they are read (Zurich at 23:00 or 22:00 UTC the day before, Auckland at
//   11:00 UTC the day before, Los Angeles at 08:00 UTC), and so does the form written now, the
//   start of the day in UTC. The start of a day at UTC-11 and the start of the next day at
//   UTC+13 are one and the same moment, so no reading serves both: days entered at UTC-11 and
//   UTC-12, or at UTC+13:45 and UTC+14, open a day off elsewhere (on their own day at home), and
//   so does a time of day on a whole quarter hour from the clock of an earlier version, from noon
//   on (in Zurich). Both are far rarer than the cases above.
QDate dayOfStored(qint64 milliseconds)
{
    if (milliseconds % wholeDay == 0)
        return utcDay(milliseconds);
    const QDate here = localDay(milliseconds);
    if (milliseconds % quarterHour != 0 ||
        startOfCalendarDay(here).toMSecsSinceEpoch() == milliseconds)
        return here;
    constexpr qint64 readingShift = 13 * hour;
    return utcDay(milliseconds + readingShift);
}

// Every day a document holds is turned into its start where the user is as it is read, and the
// zone's rules are slow to consult (a microsecond or more); a document holds few distinct days,
// so each thread remembers the answers for as long as TZ names the same zone. The program sets TZ
// as it starts (`Clock::readTimeZoneOnce`); without it nothing is remembered.
qint64 momentOfStoredDay(qint64 milliseconds)
{
    const auto work = [milliseconds] {
        return startOfCalendarDay(dayOfStored(milliseconds)).toMSecsSinceEpoch();
    };
    const char *zone = std::getenv("TZ");
    if (!zone)
        return work();
    thread_local std::string s_zone;
    thread_local QHash<qint64, qint64> s_moments;
    if (s_zone != zone) {
        s_zone = zone;
        s_moments.clear();
    }
    if (const auto found = s_moments.constFind(milliseconds); found != s_moments.cend())
        return *found;
    constexpr qsizetype remembered = 4096;
    if (s_moments.size() >= remembered)
        s_moments.clear();
    const qint64 moment = work();
    s_moments.insert(milliseconds, moment);
    return moment;
}

qint64 storedDayOfMoment(const QDateTime &moment)
{
    return storedDay(calendarDay(moment));
}

std::optional<QDateTime> startOfKeptDay(const std::optional<QDateTime> &kept)
{
    if (!kept || !kept->isValid())
        return std::nullopt;
    return startOfCalendarDay(dayOfStored(kept->toMSecsSinceEpoch()));
}

} // namespace tarnwick::platform
