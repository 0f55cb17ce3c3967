/*
 * Accumulates payments one by one and words the result on request; the currency set never shrinks,
 * so from a second currency on the sum stays frozen and unread.
 */
#include "paymentstotals.h"

#include <model/amounttexts.h>
#include <model/basepayment.h>
#include <resources/localizedcount.h>
#include <resources/localizedstrings.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

void PaymentsTotals::add(const Payment &payment)
{
    ++m_count;
    // A missing currency counts as one of its own, the empty string.
    m_currencies.insert(payment.currency().value_or(QString()));
    // Amounts of several currencies add up to nothing that is shown.
    if (m_currencies.size() == 1)
        m_sum += payment.amount().value_or(platform::Decimal());
}

QString PaymentsTotals::text(const QString &prefix) const
{
    QString text = prefix + u' ';
    if (m_count == 0)
        return text + u" \u2013 / \u2013"_s;
    text += formatCount(u"payments-totalsbar"_s, m_count) + u" / "_s;
    if (m_currencies.size() > 1)
        return text + LocalizedStrings::formatInt(u"currencies-totalsbar"_s, m_currencies.size());
    // Past the zero check the set holds exactly one entry.
    return text + currencyCodeAmountText(m_sum, *m_currencies.cbegin());
}

} // namespace tarnwick
