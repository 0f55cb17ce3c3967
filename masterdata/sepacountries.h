#pragma once

#include "externaldatastore.h"

#include <platform/result.h>

#include <QString>

#include <vector>

namespace tarnwick {

/// Reads the countries of the SEPA area: UTF-8, one header line, then exactly four
/// tab-separated fields per line, empty ones included.
class SEPACountriesFileSerializer {
public:
    struct Model {
        QString name;
        QString bic;
        QString iban;
        QString code;

        friend bool operator==(const Model &, const Model &) = default;
    };

    platform::Result<std::vector<Model>> read(const QString &path) const;
};

/// Writes one `SEPACountry` per record.
class SEPACountriesCoreDataSerializer {
public:
    using Model = SEPACountriesFileSerializer::Model;
    platform::Result<void> write(const std::vector<Model> &records,
                                 ExternalDataTransaction &transaction) const;
};

} // namespace tarnwick
