#include "paymentcopy.h"

#include "defaultexecutiondate.h"
#include "paymentvalidator.h"

namespace tarnwick {

Payment *copyPayment(Payment &payment, bool keepingExecutionDate, platform::ObjectContext *into,
                     const Payment::DoneCheck &isDone, Payment::CopyTargets *targets)
{
    const Payment::DoneCheck check =
        isDone ? isDone : [](Payment &copy) { return PaymentValidator::isDone(copy); };
    return payment.copy(
        keepingExecutionDate, into, check,
        [](platform::ObjectContext *context) { return defaultExecutionDate(context); }, targets);
}

} // namespace tarnwick
