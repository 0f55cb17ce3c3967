#pragma once

#include "tarnwick_platform_export.h"

#include <QDate>
#include <QDateTime>

#include <optional>

namespace tarnwick::platform {

/// A date that stands for a day (an execution, invoice or import date) is kept as a moment: the
/// start of that day where the user is, as the lists, the files and the former edition's
/// documents have always read it. The store gives every moment back in UTC, whose own day is the
/// day before for a start of day east of Greenwich: so a day is always read through here.
/// The day \a moment falls on in the current time zone; an invalid date for an invalid moment.
TARNWICK_PLATFORM_EXPORT QDate calendarDay(const QDateTime &moment);
TARNWICK_PLATFORM_EXPORT std::optional<QDate> calendarDay(const std::optional<QDateTime> &moment);

/// The moment kept for \a day: its start in the current time zone (not midnight, which a zone
/// may skip when its summer time begins). Invalid for an invalid day.
TARNWICK_PLATFORM_EXPORT QDateTime startOfCalendarDay(QDate day);

} // namespace tarnwick::platform
