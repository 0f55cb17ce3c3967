#include "defaultexecutiondate.h"

#include <rules/bankholidaytest.h>
#include <model/newpaymentdefaults.h>
#include <model/notificationsettings.h>

#include <model/dateformatters.h>
#include <model/debitaccount.h>
#include <platform/clock.h>
#include <platform/userdefaults.h>

#include <algorithm>

namespace tarnwick {

namespace keys = executionDateKeys;

namespace {

qint64 storedInteger(const QString &key, qint64 absent)
{
    const qint64 value = platform::UserDefaults::standard().value<qint64>(key).value_or(absent);
    return std::clamp(value, -maximumDayOffset, maximumDayOffset);
}

bool isWeekend(const QDateTime &date)
{
    return date.date().dayOfWeek() >= Qt::Saturday;
}

QDateTime dayOfMonthCandidate(const QDateTime &now)
{
    const QDate today = now.date();
    const qint64 wanted = preferencesNewPaymentDayOfMonth();
    QDate month(today.year(), today.month(), 1);
    if (wanted < today.day())
        month = month.addMonths(1);
    const qint64 day = std::min<qint64>(wanted, month.daysInMonth());
    // A day below 1 rolls back into the month before, as date components do.
    return month.addDays(day - 1).startOfDay();
}

QDateTime candidateDate(const QDateTime &now)
{
    const platform::UserDefaults &defaults = platform::UserDefaults::standard();
    switch (defaults.value<qint64>(keys::useExecutionDateIndex).value_or(0)) {
    case 0:
        if (const std::optional<QDateTime> last = lastExecutionDate())
            return *last;
        return now.addDays(1);
    case 1:
        return now.addDays(preferencesNewPaymentToday());
    case 2:
        return dayOfMonthCandidate(now);
    case 3: {
        const QDate today = now.date();
        return QDate(today.year(), today.month(), today.daysInMonth()).startOfDay();
    }
    default:
        return now.addDays(1);
    }
}

} // namespace

std::optional<BankingDayPreferences> bankingDayPreferences()
{
    switch (
        platform::UserDefaults::standard().value<qint64>(keys::bankingDayPreferences).value_or(0)) {
    case 1:
        return BankingDayPreferences::previous;
    case 2:
        return BankingDayPreferences::next;
    default:
        return std::nullopt;
    }
}

qint64 preferencesNewPaymentDayOfMonth()
{
    return storedInteger(keys::dayOfMonth, 1);
}

qint64 preferencesNewPaymentToday()
{
    return storedInteger(keys::today, 0);
}

QDateTime defaultExecutionDate(platform::ObjectContext *context)
{
    const QDateTime now = platform::Clock::now().toLocalTime();
    QDateTime candidate = candidateDate(now);

    QString clearing;
    if (context) {
        if (const DebitAccount *account = defaultDebitAccount(*context))
            clearing = account->iid().value_or(QString());
    }
    const PaymentViewType type = defaultPaymentType();
    const QDateTime tomorrow = now.addDays(1);
    const auto isNonBankingDay = [&](const QDateTime &date) {
        return isWeekend(date) || (context && isBankHolidayFor(date.date(), clearing, type));
    };

    // Bounded, so that a holiday set that names every day cannot hold the program.
    if (const std::optional<BankingDayPreferences> adjustment = bankingDayPreferences()) {
        for (qint64 step = 0; step < maximumDayOffset && isNonBankingDay(candidate); ++step) {
            if (*adjustment == BankingDayPreferences::next) {
                candidate = candidate.addDays(1);
            } else {
                if (isoDateFormatter().string(candidate) == isoDateFormatter().string(tomorrow))
                    break;
                candidate = candidate.addDays(-1);
            }
        }
    }

    if (candidate > now || candidate.date() == now.date())
        return candidate;
    return platform::Clock::now().toLocalTime().addDays(1);
}

} // namespace tarnwick
