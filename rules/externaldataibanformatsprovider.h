#pragma once

#include "ibanformatsprovider.h"

#include <QPointer>

#include <memory>

namespace tarnwick {

namespace platform {
class ObjectContext;
}

/// The IBAN formats of the master data, fetched anew on every look-up.
class ExternalDataIBANFormatsProvider final : public IBANFormatsProvider {
public:
    explicit ExternalDataIBANFormatsProvider(platform::ObjectContext *context);

    /// A provider over the master-data view context.
    static std::shared_ptr<const ExternalDataIBANFormatsProvider> shared();

    platform::ObjectContext *context() const;
    /// Runs on the context's thread, waiting for it; a failing fetch gives nothing.
    std::optional<QString> format(const QString &countryCode) const override;

private:
    QPointer<platform::ObjectContext> m_context;
};

} // namespace tarnwick
