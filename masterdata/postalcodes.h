#pragma once

#include "externaldatastore.h"

#include <platform/result.h>

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace tarnwick {

/// Reads the postal codes: UTF-8, tab-separated, no header; empty fields do not count. Columns 8
/// and 9 (canton, additional digits) are not read; a tenth names the municipality the locality
/// is part of, where that has another name.
class PostalCodesFileSerializer {
public:
    struct Model {
        QString id;
        QString code;
        QString type;
        QString shortName;
        QString longName;
        std::int32_t language = 0;
        bool isMain = false;
        std::optional<QString> countryCode;
        std::optional<QString> municipality;

        friend bool operator==(const Model &, const Model &) = default;
    };

    platform::Result<std::vector<Model>> read(const QString &path) const;
};

/// Writes the rows of every postal code that has a main line, each with the main line's code.
class PostalCodesSerializer {
public:
    using Model = PostalCodesFileSerializer::Model;
    platform::Result<void> write(const std::vector<Model> &records,
                                 ExternalDataTransaction &transaction) const;
};

} // namespace tarnwick
