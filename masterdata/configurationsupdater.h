#pragma once

#include "externaldatastore.h"

#include <platform/result.h>

#include <QString>
#include <QVariant>

#include <cstdint>
#include <vector>

namespace tarnwick {

/// Reads the settings that come with the master data: a JSON array of settings, each with a
/// default and values for ranges of clearing numbers.
class ConfigurationsUpdaterFileSerializer {
public:
    struct Model {
        /// The member of a setting that is missing or of the wrong type.
        enum class Error { name, defaultValue, values };

        struct Value {
            /// The member of a range that is missing or of the wrong type.
            enum class Error { from, to, value };

            std::int32_t from = 0;
            std::int32_t to = 0;
            /// A number, a truth value or a text.
            QVariant value;

            static QString errorDomain();
            static platform::Error toError(Error error);

            friend bool operator==(const Value &, const Value &) = default;
        };

        QString name;
        /// A text, a number or a truth value; invalid for null, an array or an object.
        QVariant defaultValue;
        std::vector<Value> values;

        static QString errorDomain();
        static platform::Error toError(Error error);

        friend bool operator==(const Model &, const Model &) = default;
    };

    platform::Result<std::vector<Model>> read(const QString &path) const;
};

/// Writes one `ConfigurationEntity` per setting, with its `ConfigurationValue` rows.
class ConfigurationsUpdaterCoreDataSerializer {
public:
    using Model = ConfigurationsUpdaterFileSerializer::Model;
    platform::Result<void> write(const std::vector<Model> &records,
                                 ExternalDataTransaction &transaction) const;
};

} // namespace tarnwick
