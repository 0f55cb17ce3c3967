#pragma once

#include <QList>
#include <QString>

namespace tarnwick {

class DebitAccount;
class PaymentInstruction;
class PaymentsGroup;

/// The debit account that holds \a order, set up to be named as the order's property
/// "scriptingDebitAccount"; none without context or account.
DebitAccount *scriptingDebitAccount(PaymentInstruction &order);

/// The groups of \a order by currency, ignoring case, equal currencies in their stored order and
/// groups without currency last; each set up to be named as element i of the order's
/// "scriptingChilds".
QList<PaymentsGroup *> scriptingChilds(PaymentInstruction &order);

/// A free text the print templates read, kept with the order in memory only; "" until set.
QString databaseName(const PaymentInstruction &order);
void setDatabaseName(const PaymentInstruction &order, const QString &name);

} // namespace tarnwick
