#include "importcontainer.h"

#include <platform/store/objectcontext.h>
#include <platform/store/persistentstore.h>
#include <platform/store/storemodel.h>

namespace tarnwick {

ImportContainer::ImportContainer(std::shared_ptr<const platform::ManagedObjectModel> model)
    : m_model(std::move(model))
{}

ImportContainer::~ImportContainer() = default;

QString ImportContainer::name() const
{
    return m_model ? m_model->name() : QString();
}

platform::Expected<void, platform::StoreError> ImportContainer::loadPersistentStores()
{
    auto store = platform::PersistentStore::openInMemory(m_model);
    if (!store)
        return platform::Unexpected(store.error());
    m_stores.append(std::move(*store));
    return {};
}

void ImportContainer::performBackgroundTask(
    std::function<void(platform::ObjectContext &context)> work,
    std::function<void(const platform::StoreError &error)> failed) const
{
    if (!m_stores.isEmpty())
        platform::ObjectContext::performBackgroundTask(m_stores.first(), std::move(work),
                                                       std::move(failed));
}

} // namespace tarnwick
