#pragma once

#include <platform/store/fetchedresultscontroller.h>
#include <platform/store/fetchrequest.h>
#include <platform/store/objectcontext.h>

#include <functional>
#include <memory>

namespace tarnwick {

/// A live list of the objects of type T a fetch finds: fetched once at creation and kept up to
/// date by a fetched-results controller, which calls `updateHandler` once for each change of
/// the fetched objects. A failed first fetch leaves the list empty.
template<typename T>
class DBItemsObserver final {
public:
    DBItemsObserver(platform::ObjectContext &context, const platform::Predicate &predicate,
                    const QList<platform::SortDescriptor> &sortDescriptors,
                    platform::FetchRequest fetchRequest)
        : m_context(&context)
    {
        fetchRequest.sortDescriptors = sortDescriptors;
        fetchRequest.predicate = predicate;
        m_controller =
            std::make_unique<platform::FetchedResultsController>(&context, std::move(fetchRequest));
        QObject::connect(m_controller.get(), &platform::FetchedResultsController::didChangeContent,
                         m_controller.get(), [this] { m_updateHandler(); });
        // A failure is dropped: the observer exists with an empty result.
        (void)m_controller->performFetch();
    }
    DBItemsObserver(const DBItemsObserver &) = delete;
    DBItemsObserver &operator=(const DBItemsObserver &) = delete;

    platform::ObjectContext *context() const { return m_context; }
    const platform::FetchedResultsController &controller() const { return *m_controller; }
    QList<T *> fetchedObjects() const
    {
        QList<T *> objects;
        for (platform::ManagedObject *object : m_controller->fetchedObjects()) {
            if (T *typed = dynamic_cast<T *>(object))
                objects.append(typed);
        }
        return objects;
    }
    void setUpdateHandler(std::function<void()> handler) { m_updateHandler = std::move(handler); }

private:
    platform::ObjectContext *m_context;
    std::function<void()> m_updateHandler = [] {};
    std::unique_ptr<platform::FetchedResultsController> m_controller;
};

} // namespace tarnwick
