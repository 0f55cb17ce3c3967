#pragma once

#include "basedtaserializer.h"

namespace tarnwick {

/// TA 826: an orange slip with ESR reference in Swiss francs, three segments.
class DTA826Serializer final : public BaseDTASerializer {
public:
    using BaseDTASerializer::BaseDTASerializer;

    platform::Expected<QString, Error> serialize() const override;
    QString transactionType() const override;
    /// The execution date: the bank takes it as the requested processing date.
    QString processingDate() const override;
};

} // namespace tarnwick
