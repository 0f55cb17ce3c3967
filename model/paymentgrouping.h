#pragma once

#include <platform/store/managedobject.h>

#include <QList>

namespace tarnwick::platform {
class ObjectContext;
}

namespace tarnwick {

class Payment;
class PaymentsGroup;

/// Orange-slip payments are never salary payments in a payment order: clears the mark.
void resetSalaryFlagOfISRPayments(const QList<Payment *> &payments);

/// Puts the payments into new groups by their keys, in the order given: groups are numbered
/// from 1 in order of first appearance, each payment gets its "CLVL-" identifier, the groups'
/// totals grow and each group keeps its payments ordered by `paymentIsOrderedBefore`. Express
/// counts only for payments dated today on an ISO 20022 account. Returns the new groups in the
/// order they were made.
QList<PaymentsGroup *> groupPayments(const QList<Payment *> &payments,
                                     platform::ObjectContext &context, bool express);

/// Smaller amount first; with equal or missing amounts, the creditor name that sorts first in
/// plain UTF-16 order; false when either has no name.
bool paymentIsOrderedBefore(const Payment &a, const Payment &b);

/// Where `item` goes in `list` by binary search with `before`; an element that neither
/// precedes nor follows it is where it goes, just before that element.
template<typename T, typename Before>
qsizetype insertionIndex(const QList<platform::ManagedObject *> &list, const T &item, Before before)
{
    qsizetype lo = 0;
    qsizetype hi = list.size() - 1;
    while (lo <= hi) {
        const qsizetype mid = (lo + hi) / 2;
        const T &element = static_cast<const T &>(*list.at(mid));
        if (before(element, item))
            lo = mid + 1;
        else if (before(item, element))
            hi = mid - 1;
        else
            return mid;
    }
    return lo;
}

} // namespace tarnwick
