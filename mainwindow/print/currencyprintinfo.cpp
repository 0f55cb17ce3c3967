/*
 * Groups payments by currency: the overload for payments copies out their currency and amount
 * pairs, and the other folds these into a map whose values become the list.
 */
#include "currencyprintinfo.h"

#include <model/basepayment.h>
#include <model/numberformatters.h>

#include <QMap>

namespace tarnwick {

CurrencyPrintInfo::CurrencyPrintInfo(QString currency)
    : m_currency(std::move(currency))
{}

QString CurrencyPrintInfo::displayAmount() const
{
    return currencyISOString(m_amount, m_currency);
}

QList<CurrencyPrintInfo> currencyTotals(const QList<CurrencyAmount> &amounts)
{
    // Keys in plain text order, so the empty currency sorts first.
    QMap<QString, CurrencyPrintInfo> totals;
    for (const CurrencyAmount &entry : amounts) {
        // The upper-case key merges spellings: "chf" with 10 and "CHF" with 5 end as one total
        // with count 2 and amount 15.
        const QString key = entry.currency.value_or(QString()).toUpper();
        auto total = totals.find(key);
        if (total == totals.end())
            total = totals.insert(key, CurrencyPrintInfo(key));
        total->setCount(total->count() + 1);
        // A payment without an amount was already counted above, so it raises only the count.
        total->setAmount(total->amount() + entry.amount.value_or(platform::Decimal()));
    }
    return totals.values();
}

QList<CurrencyPrintInfo> currencyTotals(const QList<Payment *> &payments)
{
    QList<CurrencyAmount> amounts;
    amounts.reserve(payments.size());
    for (const Payment *payment : payments)
        amounts.append(CurrencyAmount{payment->currency(), payment->amount()});
    return currencyTotals(amounts);
}

} // namespace tarnwick
