#include "paymentverdicts.h"

#include <model/basepayment.h>
#include <platform/clock.h>
#include <platform/store/objectcontext.h>
#include <rules/paymentchecklookups.h>

namespace tarnwick {

PaymentVerdicts::PaymentVerdicts(platform::ObjectContext &context,
                                 std::unique_ptr<PaymentCheckLookups> lookups)
    : m_context(&context)
    , m_lookups(std::move(lookups))
    , m_stamp(context.changeCount())
    , m_day(platform::Clock::now().date())
{}

PaymentVerdicts::~PaymentVerdicts() = default;

void PaymentVerdicts::notePassed(const Payment &payment)
{
    m_passed.insert(&payment);
}

bool PaymentVerdicts::isCurrent() const
{
    // A sheet left open past midnight makes "today" another day, and the dates were judged
    // against the day the judging began.
    if (m_current && (!m_context || m_context->changeCount() != m_stamp ||
                      platform::Clock::now().date() != m_day))
        m_current = false;
    return m_current;
}

bool PaymentVerdicts::vouchesFor(const Payment &payment, const DebitAccount *writingAccount) const
{
    // A payment is judged before it is in an order, for the file of its own debit account.
    return isCurrent() && payment.context() == m_context && writingAccount &&
           payment.debitAccount() == writingAccount && m_passed.contains(&payment);
}

void PaymentVerdicts::release()
{
    m_current = false;
    m_passed = {};
}

void PaymentVerdicts::restamp()
{
    if (m_context)
        m_stamp = m_context->changeCount();
}

} // namespace tarnwick
