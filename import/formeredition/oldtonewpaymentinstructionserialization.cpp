#include "oldtonewpaymentinstructionserialization.h"

#include <model/paymentinstruction.h>
#include <model/paymentinstructions.h>
#include <yorvel/payinstruction.h>
#include <yorvel/payment.h>

namespace tarnwick {

OldToNewPaymentInstructionSerialization::OldToNewPaymentInstructionSerialization(
    platform::ObjectContext &context)
    : m_context(context)
    , m_paymentSerialization(context)
{}

PaymentInstruction *OldToNewPaymentInstructionSerialization::convert(
    const yorvel::PayInstruction &old,
    const std::vector<std::shared_ptr<yorvel::BKRecord>> &payments) const
{
    // An order without a key takes the payments that name the key -1.
    const std::int64_t key = old.key().value_or(-1);
    std::vector<const yorvel::Payment *> collected;
    for (const std::shared_ptr<yorvel::BKRecord> &record : payments) {
        const auto *payment = dynamic_cast<const yorvel::Payment *>(record.get());
        if (payment && payment->payInstructionKey() == key && payment->active())
            collected.push_back(payment);
    }
    if (collected.empty())
        return nullptr;
    QList<Payment *> converted;
    for (const yorvel::Payment *payment : collected)
        converted.append(m_paymentSerialization.convert(*payment));
    const QList<PaymentInstruction *> orders = makePaymentInstructions(converted, m_context, false);
    if (orders.isEmpty())
        return nullptr;
    PaymentInstruction *order = orders.first();
    order->setCreationDate(old.exportDate());
    order->setInArchive(old.inArchive());
    order->setPath(old.path());
    return order;
}

} // namespace tarnwick
