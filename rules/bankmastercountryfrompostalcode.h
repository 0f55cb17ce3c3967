#pragma once

#include "swisscitylineparser.h"

#include <QPointer>

namespace tarnwick {

namespace platform {
class ObjectContext;
}

/// The country of a postal code in the postal codes of the master data.
class BankMasterCountryFromPostalCode final : public CountryFromPostalCodeProvider {
public:
    explicit BankMasterCountryFromPostalCode(platform::ObjectContext *context);

    /// Reads the context on the calling thread, which must be the context's.
    std::optional<QString> countryCode(const QString &postalCode) const override;

private:
    QPointer<platform::ObjectContext> m_context;
};

} // namespace tarnwick
