#pragma once

#include "currencyprintinfo.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace tarnwick {

class Payment;

/// What the payment list's template prints: the payments, when the list was printed, the totals
/// per currency and the document's name.
class PaymentsPrintObject {
public:
    /// Made at the moment of printing (the clock's now), with the totals of `payments`.
    PaymentsPrintObject(QList<Payment *> payments, QString databaseName);

    /// In the caller's order.
    const QList<Payment *> &payments() const { return m_payments; }
    const QDateTime &creationDate() const { return m_creationDate; }
    const QList<CurrencyPrintInfo> &currenciesInfoArray() const { return m_currenciesInfoArray; }
    /// The document file's name without extension; empty for an untitled document.
    const QString &databaseName() const { return m_databaseName; }

private:
    QList<Payment *> m_payments;
    QDateTime m_creationDate;
    QList<CurrencyPrintInfo> m_currenciesInfoArray;
    QString m_databaseName;
};

} // namespace tarnwick
