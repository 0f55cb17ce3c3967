#pragma once

#include "basedtaserializer.h"

namespace tarnwick {

/// TA 830: a payment to a bank named by clearing identifier, name and address. Segments 01 to
/// 04, 05 when there is a message, 06 when the charge rule asks for an instruction.
class DTA830Serializer final : public BaseDTASerializer {
public:
    using BaseDTASerializer::BaseDTASerializer;

    platform::Expected<QString, Error> serialize() const override;
    QString transactionType() const override;

    /// The beneficiary's bank is the Swiss postal bank, written by its fixed name and town.
    bool isPostFinanceAddress = false;
    /// Replaces the payment's own message when not empty.
    QString message;
};

} // namespace tarnwick
