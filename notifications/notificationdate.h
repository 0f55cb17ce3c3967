#pragma once

#include <model/storedcodes.h>

#include <QDateTime>
#include <QString>

#include <optional>

namespace tarnwick {

/// \a date at \a time on the local wall clock; a time that the spring change of daylight-saving
/// time skips moves forward by the skipped hour.
QDateTime wallClockDateTime(QDate date, QTime time);

/// When payments executing on \a executionDate are announced: that day at the notification
/// time, the days in advance earlier; with a clearing number and a kind of payment also moved
/// back off weekends and that bank's holidays. Days are calendar days on the wall clock.
QDateTime notificationDate(const QDateTime &executionDate, const std::optional<QString> &iid,
                           std::optional<PaymentViewType> type);

} // namespace tarnwick
