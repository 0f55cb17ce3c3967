#pragma once

#include <QDateTime>

namespace tarnwick {

/// Whether the user's calendar (current locale, current time zone) counts the day of \a date
/// as a weekend day; Saturday and Sunday in Switzerland.
bool isWeekend(const QDateTime &date);

/// Whether \a date falls on the current day (the clock's "now") in the current time zone.
bool isWithinToday(const QDateTime &date);

} // namespace tarnwick
