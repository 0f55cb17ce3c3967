#include "fetchedresultscontroller.h"

#include <algorithm>
#include <iterator>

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

namespace {

/// Where each object stands in \a objects.
QHash<const ManagedObject *, qsizetype> positions(const QList<ManagedObject *> &objects)
{
    QHash<const ManagedObject *, qsizetype> result;
    result.reserve(objects.size());
    for (qsizetype i = 0; i < objects.size(); ++i)
        result.insert(objects.at(i), i);
    return result;
}

/// Up to this many changed objects are looked for and put back one by one; more, and the list
/// is indexed and merged once, so that a turn changing thousands of a long list's objects does
/// not walk the list once per object.
constexpr qsizetype fewChanges = 16;

} // namespace

void FetchedResultsController::contextChanged(const ObjectsChange &change)
{
    Changes changes;
    if (!change.deleted.isEmpty()) {
        QSet<const ManagedObject *> gone;
        for (ManagedObject *object : change.deleted) {
            if (m_members.remove(object)) {
                gone.insert(object);
                changes.deleted.append(object);
            }
        }
        if (!gone.isEmpty())
            m_objects.removeIf([&gone](ManagedObject *object) { return gone.contains(object); });
    }
    // Take every changed object out, then put the matching ones back where they sort now.
    QList<ManagedObject *> changed;
    QHash<ManagedObject *, qsizetype> oldIndex;
    for (const QList<ManagedObject *> *list : {&change.inserted, &change.updated}) {
        for (ManagedObject *object : *list) {
            if (m_entities.contains(&object->entity()) && !oldIndex.contains(object)) {
                oldIndex.insert(object, m_members.contains(object) ? 0 : -1);
                changed.append(object);
            }
        }
    }
    if (changed.isEmpty() && changes.isEmpty())
        return;
    const bool many = changed.size() > fewChanges;
    {
        QHash<const ManagedObject *, qsizetype> before;
        if (many)
            before = positions(m_objects);
        for (ManagedObject *object : std::as_const(changed)) {
            qsizetype &index = oldIndex[object];
            if (index >= 0)
                index = many ? before.value(object, -1) : m_objects.indexOf(object);
        }
    }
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
    if (sorted && entering.size() > fewChanges) {
        // As inserting them one by one after equal keys does: a stable sort of the newcomers,
        // merged in after the equal ones that stayed.
        QList<ManagedObject *> newcomers = entering;
        m_sorter->sort(newcomers);
        QList<ManagedObject *> merged;
        merged.reserve(m_objects.size() + newcomers.size());
        std::merge(m_objects.cbegin(), m_objects.cend(), newcomers.cbegin(), newcomers.cend(),
                   std::back_inserter(merged),
                   [this](const ManagedObject *left, const ManagedObject *right) {
                       return m_sorter->compare(left, right) < 0;
                   });
        m_objects = std::move(merged);
    } else if (sorted) {
        for (ManagedObject *object : std::as_const(entering))
            m_objects.insert(insertionIndex(object), object);
    } else {
        m_objects.append(entering);
    }
    QHash<const ManagedObject *, qsizetype> after;
    if (sorted && many)
        after = positions(m_objects);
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
            if (sorted && (many ? after.value(object, -1) : m_objects.indexOf(object)) != before)
                changes.moved.append(object);
        }
    }
    // Shared whole: a turn that changed a million fetched objects copies no value of them.
    if (!changes.updated.isEmpty())
        changes.previousValues = change.previousValues;
    if (!changes.isEmpty())
        Q_EMIT didChangeContent(changes);
}

} // namespace tarnwick::platform
