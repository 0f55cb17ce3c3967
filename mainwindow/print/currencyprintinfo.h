#pragma once

#include <platform/decimal.h>

#include <QList>
#include <QString>

#include <optional>

namespace tarnwick {

class Payment;

/// The total of the printed payments in one currency.
class CurrencyPrintInfo {
public:
    /// No payments yet: amount 0, count 0.
    explicit CurrencyPrintInfo(QString currency);

    /// The ISO code in upper case; empty for payments without currency.
    const QString &currency() const { return m_currency; }
    const platform::Decimal &amount() const { return m_amount; }
    void setAmount(const platform::Decimal &amount) { m_amount = amount; }
    qint64 count() const { return m_count; }
    void setCount(qint64 count) { m_count = count; }

    /// The amount as the current locale writes it with the ISO code ("CHF 1’234.50"); empty
    /// when the currency is no ISO code.
    QString displayAmount() const;

    friend bool operator==(const CurrencyPrintInfo &, const CurrencyPrintInfo &) = default;

private:
    QString m_currency;
    platform::Decimal m_amount;
    qint64 m_count = 0;
};

/// What a total is made of: one payment's currency and amount, either of which may be missing.
struct CurrencyAmount {
    std::optional<QString> currency;
    std::optional<platform::Decimal> amount;
};

/// One total per currency, with "chf" and "CHF" as one, by currency code ascending; payments
/// without currency count under "", which comes first, and a missing amount adds nothing.
QList<CurrencyPrintInfo> currencyTotals(const QList<CurrencyAmount> &amounts);
QList<CurrencyPrintInfo> currencyTotals(const QList<Payment *> &payments);

} // namespace tarnwick
