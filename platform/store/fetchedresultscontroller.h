#pragma once

#include "fetchrequest.h"
#include "objectcontext.h"

#include "tarnwick_platform_export.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>

namespace tarnwick::platform {

/// A live fetch: the objects of a request, kept matching and in order as the context changes,
/// with one report per event-loop turn. An object that starts or stops matching counts as
/// inserted or deleted, also when the change came through the other end of a relationship.
/// The objects belong to the context: the controller must not outlive it.
class TARNWICK_PLATFORM_EXPORT FetchedResultsController final : public QObject {
    Q_OBJECT

public:
    struct Changes {
        QList<ManagedObject *> inserted;
        QList<ManagedObject *> deleted;
        QList<ManagedObject *> updated;
        /// Objects still fetched whose position changed.
        QList<ManagedObject *> moved;
        /// For updated objects: the changed keys and their values before this turn (it may hold
        /// other objects of the context's change too).
        PreviousValues previousValues;

        bool isEmpty() const
        {
            return inserted.isEmpty() && deleted.isEmpty() && updated.isEmpty() && moved.isEmpty();
        }
    };

    FetchedResultsController(ObjectContext *context, FetchRequest request,
                             QObject *parent = nullptr);
    ~FetchedResultsController() override;

    /// Fetches anew; on failure the result is empty and the error returned.
    Expected<void, StoreError> performFetch();
    /// Takes \a objects as what `performFetch` would have fetched now (the matching objects, in
    /// the request's order): a long list read in steps.
    void setFetchedObjects(QList<ManagedObject *> objects) { m_objects = std::move(objects); }
    const QList<ManagedObject *> &fetchedObjects() const { return m_objects; }
    const FetchRequest &fetchRequest() const { return m_request; }

Q_SIGNALS:
    void didChangeContent(const tarnwick::platform::FetchedResultsController::Changes &changes);

private:
    void contextChanged(const ObjectsChange &change);
    qsizetype insertionIndex(const ManagedObject *object) const;
    /// Whether \a object matches; only for objects of the fetched entities.
    bool belongs(const ManagedObject *object) const;
    bool isFetchedEntity(const ManagedObject *object, const EntityDescription *&last,
                         bool &lastFetched) const;
    /// Puts \a newcomers into the sorted list, each after the objects with equal keys.
    void mergeSorted(QList<ManagedObject *> newcomers);

    QPointer<ObjectContext> m_context;
    FetchRequest m_request;
    std::unique_ptr<ObjectSorter> m_sorter;
    QList<ManagedObject *> m_objects;
    QSet<const EntityDescription *> m_entities;
};

} // namespace tarnwick::platform
