#pragma once

#include <QPointer>

#include <memory>
#include <variant>

namespace tarnwick::platform {
class ObjectContext;
class PersistentStore;
} // namespace tarnwick::platform

namespace tarnwick {

/// Stamps the modification date and user on every changed object that carries creation data
/// and refreshes the search texts of searchable objects, inside each save of one context or of
/// every context of one store. The changes are written by that same save.
class ManagedObjectContextObserver final {
public:
    /// What is observed: the saves of one context, or of every context of one store.
    using ObserverType =
        std::variant<platform::ObjectContext *, std::shared_ptr<platform::PersistentStore>>;

    explicit ManagedObjectContextObserver(ObserverType type);
    ~ManagedObjectContextObserver();
    ManagedObjectContextObserver(const ManagedObjectContextObserver &) = delete;
    ManagedObjectContextObserver &operator=(const ManagedObjectContextObserver &) = delete;

    const ObserverType &type() const { return m_type; }

    /// What the observer does before a save of `context`.
    static void stampBeforeSave(platform::ObjectContext &context);

private:
    void willSaveContext(platform::ObjectContext &context) const;

    ObserverType m_type;
    QPointer<platform::ObjectContext> m_context;
    int m_hook = 0;
};

} // namespace tarnwick
