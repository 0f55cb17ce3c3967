/*
 * Builds payment orders from payments and keeps orders, groups and totals in step when payments
 * change or leave. New orders come from grouping the payments and filing each group under the
 * account of its first payment. Later changes move payments between groups or out of them, and
 * both of those paths end in `refreshGroups`, which alone deletes emptied groups and orders here.
 * Totals are derived bottom up: a group's from its payments, then the order's from the payments of
 * its remaining groups.
 */
#include "paymentinstructions.h"

#include "basepayment.h"
#include "debitaccount.h"
#include "paymentgrouping.h"
#include "paymentinstruction.h"
#include "paymentsgroup.h"

#include <platform/store/objectcontext.h>

#include <QHash>
#include <QSet>

using namespace Qt::StringLiterals;

namespace tarnwick {

using platform::Decimal;

namespace {

// A payment without an amount counts as zero: amounts 10, none and 5 give 15. An empty list gives
// 0, not a missing value.
Decimal sumOf(const QList<Payment *> &payments)
{
    Decimal sum(0);
    for (const Payment *payment : payments)
        sum += payment->amount().value_or(Decimal(0));
    return sum;
}

// Insertion sort, stable and well defined for comparisons that are no strict weak ordering:
// an element moves before its neighbour only while `before` says so.
template<typename Before>
void insertionSort(QList<PaymentsGroup *> &groups, Before before)
{
    for (qsizetype i = 1; i < groups.size(); ++i) {
        PaymentsGroup *group = groups.at(i);
        qsizetype j = i;
        while (j > 0 && before(*group, *groups.at(j - 1)))
            --j;
        // The group leaves its old place before it is put in again; as j is below i, the removal
        // does not shift the target index.
        if (j != i) {
            groups.remove(i);
            groups.insert(j, group);
        }
    }
}

// The set answers whether an item was met, the list keeps the order of first appearance, which a
// hash set would lose. Null items are dropped, so callers may pass a missing group or order
// straight in.
template<typename T>
void appendOnce(QList<T *> &list, QSet<T *> &seen, T *item)
{
    if (item && !seen.contains(item)) {
        seen.insert(item);
        list.append(item);
    }
}

} // namespace

// A date missing on one side hands the decision to the totals, so this is no strict weak ordering.
// Take A of 5 May with 30, B undated with 20 and C of 3 May with 10: A precedes C by date, C
// precedes B and B precedes A by total. Do not hand it to std::sort, which needs a consistent
// order.
bool groupIsOrderedBefore(const PaymentsGroup &a, const PaymentsGroup &b)
{
    const std::optional<QDateTime> dateA = a.executionDate();
    const std::optional<QDateTime> dateB = b.executionDate();
    if (dateA && dateB && *dateA != *dateB)
        return *dateA > *dateB;
    const std::optional<Decimal> totalA = a.totalAmount();
    const std::optional<Decimal> totalB = b.totalAmount();
    if (totalA && totalB)
        return *totalA < *totalB;
    return false;
}

// When a total is missing and the dates do not decide, both compareGroups(a, b) and
// compareGroups(b, a) are ascending. A caller that sorts must therefore ask both ways, as
// `refreshGroups` does.
GroupComparison compareGroups(const PaymentsGroup &a, const PaymentsGroup &b)
{
    const std::optional<QDateTime> dateA = a.executionDate();
    const std::optional<QDateTime> dateB = b.executionDate();
    if (dateA && dateB && *dateA != *dateB)
        return *dateA > *dateB ? GroupComparison::ascending : GroupComparison::descending;
    const std::optional<Decimal> totalA = a.totalAmount();
    const std::optional<Decimal> totalB = b.totalAmount();
    if (totalA && totalB) {
        if (*totalA < *totalB)
            return GroupComparison::ascending;
        return *totalA == *totalB ? GroupComparison::same : GroupComparison::descending;
    }
    return GroupComparison::ascending;
}

QList<PaymentInstruction *> makePaymentInstructions(const QList<Payment *> &payments,
                                                    platform::ObjectContext &context, bool express)
{
    // The groups arrive with their totals already summed, which the ordering below needs.
    const QList<PaymentsGroup *> groups = groupPayments(payments, context, express);

    QHash<DebitAccount *, QList<platform::ManagedObject *>> groupsOfAccount;
    // Hash iteration has no fixed order, so this list makes the orders come out in the order in
    // which their accounts first appear.
    QList<DebitAccount *> accounts;
    for (PaymentsGroup *group : groups) {
        const QList<platform::ManagedObject *> members = group->objects(u"payments"_s);
        const auto *first = members.isEmpty() ? nullptr : dynamic_cast<Payment *>(members.first());
        DebitAccount *account = first ? first->debitAccount() : nullptr;
        if (!account)
            continue;
        if (!groupsOfAccount.contains(account))
            accounts.append(account);
        QList<platform::ManagedObject *> &list = groupsOfAccount[account];
        // The insertion keeps the list sorted at each step, which the binary search relies on. A
        // group that ties with the element probed goes just before it.
        list.insert(insertionIndex(list, *group, groupIsOrderedBefore), group);
    }

    QList<PaymentInstruction *> orders;
    for (DebitAccount *account : std::as_const(accounts)) {
        auto *order = context.insert<PaymentInstruction>(PaymentInstruction::entityName.toString());
        Q_ASSERT(order);
        order->setName(account->name());
        order->setDebitAccount(account);
        order->setObjects(u"childs"_s, groupsOfAccount.value(account));
        // The sum is read back through the order's groups, so they must be attached first.
        order->setSum(sumOf(order->payments()));
        orders.append(order);
    }
    return orders;
}

void regroupPaymentsInInstructions(const QList<Payment *> &payments,
                                   platform::ObjectContext &context)
{
    // Payments outside any group have no order to be filed in and are left alone.
    QList<Payment *> grouped;
    for (Payment *payment : payments) {
        if (payment->paymentGroup())
            grouped.append(payment);
    }
    if (grouped.isEmpty())
        return;

    QList<PaymentInstruction *> orders;
    QSet<PaymentInstruction *> seenOrders;
    for (const Payment *payment : std::as_const(grouped))
        appendOnce(orders, seenOrders, payment->paymentGroup()->instruction());

    // Two groups of one order with one key: the later one stands for it.
    QHash<PaymentInstruction *, QHash<QString, PaymentsGroup *>> groupsByKey;
    // The maps of all orders are filled before any payment moves, so a payment can land in an
    // existing group that none of the edited payments came from.
    for (PaymentInstruction *order : std::as_const(orders)) {
        QHash<QString, PaymentsGroup *> &map = groupsByKey[order];
        for (PaymentsGroup *group : order->childs())
            map.insert(group->groupKey(), group);
    }

    for (Payment *payment : std::as_const(grouped)) {
        PaymentsGroup *group = payment->paymentGroup();
        PaymentInstruction *order = group ? group->instruction() : nullptr;
        if (!order)
            continue;
        // Express is a property of the group, not read from the payment: the new key is computed
        // with the current group's setting, so an edit alone does not change it.
        const bool express = group->isExpress();
        const QString key = payment->groupKey(express);
        if (key == group->groupKey())
            continue;
        QHash<QString, PaymentsGroup *> &map = groupsByKey[order];
        if (PaymentsGroup *target = map.value(key)) {
            target->addObject(u"payments"_s, payment);
            continue;
        }
        // The number passed is one above the current count: with three groups the new one gets 4.
        // It is attached to the order below, so the next one made counts it and gets 5.
        PaymentsGroup *made =
            PaymentsGroup::create(*payment, int(order->childs().size()) + 1, context);
        // The new group of an express payment stays express, so that its key keeps finding it.
        if (express)
            made->setRawInstructionPriority(rawValue(InstructionPriority::express));
        made->addObject(u"payments"_s, payment);
        order->addObject(u"childs"_s, made);
        // Registered at once, so that a further edited payment with the same key joins this group
        // and makes no second one.
        map.insert(key, made);
    }

    // Groups that were not changed are refreshed as well, which merely recomputes their totals.
    // The hash order of the collected groups does no harm, as `refreshGroups` sorts within each
    // order.
    QList<PaymentsGroup *> touched;
    QSet<PaymentsGroup *> seenGroups;
    for (PaymentInstruction *order : std::as_const(orders)) {
        for (PaymentsGroup *group : groupsByKey.value(order))
            appendOnce(touched, seenGroups, group);
    }
    refreshGroups(touched, context);
}

void movePaymentsToTrash(const QList<Payment *> &payments, platform::ObjectContext &context)
{
    if (payments.isEmpty())
        return;
    // Collected before the loop below, which cuts the links from the payments to their groups.
    QList<PaymentsGroup *> groups;
    QSet<PaymentsGroup *> seen;
    for (Payment *payment : payments)
        appendOnce(groups, seen, payment->paymentGroup());

    for (Payment *payment : payments) {
        if (PaymentsGroup *group = payment->paymentGroup()) {
            // The order's account is written to the payment before it leaves the group, because
            // afterwards the payment has no way back to the order. Without an order or an account
            // the payment keeps its own.
            const PaymentInstruction *order = group->instruction();
            if (DebitAccount *account = order ? order->debitAccount() : nullptr)
                payment->setDebitAccount(account);
            group->removeObject(u"payments"_s, payment);
        }
        payment->setIsActive(false);
        // Both identifiers belong to the payment's place in an order, so a payment taken out must
        // not carry them along.
        payment->setId(std::nullopt);
        payment->setEndToEndID(std::nullopt);
    }
    if (!groups.isEmpty())
        refreshGroups(groups, context);
}

void refreshGroups(const QList<PaymentsGroup *> &groups, platform::ObjectContext &context)
{
    // The orders are gathered before any group is deleted, since a group is the only way to its
    // order here.
    QList<PaymentInstruction *> orders;
    QSet<PaymentInstruction *> seen;
    for (const PaymentsGroup *group : groups)
        appendOnce(orders, seen, group->instruction());

    for (PaymentsGroup *group : groups) {
        const QList<Payment *> members = group->payments();
        if (members.isEmpty())
            context.deleteObject(group);
        else
            group->setTotalAmount(sumOf(members));
    }

    for (PaymentInstruction *order : std::as_const(orders)) {
        QList<PaymentsGroup *> childs = order->childs();
        // Asking both ways lets a group move only when the order is certain: undecided pairs and
        // equal groups keep their places.
        insertionSort(childs, [](const PaymentsGroup &a, const PaymentsGroup &b) {
            return compareGroups(a, b) == GroupComparison::ascending &&
                   compareGroups(b, a) != GroupComparison::ascending;
        });
        // Checked after the emptied groups were deleted, so an order that lost its last group goes
        // too.
        if (childs.isEmpty()) {
            context.deleteObject(order);
            continue;
        }
        order->setObjects(u"childs"_s,
                          QList<platform::ManagedObject *>(childs.cbegin(), childs.cend()));
        // The order's total follows its payments, which may have left or moved.
        order->setSum(sumOf(order->payments()));
    }
}

// Groups without currency split the list into stretches that are sorted separately: USD, none,
// EUR, CHF becomes USD, none, CHF, EUR, because CHF passes EUR and then stops at the group without
// currency.
void sortGroupsByCurrency(QList<PaymentsGroup *> &groups)
{
    insertionSort(groups, [](const PaymentsGroup &a, const PaymentsGroup &b) {
        const std::optional<QString> currencyA = a.currency();
        if (!currencyA)
            return false;
        return QString::compare(*currencyA, b.currency().value_or(QString()), Qt::CaseInsensitive) <
               0;
    });
}

} // namespace tarnwick
