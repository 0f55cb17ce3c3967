#pragma once

#include <platform/expected.h>
#include <platform/store/storeerror.h>

#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace tarnwick::platform {
class ManagedObjectModel;
class ObjectContext;
class PersistentStore;
} // namespace tarnwick::platform

namespace tarnwick {

/// The private store of one import: the document model over one in-memory store, into which
/// the steps write, each in a fresh background context, and which the import finally writes to
/// the new document file.
class ImportContainer {
public:
    explicit ImportContainer(std::shared_ptr<const platform::ManagedObjectModel> model);
    ~ImportContainer();
    ImportContainer(const ImportContainer &) = delete;
    ImportContainer &operator=(const ImportContainer &) = delete;

    /// "Document", the name of the model.
    QString name() const;
    /// Adds the one in-memory store; the stores stay empty when that fails.
    platform::Expected<void, platform::StoreError> loadPersistentStores();
    const QList<std::shared_ptr<platform::PersistentStore>> &persistentStores() const
    {
        return m_stores;
    }

    /// Runs `work` on a worker thread with a new context of the first store; `failed` runs there
    /// instead when no context can be made.
    void
    performBackgroundTask(std::function<void(platform::ObjectContext &context)> work,
                          std::function<void(const platform::StoreError &error)> failed = {}) const;

private:
    std::shared_ptr<const platform::ManagedObjectModel> m_model;
    QList<std::shared_ptr<platform::PersistentStore>> m_stores;
};

} // namespace tarnwick
