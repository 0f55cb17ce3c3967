/*
 * Gathers what one printed payment list shows.
 */
#include "paymentsprintobject.h"

#include <platform/clock.h>

namespace tarnwick {

// The totals read m_payments, because the parameter is already moved from by then; m_payments must
// stay declared before them.
PaymentsPrintObject::PaymentsPrintObject(QList<Payment *> payments, QString databaseName)
    : m_payments(std::move(payments))
    , m_creationDate(platform::Clock::now())
    , m_currenciesInfoArray(currencyTotals(m_payments))
    , m_databaseName(std::move(databaseName))
{}

} // namespace tarnwick
