#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace tarnwick::platform {
class ObjectContext;
}

namespace tarnwick {

/// Where the defaults keep how the execution date of a new payment is chosen.
namespace executionDateKeys {
inline const QString useExecutionDateIndex = QStringLiteral("useExecutionDateIndex");
inline const QString today = QStringLiteral("preferencesNewPaymentToday");
inline const QString dayOfMonth = QStringLiteral("preferencesNewPaymentDayOfMonth");
inline const QString bankingDayPreferences = QStringLiteral("bankingDayPreferences");
} // namespace executionDateKeys

/// Which way a proposed execution date leaves a weekend or bank holiday.
enum class BankingDayPreferences : qint32 { previous = 1, next = 2 };

/// The stored adjustment: `previous` for 1, `next` for 2, none for anything else.
std::optional<BankingDayPreferences> bankingDayPreferences();

/// The day of the month a new payment starts on with that rule: the stored integer, else 1;
/// kept within ±36,500.
qint64 preferencesNewPaymentDayOfMonth();

/// How many days from today a new payment starts with that rule: the stored integer, else 0;
/// kept within ±36,500.
qint64 preferencesNewPaymentToday();

/// The execution date proposed for a new payment in a document: made by the rule the
/// preferences choose, moved off weekends and (with a document) the bank holidays of its default
/// account's bank when asked to, never in the past. Days are calendar days: the time of day
/// stays on the wall clock across a change of daylight-saving time.
QDateTime defaultExecutionDate(platform::ObjectContext *context = nullptr);

} // namespace tarnwick
