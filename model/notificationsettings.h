#pragma once

#include <QString>

namespace tarnwick {

/// Where the defaults keep how open payments announce themselves.
namespace notificationKeys {
inline const QString shouldCreateReminder = QStringLiteral("QZ_shouldCreateReminder");
inline const QString shouldCreateNotification = QStringLiteral("QZ_shouldCreateNotification");
inline const QString daysInAdvance = QStringLiteral("QZ_notificationDaysInAdvance");
inline const QString time = QStringLiteral("QZ_notificationTime");
inline const QString usePrevDayIfBankingDay = QStringLiteral("QZ_usePrevDayIfBankingDay");
} // namespace notificationKeys

/// The most days any offset of a date may span: a hundred years, far beyond any sensible
/// setting, and small enough that no date arithmetic overflows.
inline constexpr qint64 maximumDayOffset = 36500;

/// How many days before its execution date a payment is announced: the stored integer (a whole
/// number stored as a floating-point value counts too), 1 when absent; kept within
/// ±`maximumDayOffset`.
qint64 notificationDaysInAdvance();

/// The time of day of the announcement in seconds after midnight: the stored number, 43200
/// (12:00) when absent, not a number or not finite.
double notificationTime();

bool shouldCreateReminder();
bool shouldCreateNotification();
bool usePrevDayIfBankingDay();

} // namespace tarnwick
