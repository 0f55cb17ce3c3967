#include "fetchedresultscontroller.h"

#include <algorithm>
#include <vector>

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
    if (!m_context)
        return Unexpected(StoreError{StoreError::Code::FetchFailed, 0, {}});
    FetchRequest request = m_request;
    request.limit = 0;
    auto fetched = m_context->fetch(request);
    if (!fetched)
        return Unexpected(fetched.error());
    m_objects = std::move(*fetched);
    return {};
}

bool FetchedResultsController::belongs(const ManagedObject *object) const
{
    return !object->isDeleted() && m_request.predicate.evaluate(object);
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

/// Up to this many changed objects are looked for and put back one by one; more, and the list
/// is walked and merged once, so that a turn changing thousands of a long list's objects does
/// not walk the list once per object.
constexpr qsizetype fewChanges = 16;

/// A changed object of the fetched entities.
struct Changed {
    ManagedObject *object = nullptr;
    /// Where it stood in the list before the turn; -1 when it was not fetched.
    qsizetype before = -1;
    /// Where it stands after the turn; -1 when it is not fetched.
    qsizetype after = -1;
    bool matches = false;
};

/// Which entry of a list of changed objects each object is, for walking a long list once.
using EntryOf = QHash<const ManagedObject *, qsizetype>;

} // namespace

bool FetchedResultsController::isFetchedEntity(const ManagedObject *object,
                                               const EntityDescription *&last,
                                               bool &lastFetched) const
{
    // A turn's objects mostly share one entity: it is looked up once per run of them.
    const EntityDescription *entity = &object->entity();
    if (entity != last) {
        last = entity;
        lastFetched = m_entities.contains(entity);
    }
    return lastFetched;
}

void FetchedResultsController::contextChanged(const ObjectsChange &change)
{
    Changes changes;
    const EntityDescription *lastEntity = nullptr;
    bool lastFetched = false;

    // Deleted objects leave; only those of the fetched entities can have been fetched.
    QList<ManagedObject *> gone;
    for (ManagedObject *object : change.deleted)
        if (isFetchedEntity(object, lastEntity, lastFetched))
            gone.append(object);
    if (!gone.isEmpty() && !m_objects.isEmpty()) {
        if (gone.size() <= fewChanges) {
            for (ManagedObject *object : std::as_const(gone)) {
                if (m_objects.removeOne(object))
                    changes.deleted.append(object);
            }
        } else {
            EntryOf entries;
            entries.reserve(gone.size());
            for (qsizetype i = 0; i < gone.size(); ++i)
                entries.insert(gone.at(i), i);
            std::vector<bool> fetched(std::size_t(gone.size()), false);
            m_objects.removeIf([&entries, &fetched](const ManagedObject *object) {
                const auto found = entries.constFind(object);
                if (found == entries.cend())
                    return false;
                fetched[std::size_t(*found)] = true;
                return true;
            });
            for (qsizetype i = 0; i < gone.size(); ++i)
                if (fetched[std::size_t(i)])
                    changes.deleted.append(gone.at(i));
        }
    }

    // Each inserted or updated object of the fetched entities once, inserted ones first, with
    // whether it matches now (the predicate is evaluated once per object and turn).
    // Not reserved for the whole change: a controller of another entity takes none of it.
    std::vector<Changed> changed;
    for (const QList<ManagedObject *> *list : {&change.inserted, &change.updated})
        for (ManagedObject *object : *list)
            if (isFetchedEntity(object, lastEntity, lastFetched))
                changed.push_back({object, -1, -1, false});
    if (changed.empty() && changes.isEmpty())
        return;
    const bool many = qsizetype(changed.size()) > fewChanges;
    // The context names an object at most once in each list: only one named in both is met
    // twice. Many are indexed only where the list is to be walked or such twins are possible,
    // so that a first fetch's newcomers cost no look-ups.
    const bool inBothLists = !change.inserted.isEmpty() && !change.updated.isEmpty();
    EntryOf entryOf;
    if (many && (inBothLists || !m_objects.isEmpty())) {
        entryOf.reserve(qsizetype(changed.size()));
        // An object named twice keeps its first place.
        std::size_t kept = 0;
        for (std::size_t i = 0; i < changed.size(); ++i) {
            if (entryOf.contains(changed[i].object))
                continue;
            entryOf.insert(changed[i].object, qsizetype(kept));
            changed[kept++] = changed[i];
        }
        changed.resize(kept);
    } else if (inBothLists) {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < changed.size(); ++i) {
            const auto first = changed.begin() + std::ptrdiff_t(kept);
            if (std::find_if(changed.begin(), first, [&](const Changed &entry) {
                    return entry.object == changed[i].object;
                }) == first)
                changed[kept++] = changed[i];
        }
        changed.resize(kept);
    }
    for (Changed &entry : changed)
        entry.matches = belongs(entry.object);

    // Where the changed objects stood; those that leave, and in a sorted list every changed
    // one, are taken out: the matching ones go back where they sort now.
    const bool sorted = !m_request.sortDescriptors.isEmpty();
    const auto takenOut = [sorted](const Changed &entry) { return sorted || !entry.matches; };
    if (!changed.empty() && !m_objects.isEmpty()) {
        if (many) {
            // One walk finds them and closes the gaps they leave.
            qsizetype kept = 0;
            for (qsizetype at = 0; at < m_objects.size(); ++at) {
                ManagedObject *object = m_objects.at(at);
                const auto found = entryOf.constFind(object);
                if (found != entryOf.cend()) {
                    Changed &entry = changed[std::size_t(*found)];
                    entry.before = at;
                    if (takenOut(entry))
                        continue;
                }
                if (kept != at)
                    m_objects[kept] = object;
                ++kept;
            }
            m_objects.resize(kept);
        } else {
            for (Changed &entry : changed)
                entry.before = m_objects.indexOf(entry.object);
            std::vector<qsizetype> out;
            for (const Changed &entry : changed)
                if (entry.before >= 0 && takenOut(entry))
                    out.push_back(entry.before);
            std::sort(out.begin(), out.end(), std::greater<>());
            for (const qsizetype at : out)
                m_objects.remove(at);
        }
    }
    QList<ManagedObject *> entering;
    for (const Changed &entry : changed)
        if (entry.matches && (entry.before < 0 || sorted))
            entering.append(entry.object);
    if (!sorted)
        m_objects.append(entering);
    else if (entering.size() > fewChanges)
        mergeSorted(std::move(entering));
    else
        for (ManagedObject *object : std::as_const(entering))
            m_objects.insert(insertionIndex(object), object);

    // A changed object that stayed has moved when it stands elsewhere in the list now.
    const bool anyStayed =
        sorted && std::any_of(changed.cbegin(), changed.cend(), [](const Changed &entry) {
            return entry.before >= 0 && entry.matches;
        });
    if (anyStayed) {
        if (many) {
            for (qsizetype i = 0; i < m_objects.size(); ++i) {
                const auto found = entryOf.constFind(m_objects.at(i));
                if (found != entryOf.cend())
                    changed[std::size_t(*found)].after = i;
            }
        } else {
            for (Changed &entry : changed)
                if (entry.before >= 0 && entry.matches)
                    entry.after = m_objects.indexOf(entry.object);
        }
    }
    for (const Changed &entry : changed) {
        if (entry.before < 0 && entry.matches) {
            changes.inserted.append(entry.object);
        } else if (entry.before >= 0 && !entry.matches) {
            changes.deleted.append(entry.object);
        } else if (entry.before >= 0) {
            changes.updated.append(entry.object);
            if (sorted && entry.after != entry.before)
                changes.moved.append(entry.object);
        }
    }
    // Shared whole: a turn that changed a million fetched objects copies no value of them.
    if (!changes.updated.isEmpty())
        changes.previousValues = change.previousValues;
    if (!changes.isEmpty())
        Q_EMIT didChangeContent(changes);
}

void FetchedResultsController::mergeSorted(QList<ManagedObject *> newcomers)
{
    // As inserting them one by one after equal keys does: a stable sort of the newcomers, each
    // put after the equal ones that stayed. Each newcomer's keys are read once; its place is
    // found by galloping from the last one's, so that a few newcomers cost a few searches of a
    // long list and many cost one pass over it.
    m_sorter->sort(newcomers);
    const QList<SortDescriptor> &sorts = m_request.sortDescriptors;
    QList<QVariant> keys(sorts.size());
    const auto sortsAfter = [&](const ManagedObject *object) {
        for (qsizetype i = 0; i < sorts.size(); ++i) {
            const int order =
                m_sorter->compareValues(object->value(sorts.at(i).keyPath), keys.at(i), i);
            if (order != 0)
                return order > 0;
        }
        return false;
    };
    const QList<ManagedObject *> stayed = std::move(m_objects);
    m_objects = {};
    m_objects.reserve(stayed.size() + newcomers.size());
    const qsizetype size = stayed.size();
    qsizetype from = 0;
    for (ManagedObject *newcomer : std::as_const(newcomers)) {
        for (qsizetype i = 0; i < sorts.size(); ++i)
            keys[i] = newcomer->value(sorts.at(i).keyPath);
        // The first of the stayed ones from `from` on that sorts after the newcomer.
        qsizetype until = from;
        if (until < size && !sortsAfter(stayed.at(until))) {
            qsizetype low = until;
            qsizetype high = until + 1;
            qsizetype step = 1;
            while (high < size && !sortsAfter(stayed.at(high))) {
                low = high;
                step *= 2;
                high = low + step;
            }
            high = std::min(high, size);
            while (high - low > 1) {
                const qsizetype middle = low + (high - low) / 2;
                if (sortsAfter(stayed.at(middle)))
                    high = middle;
                else
                    low = middle;
            }
            until = high;
        }
        m_objects.append(stayed.cbegin() + from, stayed.cbegin() + until);
        m_objects.append(newcomer);
        from = until;
    }
    m_objects.append(stayed.cbegin() + from, stayed.cend());
}

} // namespace tarnwick::platform
