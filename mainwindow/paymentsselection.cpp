/*
 * Narrows payments to those still live in one context, and works out which sidebar groups a set
 * covers and whether it can become payment orders. Whichever getter is asked first runs one
 * calculation that fills both answers, which then stay as they are for the object's life.
 */
#include "paymentsselection.h"

#include <model/basepayment.h>
#include <model/debitaccount.h>
#include <platform/store/predicate.h>

#include <QDateTime>

namespace tarnwick {

QList<Payment *> livePayments(const QList<Payment *> &payments,
                              const platform::ObjectContext *context)
{
    QList<Payment *> live;
    if (!context)
        return live;
    // Order and duplicates are kept; null entries are skipped.
    for (Payment *payment : payments)
        if (payment && payment->context() == context && !payment->isDeleted())
            live.append(payment);
    return live;
}

PaymentsSelection::PaymentsSelection(QList<Payment *> payments)
    : m_payments(std::move(payments))
{}

const QSet<SidebarGroup> &PaymentsSelection::groups()
{
    if (m_shouldCalculate)
        calculate();
    return m_groups;
}

bool PaymentsSelection::canGenerateInstruction()
{
    if (m_shouldCalculate)
        calculate();
    return m_canGenerateInstruction;
}

void PaymentsSelection::calculate()
{
    // Cleared first, so the early returns below also leave a finished answer: false.
    m_shouldCalculate = false;
    m_groups.clear();
    m_canGenerateInstruction = false;
    for (const Payment *payment : std::as_const(m_payments)) {
        m_groups.insert(payment->listGroup());
        if (m_groups.size() == 3)
            break;
    }
    // An empty list stops here too, as its group set is empty, so the loop below has at least one
    // payment.
    if (m_groups != QSet<SidebarGroup>{SidebarGroup::payments})
        return;
    // A date that has passed leaves the command on: the order step says why it cannot go.
    for (const Payment *payment : std::as_const(m_payments)) {
        const DebitAccount *account = payment->debitAccount();
        if (!account || !account->isActive())
            return;
        if (!payment->isDone())
            return;
    }
    m_canGenerateInstruction = true;
}

} // namespace tarnwick
