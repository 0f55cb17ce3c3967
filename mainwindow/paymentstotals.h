#pragma once

#include <platform/decimal.h>

#include <QSet>
#include <QString>

namespace tarnwick {

class Payment;

/// What the totals bar says of a list, added up one payment at a time: how many, and their sum
/// while they share one currency, else how many currencies.
class PaymentsTotals {
public:
    void add(const Payment &payment);
    /// \a prefix, then the count and the sum or the number of currencies.
    QString text(const QString &prefix) const;

private:
    qsizetype m_count = 0;
    QSet<QString> m_currencies;
    platform::Decimal m_sum;
};

} // namespace tarnwick
