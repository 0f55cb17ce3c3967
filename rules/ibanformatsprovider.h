#pragma once

#include <QString>

#include <optional>

namespace tarnwick {

/// Where the IBAN formats of the countries come from: the registry notation of one country
/// ("CH2!n5!n12!c"), or nothing when none is known.
class IBANFormatsProvider {
public:
    virtual ~IBANFormatsProvider() = default;
    /// \a countryCode in any case.
    virtual std::optional<QString> format(const QString &countryCode) const = 0;
};

} // namespace tarnwick
