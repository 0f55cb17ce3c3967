#pragma once

#include "externaldatastore.h"

#include <platform/result.h>

#include <QString>

#include <vector>

namespace tarnwick {

/// Reads the IBAN format of each country: a JSON array of objects with one text member each,
/// the country code naming the format.
class IBANFormatsFileSerializer {
public:
    struct Model {
        QString country;
        QString format;

        friend bool operator==(const Model &, const Model &) = default;
    };

    platform::Result<std::vector<Model>> read(const QString &path) const;
};

/// Writes one `IBANFormat` per record, as read.
class IBANFormatsCoreDataSerializer {
public:
    using Model = IBANFormatsFileSerializer::Model;
    platform::Result<void> write(const std::vector<Model> &records,
                                 ExternalDataTransaction &transaction) const;
};

} // namespace tarnwick
