#pragma once

#include <platform/store/objectcontext.h>
#include <platform/store/persistentstore.h>

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace tarnwick::test {

/// A master-data store in a temporary file, so that background look-ups read it through their
/// own connections: IBAN formats of CH, LI and DE (from the public registry file when the test
/// data is at hand), the head records of the banks 4835, 8810 and 9000 and a branch of 4835,
/// and the setting "showFileFormat" (default false, true for 700 to 799). While it lives its
/// context is the master-data view context.
class AccountsMasterData {
public:
    /// \a complete false leaves out banks and settings from the store's model, so that every
    /// fetch of them fails.
    explicit AccountsMasterData(bool complete = true);
    ~AccountsMasterData();
    AccountsMasterData(const AccountsMasterData &) = delete;
    AccountsMasterData &operator=(const AccountsMasterData &) = delete;

    platform::ObjectContext &context() const { return *m_context; }

    void insertBank(int bcNo, int branchID, const QString &bank);
    /// A setting with its default and no ranges.
    platform::ManagedObject *insertSetting(const QString &name, const QVariant &defaultValue);
    void insertRange(platform::ManagedObject &setting, int from, int to, const QVariant &value);
    void save();

private:
    QTemporaryDir m_folder;
    std::shared_ptr<platform::PersistentStore> m_store;
    std::unique_ptr<platform::ObjectContext> m_context;
};

/// An in-memory document store with one context.
class DocumentStore {
public:
    DocumentStore();
    platform::ObjectContext &context() const { return *m_context; }

private:
    std::shared_ptr<platform::PersistentStore> m_store;
    std::unique_ptr<platform::ObjectContext> m_context;
};

} // namespace tarnwick::test
