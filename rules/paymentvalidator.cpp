#include "paymentvalidator.h"

namespace tarnwick {

PaymentValidator::Errors PaymentValidator::allChecks()
{
    Errors all;
    for (qint32 raw = qint32(Error::dateInPast); raw <= qint32(Error::bic); ++raw)
        all.insert(Error(raw));
    return all;
}

PaymentValidator::Errors PaymentValidator::validate(const PaymentViewModel &model,
                                                    const Errors &checks)
{
    Q_UNUSED(model);
    Q_UNUSED(checks);
    return {};
}

} // namespace tarnwick
