#include "executiondatewarning.h"

#include <masterdata/configurationentity.h>
#include <model/debitaccount.h>
#include <platform/clock.h>
#include <resources/localizedstrings.h>
#include <rules/bankholidays.h>
#include <rules/bankpaymentrules.h>
#include <rules/calendardays.h>
#include <rules/masterdatacontext.h>
#include <rules/paymentviewmodel.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

std::optional<qint64> allowedExecutionDays(const QString &iid)
{
    platform::ObjectContext *masterData = masterDataViewContext();
    if (!masterData)
        return std::nullopt;
    const auto value = ConfigurationEntity::intValue(u"executionDateValidity"_s, iid, *masterData);
    if (!value)
        return std::nullopt;
    return *value;
}

std::optional<Hint> executionDateWarning(const PaymentViewModel &model, const QDateTime &date)
{
    const DebitAccount *account = model.debitAccount();
    const QString iid = account ? account->iid().value_or(QString()) : QString();
    if (isWeekend(date))
        return Hint{Hint::State::warning,
                    LocalizedStrings::lookup(u"create_payments.error.weekend_date"_s)};
    if (const std::optional<QString> holiday = isBankHoliday(date, iid, model.type())) {
        const QString key = u"holiday."_s + *holiday;
        return Hint{Hint::State::warning,
                    LocalizedStrings::formatValue(u"payments_details.bank_holiday_warning"_s,
                                                  LocalizedStrings::lookup(key))};
    }
    const std::optional<qint64> allowed = allowedExecutionDays(iid);
    const qint64 ahead = wholeDays(date, platform::Clock::now());
    if (allowed && *allowed < ahead)
        return Hint{Hint::State::warning,
                    LocalizedStrings::formatInt(u"payments_details.bank_allowed_days"_s, *allowed)};
    // Without a limit of the bank's, the horizon every bank keeps; the order step refuses what
    // lies beyond either.
    if (!allowed && ahead > BankPaymentRules::executionHorizonDays)
        return Hint{Hint::State::warning,
                    LocalizedStrings::formatInt(u"payments_details.execution_date_horizon"_s,
                                                BankPaymentRules::executionHorizonDays)};
    return std::nullopt;
}

} // namespace tarnwick
