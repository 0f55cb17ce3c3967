#pragma once

#include <rules/paymentorderability.h>

#include <QString>

namespace tarnwick {

/// Why the file of its debit account does not take a payment, in the words of the payment's
/// form: the field by its label (with whose address it is), and the limit where there is one.
QString describePaymentOrderabilityRefusal(const PaymentOrderability::Refusal &refusal);

} // namespace tarnwick
