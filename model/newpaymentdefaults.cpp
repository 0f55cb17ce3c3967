#include "newpaymentdefaults.h"

#include <model/debitaccount.h>
#include <platform/calendarday.h>
#include <platform/store/objectcontext.h>
#include <platform/userdefaults.h>

namespace tarnwick {

namespace keys = newPaymentDefaultKeys;

std::optional<qint32> usePaymentType()
{
    return platform::UserDefaults::standard().value<qint32>(keys::usePaymentType);
}

PaymentViewType defaultPaymentType()
{
    const std::optional<qint32> stored =
        usePaymentType() ? usePaymentType()
                         : platform::UserDefaults::standard().value<qint32>(keys::lastPaymentType);
    const std::optional<PaymentViewType> type =
        stored ? fromRawValue<PaymentViewType>(*stored) : std::nullopt;
    if (!type)
        return PaymentViewType::qr;
    switch (*type) {
    case PaymentViewType::orange:
    case PaymentViewType::red:
        // Swiss banks have taken no orange or red slips since 30 September 2022: a new payment
        // is a QR bill, whatever was chosen or saved before. Stored and imported slips keep
        // their form.
        return PaymentViewType::qr;
    case PaymentViewType::national:
    case PaymentViewType::international:
    case PaymentViewType::internationalCash:
    case PaymentViewType::qr:
        return *type;
    }
    return PaymentViewType::qr;
}

DebitAccount *defaultDebitAccount(platform::ObjectContext &context)
{
    const platform::UserDefaults &defaults = platform::UserDefaults::standard();
    const std::optional<QString> saved = defaults.value<QString>(keys::lastDebitAccount);
    const auto fetched = context.fetch(DebitAccount::fetchRequest());
    if (!fetched)
        return nullptr;
    QList<DebitAccount *> accounts;
    for (platform::ManagedObject *object : *fetched) {
        if (auto *account = dynamic_cast<DebitAccount *>(object))
            accounts.append(account);
    }
    if (!defaults.value<bool>(keys::useDefaultDebitAccount).value_or(false)) {
        for (DebitAccount *account : std::as_const(accounts)) {
            if (account->number() == saved)
                return account;
        }
    }
    for (DebitAccount *account : std::as_const(accounts)) {
        if (account->isDefault())
            return account;
    }
    return accounts.isEmpty() ? nullptr : accounts.first();
}

// The date is kept as the wall clock where it was saved, which reads back as the same day and
// time in any zone. A moment kept as UTC would fall on another day where the offset differs:
// saved at midnight in Auckland, it is noon of the day before in Zurich.
void saveLastExecutionDate(const QDateTime &date)
{
    platform::UserDefaults::standard().setValue(keys::lastExecutionDate, date.toLocalTime());
}

std::optional<QDateTime> lastExecutionDate()
{
    const std::optional<QDateTime> kept =
        platform::UserDefaults::standard().value<QDateTime>(keys::lastExecutionDate);
    if (!kept)
        return std::nullopt;
    if (kept->timeSpec() == Qt::LocalTime) {
        if (kept->isValid())
            return kept;
        // A wall-clock time this zone skips (its summer time starting at midnight) still names
        // its day.
        const QDateTime start = platform::startOfCalendarDay(kept->date());
        return start.isValid() ? std::optional(start) : std::nullopt;
    }
    // Earlier versions kept the date of a payment saved unchanged as the moment in UTC that began
    // its day where it was saved: read as a file of theirs is read.
    return platform::startOfKeptDay(kept);
}

void saveLastPaymentType(PaymentViewType type)
{
    platform::UserDefaults::standard().setValue(keys::lastPaymentType, qint32(type));
}

void saveLastDebitAccount(const DebitAccount *account)
{
    platform::UserDefaults &defaults = platform::UserDefaults::standard();
    const std::optional<QString> number = account ? account->number() : std::nullopt;
    if (number)
        defaults.setValue(keys::lastDebitAccount, *number);
    else
        defaults.remove(keys::lastDebitAccount);
}

} // namespace tarnwick
