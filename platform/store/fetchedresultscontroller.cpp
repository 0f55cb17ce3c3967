#include "fetchedresultscontroller.h"

namespace tarnwick::platform {

FetchedResultsController::FetchedResultsController(ObjectContext *context, FetchRequest request,
                                                   QObject *parent)
    : QObject(parent)
    , m_context(context)
    , m_request(std::move(request))
    , m_sorter(std::make_unique<ObjectSorter>(m_request.sortDescriptors))
{
    if (const EntityDescription *entity = context->model().entity(m_request.entityName)) {
        if (m_request.includesSubentities) {
            for (const EntityDescription *member : entity->family())
                m_entities.insert(member);
        } else {
            m_entities.insert(entity);
        }
    }
    connect(context, &ObjectContext::objectsDidChange, this,
            &FetchedResultsController::contextChanged);
}

FetchedResultsController::~FetchedResultsController() = default;

Expected<void, StoreError> FetchedResultsController::performFetch()
{
    m_objects.clear();
    m_members.clear();
    if (!m_context)
        return Unexpected(StoreError{StoreError::Code::FetchFailed, 0, {}});
    FetchRequest request = m_request;
    request.limit = 0;
    auto fetched = m_context->fetch(request);
    if (!fetched)
        return Unexpected(fetched.error());
    m_objects = *fetched;
    for (ManagedObject *object : std::as_const(m_objects))
        m_members.insert(object);
    return {};
}

bool FetchedResultsController::belongs(const ManagedObject *object) const
{
    return !object->isDeleted() && m_entities.contains(&object->entity()) &&
           m_request.predicate.evaluate(object);
}

qsizetype FetchedResultsController::insertionIndex(const ManagedObject *object) const
{
    if (m_request.sortDescriptors.isEmpty())
        return m_objects.size();
    // After equal keys, like a stable sort of the whole list.
    qsizetype low = 0;
    qsizetype high = m_objects.size();
    while (low < high) {
        const qsizetype middle = (low + high) / 2;
        if (m_sorter->compare(m_objects.at(middle), object) <= 0)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

void FetchedResultsController::contextChanged(const ObjectsChange &change)
{
    Changes changes;
    for (ManagedObject *object : change.deleted) {
        if (m_members.remove(object)) {
            m_objects.removeOne(object);
            changes.deleted.append(object);
        }
    }
    // Take every changed object out, then put the matching ones back where they sort now.
    QList<ManagedObject *> changed;
    QHash<ManagedObject *, qsizetype> oldIndex;
    for (const QList<ManagedObject *> *list : {&change.inserted, &change.updated}) {
        for (ManagedObject *object : *list) {
            if (m_entities.contains(&object->entity()) && !oldIndex.contains(object)) {
                oldIndex.insert(object,
                                m_members.contains(object) ? m_objects.indexOf(object) : -1);
                changed.append(object);
            }
        }
    }
    if (changed.isEmpty() && changes.isEmpty())
        return;
    const bool sorted = !m_request.sortDescriptors.isEmpty();
    QSet<ManagedObject *> leaving;
    QList<ManagedObject *> entering;
    for (ManagedObject *object : std::as_const(changed)) {
        const bool member = oldIndex.value(object) >= 0;
        const bool matches = belongs(object);
        if (member && (!matches || sorted))
            leaving.insert(object);
        if (matches && (!member || sorted))
            entering.append(object);
    }
    if (!leaving.isEmpty())
        m_objects.removeIf([&leaving](ManagedObject *object) { return leaving.contains(object); });
    for (ManagedObject *object : std::as_const(entering))
        m_objects.insert(insertionIndex(object), object);
    for (ManagedObject *object : std::as_const(changed)) {
        const qsizetype before = oldIndex.value(object);
        const bool matches = belongs(object);
        if (before < 0 && matches) {
            m_members.insert(object);
            changes.inserted.append(object);
        } else if (before >= 0 && !matches) {
            m_members.remove(object);
            changes.deleted.append(object);
        } else if (before >= 0) {
            changes.updated.append(object);
            changes.previousValues.insert(object, change.previousValues.value(object));
            if (sorted && m_objects.indexOf(object) != before)
                changes.moved.append(object);
        }
    }
    if (!changes.isEmpty())
        Q_EMIT didChangeContent(changes);
}

} // namespace tarnwick::platform
