#pragma once

#include <QList>

namespace tarnwick::platform {
class ObjectContext;
}

namespace tarnwick {

class Payment;
class PaymentInstruction;
class PaymentsGroup;

/// How two groups compare in a payment order.
enum class GroupComparison { ascending = -1, same = 0, descending = 1 };

/// Groups the payments and files the groups into one new payment order per debit account
/// (compared by identity), each order's groups in `groupIsOrderedBefore` order and its `sum`
/// the total of its payments. Groups whose first payment has no account go into no order.
QList<PaymentInstruction *> makePaymentInstructions(const QList<Payment *> &payments,
                                                    platform::ObjectContext &context, bool express);

/// Moves edited payments that lie in an order to the group of their order that fits their key
/// now, making a new group at the end of the order when none fits, then refreshes.
void regroupPaymentsInInstructions(const QList<Payment *> &payments,
                                   platform::ObjectContext &context);

/// Takes the payments out of their groups and puts them into the trash, then refreshes.
void movePaymentsToTrash(const QList<Payment *> &payments, platform::ObjectContext &context);

/// Recomputes the totals of the groups and the sums of their orders, deletes emptied groups,
/// sorts each order's groups again and deletes emptied orders.
void refreshGroups(const QList<PaymentsGroup *> &groups, platform::ObjectContext &context);

/// Later execution date first; with equal or missing dates, the smaller total first.
bool groupIsOrderedBefore(const PaymentsGroup &a, const PaymentsGroup &b);
/// The same order as a comparison; ascending when nothing decides.
GroupComparison compareGroups(const PaymentsGroup &a, const PaymentsGroup &b);

/// A stable insertion sort by currency, ignoring case; a group without currency moves past
/// no group and no group moves past it.
void sortGroupsByCurrency(QList<PaymentsGroup *> &groups);

} // namespace tarnwick
