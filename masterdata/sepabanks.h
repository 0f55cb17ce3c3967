#pragma once

#include "externaldatastore.h"

#include <platform/result.h>

#include <QString>

#include <vector>

namespace tarnwick {

/// Reads the banks reachable by SEPA payments: UTF-8, one header line, then fields in double
/// quotes joined by commas, at least six of them.
class SEPABanksFileSerializer {
public:
    struct Model {
        QString country;
        QString name;
        QString address;
        QString city;
        QString bic;

        friend bool operator==(const Model &, const Model &) = default;
    };

    platform::Result<std::vector<Model>> read(const QString &path) const;
};

/// Writes one `SEPABank` per record.
class SEPABanksCoreDataSerializer {
public:
    using Model = SEPABanksFileSerializer::Model;
    platform::Result<void> write(const std::vector<Model> &records,
                                 ExternalDataTransaction &transaction) const;
};

} // namespace tarnwick
