#include "paymentsselection.h"

#include <model/basepayment.h>
#include <model/debitaccount.h>
#include <platform/clock.h>
#include <platform/store/predicate.h>

#include <QDateTime>

namespace tarnwick {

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
    m_shouldCalculate = false;
    m_groups.clear();
    m_canGenerateInstruction = false;
    for (const Payment *payment : std::as_const(m_payments)) {
        m_groups.insert(payment->listGroup());
        if (m_groups.size() == 3)
            break;
    }
    if (m_groups != QSet<SidebarGroup>{SidebarGroup::payments})
        return;
    const QDateTime now = platform::Clock::now();
    for (const Payment *payment : std::as_const(m_payments)) {
        const std::optional<QDateTime> date = payment->executionDate();
        if (!date)
            return;
        // Today passes even when its hour is over.
        if (date->toLocalTime().date() != now.toLocalTime().date() && *date < now)
            return;
        const DebitAccount *account = payment->debitAccount();
        if (!account || !account->isActive())
            return;
        if (!payment->isDone())
            return;
    }
    m_canGenerateInstruction = true;
}

} // namespace tarnwick
