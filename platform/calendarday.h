#pragma once

#include "tarnwick_platform_export.h"

#include <QDate>
#include <QDateTime>

#include <optional>

namespace tarnwick::platform {

/// A date that stands for a day (an execution, invoice or import date) is handed around in the
/// program as a moment: the start of that day where the user is, as the lists, the files and the
/// formatters read it. A file keeps the day itself instead (`storedDay`), so that it opens on the
/// same day in every zone; the store turns one into the other as it reads and writes.
/// The day \a moment falls on in the current time zone; an invalid date for an invalid moment.
TARNWICK_PLATFORM_EXPORT QDate calendarDay(const QDateTime &moment);
TARNWICK_PLATFORM_EXPORT std::optional<QDate> calendarDay(const std::optional<QDateTime> &moment);

/// The moment handed around for \a day: its start in the current time zone (not midnight, which
/// a zone may skip when its summer time begins). Invalid for an invalid day.
TARNWICK_PLATFORM_EXPORT QDateTime startOfCalendarDay(QDate day);

/// The milliseconds since 1970 a file keeps for \a day: the start of the day in UTC, which names
/// the day without the zone it was entered in.
TARNWICK_PLATFORM_EXPORT qint64 storedDay(QDate day);
/// The day a file's \a milliseconds name. Besides the form `storedDay` writes, files of earlier
/// versions hold the start of the day where they were made, or a moment of that day taken from
/// the clock; see the definition for how each is told apart and where that ends.
TARNWICK_PLATFORM_EXPORT QDate dayOfStored(qint64 milliseconds);

/// The moment handed around for the day a file's \a milliseconds name, as milliseconds.
TARNWICK_PLATFORM_EXPORT qint64 momentOfStoredDay(qint64 milliseconds);
/// What a file keeps for the day \a moment falls on where the user is.
TARNWICK_PLATFORM_EXPORT qint64 storedDayOfMoment(const QDateTime &moment);
/// The moment handed around for the day that another product kept as the moment \a kept, read
/// as `dayOfStored` reads a file of an earlier version. Nothing for nothing.
TARNWICK_PLATFORM_EXPORT std::optional<QDateTime>
startOfKeptDay(const std::optional<QDateTime> &kept);

} // namespace tarnwick::platform
