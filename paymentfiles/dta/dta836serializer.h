#pragma once

#include "basedtaserializer.h"

#include <model/storedcodes.h>

#include <optional>

namespace tarnwick {

/// TA 836: a payment to an account given by IBAN, five segments. Each setting left empty is
/// taken from the payment.
class DTA836Serializer final : public BaseDTASerializer {
public:
    using BaseDTASerializer::BaseDTASerializer;

    platform::Expected<QString, Error> serialize() const override;
    QString transactionType() const override;
    /// "1" for a salary payment in Swiss francs.
    QString paymentType() const override;

    /// The creditor agent is given by BIC.
    std::optional<bool> isBIC;
    /// Its lowest bit chooses the unstructured reason.
    std::optional<qint32> formCode;
    std::optional<ChargeBearer> bearer;
    std::optional<QString> message;
};

} // namespace tarnwick
