#pragma once

#include <platform/store/fetchrequest.h>
#include <platform/store/objectcontext.h>

#include <QObject>

#include <functional>
#include <memory>

namespace tarnwick {

/// A live list of the objects of type T a fetch finds: fetched once at creation, fetched again
/// after each change of the context that touches the entity, then `updateHandler` is called.
/// A failed fetch leaves the list empty.
template<typename T>
class DBItemsObserver final {
public:
    DBItemsObserver(platform::ObjectContext &context, const platform::Predicate &predicate,
                    const QList<platform::SortDescriptor> &sortDescriptors,
                    platform::FetchRequest fetchRequest)
        : m_context(&context)
        , m_request(std::move(fetchRequest))
    {
        m_request.predicate = predicate;
        m_request.sortDescriptors = sortDescriptors;
        fetch();
        QObject::connect(&context, &platform::ObjectContext::objectsDidChange, &m_receiver,
                         [this](const platform::ObjectsChange &change) {
                             if (!touchesEntity(change))
                                 return;
                             fetch();
                             m_updateHandler();
                         });
    }
    DBItemsObserver(const DBItemsObserver &) = delete;
    DBItemsObserver &operator=(const DBItemsObserver &) = delete;

    platform::ObjectContext *context() const { return m_context; }
    const QList<T *> &fetchedObjects() const { return m_objects; }
    void setUpdateHandler(std::function<void()> handler) { m_updateHandler = std::move(handler); }

private:
    void fetch()
    {
        m_objects.clear();
        const auto fetched = m_context->fetch(m_request);
        if (!fetched)
            return;
        for (platform::ManagedObject *object : *fetched) {
            if (T *typed = dynamic_cast<T *>(object))
                m_objects.append(typed);
        }
    }

    bool touchesEntity(const platform::ObjectsChange &change) const
    {
        const platform::EntityDescription *entity = m_context->model().entity(m_request.entityName);
        for (const QList<platform::ManagedObject *> *list :
             {&change.inserted, &change.updated, &change.deleted}) {
            for (const platform::ManagedObject *object : *list) {
                if (!entity || object->entity().isKindOf(entity))
                    return true;
            }
        }
        return false;
    }

    platform::ObjectContext *m_context;
    platform::FetchRequest m_request;
    QList<T *> m_objects;
    std::function<void()> m_updateHandler = [] {};
    QObject m_receiver;
};

} // namespace tarnwick
