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
///
/// A store whose objects are only staged for a copy into a document (an import's) is never
/// searched, and each copy gets its texts when the document saves it: such a store's observer
/// leaves the search texts alone, so that they are made once per object instead of twice.
class ManagedObjectContextObserver final {
public:
    /// What is observed: the saves of one context, or of every context of one store.
    using ObserverType =
        std::variant<platform::ObjectContext *, std::shared_ptr<platform::PersistentStore>>;

    /// Whether the saves observed refresh the search texts.
    enum class SearchTexts { Refreshed, Left };

    explicit ManagedObjectContextObserver(ObserverType type,
                                          SearchTexts searchTexts = SearchTexts::Refreshed);
    ~ManagedObjectContextObserver();
    ManagedObjectContextObserver(const ManagedObjectContextObserver &) = delete;
    ManagedObjectContextObserver &operator=(const ManagedObjectContextObserver &) = delete;

    const ObserverType &type() const { return m_type; }

    /// What the observer does before a save of `context`.
    static void stampBeforeSave(platform::ObjectContext &context,
                                SearchTexts searchTexts = SearchTexts::Refreshed);

private:
    void willSaveContext(platform::ObjectContext &context) const;

    ObserverType m_type;
    SearchTexts m_searchTexts;
    QPointer<platform::ObjectContext> m_context;
    int m_hook = 0;
};

} // namespace tarnwick
