#pragma once

#include <platform/store/objectcontext.h>
#include <platform/store/persistentstore.h>

#include <memory>

namespace tarnwick::test {

/// A small master-data store (IBAN formats of CH, LI, DE and FR; Germany as the one SEPA
/// country and "DEUTDEFF" as its one SEPA bank) serving as the master-data view context while
/// it lives, and an empty document store with a context of this thread.
class FormerFixture {
public:
    FormerFixture();
    ~FormerFixture();
    FormerFixture(const FormerFixture &) = delete;
    FormerFixture &operator=(const FormerFixture &) = delete;

    platform::ObjectContext &masterData() const { return *m_masterContext; }
    platform::ObjectContext &context() const { return *m_context; }
    const std::shared_ptr<platform::PersistentStore> &store() const { return m_store; }

private:
    std::shared_ptr<platform::PersistentStore> m_masterStore;
    std::unique_ptr<platform::ObjectContext> m_masterContext;
    std::shared_ptr<platform::PersistentStore> m_store;
    std::unique_ptr<platform::ObjectContext> m_context;
};

} // namespace tarnwick::test
