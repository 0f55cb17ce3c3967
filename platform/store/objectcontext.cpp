#include "objectcontext.h"

#include "sqliteconnection.h"
#include "storevalue.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMetaMethod>
#include <QMetaObject>
#include <QThread>
#include <QThreadPool>

#include <sqlite3.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tarnwick::platform {

namespace sv = storevalue;

Expected<std::unique_ptr<ObjectContext>, StoreError>
ObjectContext::create(std::shared_ptr<PersistentStore> store, QObject *parent)
{
    auto connection = store->connect();
    if (!connection)
        return Unexpected(connection.error());
    return std::unique_ptr<ObjectContext>(
        new ObjectContext(std::move(store), std::move(*connection), parent));
}

ObjectContext::ObjectContext(std::shared_ptr<PersistentStore> store,
                             std::shared_ptr<sqlite::Connection> connection, QObject *parent)
    : QObject(parent)
    , m_store(std::move(store))
    , m_connection(std::move(connection))
{
    qRegisterMetaType<ObjectsChange>();
    qRegisterMetaType<SavedChanges>();
    m_store->addContext(this);
}

ObjectContext::~ObjectContext()
{
    m_store->removeContext(this);
}

bool ObjectContext::isOnContextThread() const
{
    return QThread::currentThread() == thread();
}

StoreError ObjectContext::wrongThread() const
{
    return {StoreError::Code::WrongThread, 0,
            u"The context belongs to another thread; use performAndWait()"_s};
}

quint64 ObjectContext::registryKey(const EntityDescription &entity, qint64 primaryKey)
{
    return (quint64(entity.root()->entityId()) << 48) | quint64(primaryKey);
}

ManagedObject *ObjectContext::registered(const EntityDescription &entity, qint64 primaryKey) const
{
    return m_registry.find(entity.root()->entityId(), primaryKey);
}

ObjectContext::SlotPool::~SlotPool()
{
    std::allocator<ManagedObject::Slot> allocator;
    for (const auto &[slots, count] : m_chunks)
        allocator.deallocate(slots, count);
}

ManagedObject::Slot *ObjectContext::SlotPool::allocate(std::size_t count)
{
    std::allocator<ManagedObject::Slot> allocator;
    if (count > chunkSlots / 4) {
        // A large one gets a chunk of its own, kept before the chunk being filled.
        ManagedObject::Slot *slots = allocator.allocate(count);
        m_chunks.insert(m_chunks.empty() ? m_chunks.end() : std::prev(m_chunks.end()),
                        {slots, count});
        return slots;
    }
    if (m_chunks.empty() || m_used + count > m_chunks.back().second) {
        m_chunks.emplace_back(allocator.allocate(chunkSlots), chunkSlots);
        m_used = 0;
    }
    ManagedObject::Slot *slots = m_chunks.back().first + m_used;
    m_used += count;
    return slots;
}

void ObjectContext::makeSlots(ManagedObject &object, const EntityDescription &entity)
{
    const auto links = std::size_t(entity.relationshipCount());
    // Only entities too large for the block of set values give a new object a slot per
    // attribute; the others keep what is set in that block, the rest is the defaults.
    const auto values =
        std::size_t(entity.attributeCount()) > ManagedObject::ChangedAttributes::placeLimit
            ? std::size_t(entity.attributeCount())
            : 0;
    ManagedObject::Slot *slots = links + values > 0 ? m_slotPool.allocate(links + values) : nullptr;
    for (const PropertyDescription *property : entity.properties()) {
        const auto place = std::size_t(property->place);
        if (!property->isAttribute())
            new (slots + place) ManagedObject::Slot(property->kind);
        else if (values > 0)
            new (slots + links + place) ManagedObject::Slot(QVariant(property->initialValue));
    }
    object.m_slots = links > 0 ? slots : nullptr;
    object.m_values = values > 0 ? slots + links : nullptr;
}

ManagedObject *ObjectContext::adopt(std::unique_ptr<ManagedObject> object)
{
    ManagedObject *raw = object.get();
    raw->m_context = this;
    m_registry.insert(raw->m_entity->root()->entityId(), raw->m_primaryKey, raw);
    m_objects.push_back(std::move(object));
    return raw;
}

ManagedObject *ObjectContext::insertObject(const QString &entityName)
{
    Q_ASSERT(isOnContextThread());
    const EntityDescription *entity = model().entity(entityName);
    if (!entity || entity->isAbstract()) {
        qWarning() << "Cannot insert an object of entity" << entityName;
        return nullptr;
    }
    std::unique_ptr<ManagedObject> object = entity->makeObject();
    object->m_entity = entity;
    object->m_primaryKey = m_store->nextPrimaryKey(*entity);
    object->m_inserted = true;
    makeSlots(*object, *entity);
    ManagedObject *raw = adopt(std::move(object));
    noteInserted(*raw);
    raw->awakeFromInsert();
    return raw;
}

void ObjectContext::noteInserted(ManagedObject &object)
{
    m_inserted.append(&object);
    m_pending.inserted.append(&object);
    m_pending.deleted.removeOne(&object);
    // Noted for the step the insertion goes into: registering it may close that step (an undo
    // manager that does not group by turns makes each registration a step of its own).
    const bool undoable = m_undoManager && m_undoManager->isUndoRegistrationEnabled();
    if (undoable)
        followUndoStep();
    const quint64 step = m_undoStep.serial;
    if (undoable && m_insertionBatch)
        m_insertionBatch->push_back(&object);
    else
        registerUndoOfExistence(object, false);
    if (undoable && m_undoManager && m_undoManager->stepSerial() == step)
        m_undoStep.inserted.insert(&object);
    scheduleNotification();
}

void ObjectContext::noteDeleted(ManagedObject &object)
{
    m_deleted.append(&object);
    if (m_pending.inserted.removeOne(&object)) {
        // Inserted and deleted in the same turn: nobody has seen it.
    } else if (!m_pending.deleted.contains(&object)) {
        m_pending.deleted.append(&object);
    }
    m_pending.updated.removeOne(&object);
    scheduleNotification();
}

void ObjectContext::markDeleted(ManagedObject &object, bool deleted)
{
    if (object.m_deleted == deleted)
        return;
    object.m_deleted = deleted;
    if (deleted) {
        noteDeleted(object);
    } else {
        m_deleted.removeOne(&object);
        if (!m_pending.deleted.removeOne(&object)) {
            if (!m_pending.inserted.contains(&object))
                m_pending.inserted.append(&object);
        }
        scheduleNotification();
    }
}

void ObjectContext::deleteObject(ManagedObject *object)
{
    Q_ASSERT(isOnContextThread());
    if (!object || object->m_context != this || object->m_deleted)
        return;
    QList<ManagedObject *> cascade;
    for (const PropertyDescription *property : object->m_entity->properties()) {
        if (!property->isRelationship())
            continue;
        if (property->deleteRule == DeleteRule::Cascade) {
            if (property->isToOne()) {
                if (ManagedObject *target = object->toOne(*property))
                    cascade.append(target);
            } else {
                cascade += object->toMany(*property);
            }
        }
        if (property->isToOne())
            object->setToOne(*property, nullptr);
        else
            object->setToMany(*property, {});
    }
    nullifyReferencesTo(*object);
    markDeleted(*object, true);
    registerUndoOfExistence(*object, true);
    for (ManagedObject *target : std::as_const(cascade))
        deleteObject(target);
}

void ObjectContext::nullifyReferencesTo(ManagedObject &object)
{
    QList<const PropertyDescription *> oneWay;
    for (const EntityDescription *entity : model().entities()) {
        for (const PropertyDescription *property : entity->properties()) {
            if (property->owner == entity && property->isRelationship() && !property->inverse &&
                object.m_entity->isKindOf(property->destination))
                oneWay.append(property);
        }
    }
    if (oneWay.isEmpty())
        return;
    // A copy: nullifying may load objects into the registry.
    const QList<ManagedObject *> owners = m_registry.values();
    for (ManagedObject *owner : owners) {
        if (owner->m_deleted)
            continue;
        for (const PropertyDescription *property : std::as_const(oneWay)) {
            if (!owner->m_entity->isKindOf(property->owner))
                continue;
            const ManagedObject::Slot &slot = owner->link(*property);
            if (property->isToOne()) {
                const bool points =
                    slot.isLoaded() ? slot.target() == &object
                                    : slot.key() == object.m_primaryKey &&
                                          object.m_entity->root() == property->destination->root();
                if (points)
                    owner->primitiveSetToOne(*property, nullptr);
            } else if (slot.isLoaded() && slot.targets().contains(&object)) {
                owner->primitiveRemove(*property, &object);
            }
        }
    }
}

void ObjectContext::willChange(ManagedObject &object, const PropertyDescription &property)
{
    // The previous value is taken only when someone will read it: holding it makes the next
    // change of a to-many list copy the list.
    const bool undoable = m_undoManager && m_undoManager->isUndoRegistrationEnabled() &&
                          needsUndoRecord(object, property.index);
    std::optional<QVariant> previous;
    const auto read = [&]() -> const QVariant & {
        if (!previous)
            previous = object.slotValue(property);
        return *previous;
    };
    if (!object.m_inserted)
        m_pending.previousValues.insertIfAbsent(&object, property, read);
    if (undoable)
        registerUndo(object, property, read());
    object.m_dirty.insert(property.index);
    if (!object.m_inserted && !object.m_deleted)
        m_updated.insert(&object);
    // Each look-up of a table of a million objects is a trip to memory: a new object is mostly
    // among the turn's insertions, a stored one mostly not, and a second change of either is
    // found at once.
    if (object.m_deleted) {
    } else if (object.m_inserted) {
        if (!m_pending.inserted.contains(&object))
            m_pending.updated.append(&object);
    } else if (m_pending.updated.append(&object) && m_pending.inserted.contains(&object)) {
        m_pending.updated.dropLast();
    }
    scheduleNotification();
}

void ObjectContext::registerUndo(ManagedObject &object, const PropertyDescription &property,
                                 const QVariant &previous)
{
    if (!m_undoManager || !m_undoManager->isUndoRegistrationEnabled())
        return;
    // Undo sets the one end back without inverse upkeep: the other end has its own record.
    m_undoManager->registerUndo(&object, [context = QPointer<ObjectContext>(this), target = &object,
                                          property = &property, previous] {
        if (context)
            context->revertChange(*target, *property, previous);
    });
}

void ObjectContext::followUndoStep()
{
    if (m_undoStep.manager == m_undoManager.data() &&
        m_undoStep.serial == m_undoManager->stepSerial())
        return;
    m_undoStep.manager = m_undoManager.data();
    m_undoStep.serial = m_undoManager->stepSerial();
    m_undoStep.inserted.clear();
    m_undoStep.slots.clear();
}

// A step is undone by setting each slot it changed back to the value it had before the step,
// which the slot's first record holds: later records of the same slot would only be set and
// overwritten on the way. An object the step inserted needs no records at all: undoing the step
// deletes it, and redoing brings it back as the step left it. Without this, a step that adds
// thousands of payments to one account kept a copy of the account's growing list per payment.
bool ObjectContext::needsUndoRecord(const ManagedObject &object, int propertyIndex)
{
    followUndoStep();
    if (m_undoStep.inserted.contains(&object))
        return false;
    const std::pair<const ManagedObject *, int> slot(&object, propertyIndex);
    if (m_undoStep.slots.contains(slot))
        return false;
    m_undoStep.slots.insert(slot);
    return true;
}

void ObjectContext::registerUndoOfExistence(ManagedObject &object, bool deleted)
{
    if (!m_undoManager || !m_undoManager->isUndoRegistrationEnabled())
        return;
    m_undoManager->registerUndo(
        &object, [context = QPointer<ObjectContext>(this), target = &object, deleted] {
            if (context)
                context->setDeletedByUndo(*target, !deleted);
        });
}

void ObjectContext::revertChange(ManagedObject &object, const PropertyDescription &property,
                                 const QVariant &value)
{
    switch (property.kind) {
    case PropertyDescription::Kind::Attribute:
        object.primitiveSetAttribute(property, value);
        break;
    case PropertyDescription::Kind::ToOne:
        object.primitiveSetToOne(property,
                                 value.isValid() ? value.value<ManagedObject *>() : nullptr);
        break;
    case PropertyDescription::Kind::ToMany:
        object.primitiveSetToMany(property, value.value<QList<ManagedObject *>>());
        break;
    }
}

void ObjectContext::setDeletedByUndo(ManagedObject &object, bool deleted)
{
    restoreExistence(object, deleted);
    registerUndoOfExistence(object, deleted);
}

void ObjectContext::beginInsertionsAsOneUndo()
{
    if (!m_insertionBatch)
        m_insertionBatch.emplace();
}

void ObjectContext::endInsertionsAsOneUndo()
{
    if (!m_insertionBatch)
        return;
    auto objects =
        std::make_shared<const std::vector<ManagedObject *>>(std::move(*m_insertionBatch));
    m_insertionBatch.reset();
    if (!objects->empty())
        registerUndoOfExistences(std::move(objects), false);
}

// An action per inserted object cost a closure each (about a hundred bytes) for as long as the
// step stays undoable: an import of 100,000 payments held half a million of them.
void ObjectContext::registerUndoOfExistences(
    std::shared_ptr<const std::vector<ManagedObject *>> objects, bool deleted)
{
    if (!m_undoManager || !m_undoManager->isUndoRegistrationEnabled())
        return;
    m_undoManager->registerUndo(
        this, [context = QPointer<ObjectContext>(this), objects = std::move(objects), deleted] {
            if (!context)
                return;
            // In the order separate actions would run: undone last insertion first, redone in
            // the order they were made.
            if (deleted) {
                for (ManagedObject *object : *objects)
                    context->restoreExistence(*object, false);
            } else {
                for (auto it = objects->rbegin(); it != objects->rend(); ++it)
                    context->restoreExistence(**it, true);
            }
            context->registerUndoOfExistences(objects, !deleted);
        });
}

void ObjectContext::restoreExistence(ManagedObject &object, bool deleted)
{
    if (!deleted && !registered(*object.m_entity, object.m_primaryKey)) {
        // Its deletion was saved: the same object comes back as a new row with the same key.
        object.m_inserted = true;
        m_registry.insert(object.m_entity->root()->entityId(), object.m_primaryKey, &object);
        m_inserted.append(&object);
    }
    markDeleted(object, deleted);
}

void ObjectContext::setUndoManager(UndoManager *undoManager)
{
    m_undoManager = undoManager;
}

void ObjectContext::scheduleNotification()
{
    // Every change passes here, so this is where it is counted.
    ++m_changeCount;
    if (m_notificationScheduled)
        return;
    m_notificationScheduled = true;
    QMetaObject::invokeMethod(this, &ObjectContext::processPendingChanges, Qt::QueuedConnection);
}

void ObjectContext::processPendingChanges()
{
    m_notificationScheduled = false;
    if (m_pending.isEmpty()) {
        m_pending.previousValues = {};
        return;
    }
    PendingChanges pending = std::move(m_pending);
    m_pending = {};
    ObjectsChange change{pending.inserted.list(), pending.updated.list(), pending.deleted.list(),
                         std::move(pending.previousValues)};
    change.previousValues.keepOnly([&pending](const ManagedObject *object) {
        return pending.updated.contains(const_cast<ManagedObject *>(object));
    });
    Q_EMIT objectsDidChange(change);
}

bool ObjectContext::hasChanges() const
{
    // Asked before every save: the lists are not built just to see whether one is empty.
    const auto isInserted = [](const ManagedObject *object) { return !object->m_deleted; };
    const auto isDeleted = [](const ManagedObject *object) { return !object->m_inserted; };
    const auto isUpdated = [](const ManagedObject *object) { return object->isUpdated(); };
    return std::any_of(m_inserted.cbegin(), m_inserted.cend(), isInserted) ||
           std::any_of(m_deleted.list().cbegin(), m_deleted.list().cend(), isDeleted) ||
           std::any_of(m_updated.cbegin(), m_updated.cend(), isUpdated);
}

QList<ManagedObject *> ObjectContext::insertedObjects() const
{
    QList<ManagedObject *> objects;
    for (ManagedObject *object : m_inserted) {
        if (!object->m_deleted)
            objects.append(object);
    }
    return objects;
}

QList<ManagedObject *> ObjectContext::updatedObjects() const
{
    QList<ManagedObject *> objects;
    for (ManagedObject *object : m_updated) {
        if (object->isUpdated())
            objects.append(object);
    }
    return objects;
}

QList<ManagedObject *> ObjectContext::deletedObjects() const
{
    QList<ManagedObject *> objects;
    for (ManagedObject *object : m_deleted.list()) {
        if (!object->m_inserted)
            objects.append(object);
    }
    return objects;
}

ObjectContext::WiderPageCache::WiderPageCache(WiderPageCache &&other) noexcept
    : m_connection(std::move(other.m_connection))
    , m_before(other.m_before)
{
    other.m_connection = nullptr;
}

ObjectContext::WiderPageCache &
ObjectContext::WiderPageCache::operator=(WiderPageCache &&other) noexcept
{
    if (this != &other) {
        WiderPageCache ended(std::move(*this));
        m_connection = std::move(other.m_connection);
        m_before = other.m_before;
        other.m_connection = nullptr;
    }
    return *this;
}

ObjectContext::WiderPageCache::~WiderPageCache()
{
    if (!m_connection)
        return;
    // A smaller limit lets go of the pages above it at once.
    std::lock_guard lock(m_connection->mutex());
    m_connection->execute(u"PRAGMA cache_size=%1"_s.arg(m_before));
}

ObjectContext::WiderPageCache ObjectContext::keepPagesRead(qint64 kibibytes)
{
    Q_ASSERT(isOnContextThread());
    WiderPageCache wider;
    std::lock_guard lock(m_connection->mutex());
    const auto pragma = [this](const QString &name) -> std::optional<qint64> {
        sqlite::Statement *statement = m_connection->prepare(u"PRAGMA "_s + name);
        if (!statement)
            return std::nullopt;
        std::optional<qint64> value;
        if (statement->step() == SQLITE_ROW)
            value = statement->columnInt(0);
        statement->reset();
        return value;
    };
    const std::optional<qint64> before = pragma(u"cache_size"_s);
    if (!before)
        return wider;
    // Negative limits are in KiB, positive ones in pages.
    qint64 keptBefore = -*before;
    if (*before >= 0) {
        const std::optional<qint64> pageSize = pragma(u"page_size"_s);
        if (!pageSize)
            return wider;
        keptBefore = *before * *pageSize / 1024;
    }
    if (keptBefore >= kibibytes)
        return wider;
    if (m_connection->execute(u"PRAGMA cache_size=%1"_s.arg(-kibibytes)) != SQLITE_OK)
        return wider;
    wider.m_connection = m_connection;
    wider.m_before = *before;
    return wider;
}

int ObjectContext::addWillSaveHook(WillSaveHook hook)
{
    const int handle = m_nextHook++;
    m_hooks.insert(handle, std::move(hook));
    return handle;
}

void ObjectContext::removeWillSaveHook(int handle)
{
    m_hooks.remove(handle);
}

void ObjectContext::performAndWait(const std::function<void()> &work)
{
    if (isOnContextThread()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(
        this, [&work] { work(); }, Qt::BlockingQueuedConnection);
}

void ObjectContext::performBackgroundTask(std::shared_ptr<PersistentStore> store,
                                          std::function<void(ObjectContext &context)> work,
                                          std::function<void(const StoreError &error)> failed)
{
    QThreadPool::globalInstance()->start(
        [store = std::move(store), work = std::move(work), failed = std::move(failed)] {
            auto context = create(store);
            if (!context) {
                qWarning() << "No background context:" << context.error().detail;
                if (failed)
                    failed(context.error());
                return;
            }
            work(**context);
        });
}

void ObjectContext::perform(std::function<void()> work)
{
    QMetaObject::invokeMethod(
        this, [work = std::move(work)] { work(); }, Qt::QueuedConnection);
}

void ObjectContext::mergeSavedChanges(const SavedChanges &changes)
{
    if (!changes.deleted.isEmpty()) {
        QSet<ManagedObject *> gone;
        for (const ObjectId &id : changes.deleted) {
            const EntityDescription *entity = model().entityWithId(id.entityId);
            ManagedObject *object = entity ? registered(*entity, id.primaryKey) : nullptr;
            if (object && !object->m_deleted)
                gone.insert(object);
        }
        m_registry.forEach([&gone](ManagedObject *object) {
            if (gone.contains(object))
                return;
            for (const PropertyDescription *property : object->m_entity->properties()) {
                if (property->isAttribute())
                    continue;
                ManagedObject::Slot &slot = object->link(*property);
                if (property->isToOne() && slot.isLoaded() && gone.contains(slot.target())) {
                    slot.target() = nullptr;
                    slot.key() = 0;
                } else if (property->isToMany() && slot.isLoaded()) {
                    slot.targets().removeIf([&gone](ManagedObject *t) { return gone.contains(t); });
                }
            }
        });
        for (ManagedObject *object : std::as_const(gone)) {
            object->m_deleted = true;
            m_registry.remove(object->m_entity->root()->entityId(), object->m_primaryKey);
            m_updated.remove(object);
            m_pending.updated.removeOne(object);
            if (!m_pending.deleted.contains(object))
                m_pending.deleted.append(object);
        }
    }
    for (const ObjectId &id : changes.updated) {
        const EntityDescription *entity = model().entityWithId(id.entityId);
        ManagedObject *object = entity ? registered(*entity, id.primaryKey) : nullptr;
        if (object && !object->hasChanges())
            refreshObject(object);
    }
    // New rows are read a thousand at a time: a master-data set brings thousands at once, and
    // one query each would hold up this context's thread. They are read only for whoever hears
    // of this context's changes: unheard, they would only be objects made to be dropped (a
    // reading thread's context took in every row the other threads saved), and a fetch reads
    // them from the store as it reads any row.
    const QList<ObjectId> none;
    const QList<ObjectId> &inserted =
        isSignalConnected(QMetaMethod::fromSignal(&ObjectContext::objectsDidChange))
            ? changes.inserted
            : none;
    QSet<quint64> unknown;
    QHash<const EntityDescription *, QStringList> keysByTable;
    for (const ObjectId &id : inserted) {
        const EntityDescription *entity = model().entityWithId(id.entityId);
        if (!entity || registered(*entity, id.primaryKey))
            continue;
        unknown.insert(registryKey(*entity, id.primaryKey));
        keysByTable[entity->root()].append(QString::number(id.primaryKey));
    }
    for (auto table = keysByTable.cbegin(); table != keysByTable.cend(); ++table) {
        std::lock_guard lock(m_connection->mutex());
        const TableLayout &layout = tableLayout(*table.key());
        sqlite::Statement *statement = m_connection->prepare(
            u"SELECT %1 FROM %2 t WHERE t.Z_PK IN (SELECT value FROM json_each(?))"_s.arg(
                layout.select, layout.table));
        if (!statement)
            continue;
        constexpr qsizetype chunk = 1000;
        for (qsizetype first = 0; first < table.value().size(); first += chunk) {
            statement->bindText(1, u'[' + table.value().mid(first, chunk).join(u',') + u']');
            while (statement->step() == SQLITE_ROW)
                materialize(*statement, layout);
            statement->reset();
        }
    }
    for (const ObjectId &id : inserted) {
        const EntityDescription *entity = model().entityWithId(id.entityId);
        if (!entity || !unknown.contains(registryKey(*entity, id.primaryKey)))
            continue;
        if (ManagedObject *object = registered(*entity, id.primaryKey)) {
            if (!m_pending.inserted.contains(object))
                m_pending.inserted.append(object);
        }
    }
    // To-many lists of unchanged objects may have gained or lost members: read them again
    // when next asked.
    m_registry.forEach([](ManagedObject *object) {
        if (object->hasChanges())
            return;
        for (const PropertyDescription *property : object->m_entity->properties()) {
            if (!property->isToMany())
                continue;
            ManagedObject::Slot &slot = object->link(*property);
            if (slot.isLoaded()) {
                slot.setLoaded(false);
                slot.targets().clear();
            }
        }
    });
    scheduleNotification();
}

} // namespace tarnwick::platform
