#pragma once

#include <support/qstringprinter.h>

#include <model/basepayment.h>
#include <platform/store/objectcontext.h>
#include <platform/store/persistentstore.h>

#include <QString>

#include <memory>
#include <optional>
#include <ostream>

namespace tarnwick::test {

/// An in-memory document and an in-memory master-data store whose context is the master-data
/// view context while the fixture lives. The master data knows the bank 235 (with a postal
/// account) and the bank 8390 without one under the head office 235.
class OrganiseFixture {
public:
    OrganiseFixture();
    ~OrganiseFixture();
    OrganiseFixture(const OrganiseFixture &) = delete;
    OrganiseFixture &operator=(const OrganiseFixture &) = delete;

    platform::ObjectContext &context() const { return *m_context; }
    platform::ObjectContext &masterData() const { return *m_masterContext; }

    Payment *payment(const QString &searchString = {});
    Address *address(const std::optional<QString> &name = {},
                     const std::optional<QString> &countryCode = {});
    PaymentTemplate *paymentTemplate(PaymentKind kind, PaymentViewType viewType,
                                     const QString &title, const QString &account = {},
                                     const QString &agentAccount = {});

private:
    std::shared_ptr<platform::PersistentStore> m_store;
    std::unique_ptr<platform::ObjectContext> m_context;
    std::shared_ptr<platform::PersistentStore> m_masterStore;
    std::unique_ptr<platform::ObjectContext> m_masterContext;
};

} // namespace tarnwick::test
