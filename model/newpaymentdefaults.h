#pragma once

#include <model/storedcodes.h>

#include <QDateTime>
#include <QString>

#include <optional>

namespace tarnwick::platform {
class ObjectContext;
}

namespace tarnwick {

class DebitAccount;

/// Where the defaults keep what a new payment starts with and what the last saved one used.
namespace newPaymentDefaultKeys {
inline const QString usePaymentType = QStringLiteral("usePaymentType");
inline const QString useDefaultDebitAccount = QStringLiteral("useDefaultDebitAccount");
inline const QString accountingNumber = QStringLiteral("preferenceAccountingNumber");
inline const QString lastExecutionDate = QStringLiteral("payment_details_date");
inline const QString lastPaymentType = QStringLiteral("payment_details_saved_pay_type");
inline const QString lastDebitAccount = QStringLiteral("payment_details_saved_acc");
} // namespace newPaymentDefaultKeys

/// The fixed payment type of the preferences, stored as a 32-bit integer; none otherwise.
std::optional<qint32> usePaymentType();

/// The payment type of a new payment: the fixed one of the preferences, else the last saved one;
/// none, a value that names no type, and the orange and red slips, which banks no longer take,
/// give `qr`.
PaymentViewType defaultPaymentType();

/// The debit account of a new payment in a document: the last used one unless the preferences
/// ask for the default account, else the default account, else the first; none without accounts
/// or when they cannot be read.
DebitAccount *defaultDebitAccount(platform::ObjectContext &context);

/// Remembers the execution date of the payment saved last, or the date last chosen for payments,
/// as the day it is where the user is now: the next payment is offered that day in any zone.
void saveLastExecutionDate(const QDateTime &date);

/// The execution date remembered last, as a moment of that day where the user is now; none when
/// nothing valid is remembered.
std::optional<QDateTime> lastExecutionDate();

/// Remembers the type of the payment saved last.
void saveLastPaymentType(PaymentViewType type);

/// Remembers the number of the account of the payment saved last; forgets it for none or an
/// account without number.
void saveLastDebitAccount(const DebitAccount *account);

} // namespace tarnwick
