#pragma once

#include <platform/expected.h>
#include <platform/store/storeerror.h>

#include <QString>

#include <optional>

namespace tarnwick {

namespace platform {
class ObjectContext;
}

/// Named settings of the master data that depend on the bank: a default value and values for
/// ranges of clearing numbers. Every call fetches anew, on the thread of the given context.
class ConfigurationEntity {
public:
    ConfigurationEntity() = delete;

    /// The value of the setting \a name (any case) for the bank \a iid: the value of the range
    /// that holds the clearing number, else the default. Where ranges overlap the narrowest
    /// wins, then the one with the lowest start; a range whose end lies below its start holds
    /// nothing. A clearing number that is no number gets the default. None for an unknown
    /// setting, a setting without value, or a value that is no number.
    static platform::Expected<std::optional<qint64>, platform::StoreError>
    intValue(const QString &name, const QString &iid, platform::ObjectContext &context);
    /// The same, zero being false.
    static platform::Expected<std::optional<bool>, platform::StoreError>
    boolValue(const QString &name, const QString &iid, platform::ObjectContext &context);
};

} // namespace tarnwick
