#pragma once

#include <platform/store/objectcontext.h>
#include <platform/store/persistentstore.h>

#include <QString>

#include <memory>

namespace tarnwick::test {

/// An in-memory master-data store with a few hand-made rows: IBAN formats (from the public
/// registry file when the test data is at hand, else CH, LI, DE and GB), banks with and without
/// postal accounts and head offices, postal codes with one in Liechtenstein, and SEPA countries
/// in mixed case. While it lives its context is the master-data view context.
class MasterDataFixture {
public:
    MasterDataFixture();
    ~MasterDataFixture();
    MasterDataFixture(const MasterDataFixture &) = delete;
    MasterDataFixture &operator=(const MasterDataFixture &) = delete;

    platform::ObjectContext &context() const { return *m_context; }

    /// The banks: 762 with the postal account "01-000162-8"; 8390 without postal account under
    /// head office 762; 4835 only as branch records; 9000 without postal account under a head
    /// office 9999 that is missing.
    void insertBank(int bcNo, int branchID, const QString &bank, const QString &postAccount,
                    std::optional<int> headOffice);

private:
    std::shared_ptr<platform::PersistentStore> m_store;
    std::unique_ptr<platform::ObjectContext> m_context;
};

} // namespace tarnwick::test
