#pragma once

#include "oldtonewpaymentserialization.h"

#include <memory>
#include <vector>

namespace yorvel {
class BKRecord;
class PayInstruction;
} // namespace yorvel

namespace tarnwick {

class PaymentInstruction;

/// Turns a former-edition payment order into a payment order of the document store, made anew
/// from its active payments by the program's own grouping.
class OldToNewPaymentInstructionSerialization {
public:
    explicit OldToNewPaymentInstructionSerialization(platform::ObjectContext &context);

    /// The order made of those `payments` that are active and belong to `old`; null when there
    /// are none. Payments of other kinds of record in the list are passed over.
    PaymentInstruction *
    convert(const yorvel::PayInstruction &old,
            const std::vector<std::shared_ptr<yorvel::BKRecord>> &payments) const;

private:
    platform::ObjectContext &m_context;
    OldToNewPaymentSerialization m_paymentSerialization;
};

} // namespace tarnwick
