#pragma once

#include "fetchrequest.h"
#include "lenttargets.h"
#include "managedobject.h"
#include "objectregistry.h"
#include "persistentstore.h"
#include "previousvalues.h"
#include "storeerror.h"
#include "translationcache.h"

#include "../expected.h"
#include "../undomanager.h"
#include "tarnwick_platform_export.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace tarnwick::platform {

namespace sqlite {
class Connection;
class Statement;
} // namespace sqlite

/// The changes of one event-loop turn (or up to `processPendingChanges()`), with the value
/// each changed key had before its first change in that turn.
struct TARNWICK_PLATFORM_EXPORT ObjectsChange {
    QList<ManagedObject *> inserted;
    QList<ManagedObject *> updated;
    QList<ManagedObject *> deleted;
    PreviousValues previousValues;

    bool isEmpty() const { return inserted.isEmpty() && updated.isEmpty() && deleted.isEmpty(); }
};

/// What one save wrote, by object id, for the other contexts of the store.
struct TARNWICK_PLATFORM_EXPORT SavedChanges {
    QList<ObjectId> inserted;
    QList<ObjectId> updated;
    QList<ObjectId> deleted;
};

/// A scratch pad of objects over a store: one connection, one thread (the one it lives in),
/// one object per row. Changes stay here until `save()` writes them in one transaction.
class TARNWICK_PLATFORM_EXPORT ObjectContext final : public QObject {
    Q_OBJECT

public:
    using WillSaveHook = std::function<void(ObjectContext &context)>;

    /// A context on the calling thread.
    static Expected<std::unique_ptr<ObjectContext>, StoreError>
    create(std::shared_ptr<PersistentStore> store, QObject *parent = nullptr);
    ~ObjectContext() override;

    PersistentStore &store() const { return *m_store; }
    std::shared_ptr<PersistentStore> sharedStore() const { return m_store; }
    const ManagedObjectModel &model() const { return m_store->model(); }

    /// A new object with the entity's defaults; null for an unknown or abstract entity.
    ManagedObject *insertObject(const QString &entityName);
    template<typename T>
    T *insert(const QString &entityName)
    {
        return dynamic_cast<T *>(insertObject(entityName));
    }
    /// Marks the object deleted, nullifying every reference to it (one-way ones too) and
    /// deleting along cascading relationships.
    void deleteObject(ManagedObject *object);

    /// Stored rows merged with this context's unsaved changes: inserted objects that match are
    /// in, changed ones are judged by their current values, deleted ones are out.
    Expected<QList<ManagedObject *>, StoreError> fetch(const FetchRequest &request);
    Expected<qsizetype, StoreError> count(const FetchRequest &request);
    /// One step of reading a long list: what `fetchStored` read.
    struct StoredRows {
        /// The matching objects among the rows read, in the order of their keys.
        QList<ManagedObject *> objects;
        /// The key of the last row read, matching or not: where the next step goes on.
        qint64 lastKey = 0;
        /// No stored row follows.
        bool atEnd = false;
    };
    /// The stored rows of `request` whose primary key follows `after` (from the first row when
    /// none is given: a key may be any 64-bit number, 0 and below too), `rows` of them at most,
    /// in the order of their keys; the request's sort and limit are not applied. Unsaved
    /// changes are not looked at: a list is read in steps only from a context without them.
    Expected<StoredRows, StoreError> fetchStored(const FetchRequest &request,
                                                 std::optional<qint64> after, int rows);
    /// The values of one key of the fetched objects, in fetch order.
    Expected<QVariantList, StoreError> fetchValues(const FetchRequest &request,
                                                   const QString &keyPath);
    /// The targets of the to-ones named \a keys of \a owners that this context has not made
    /// yet, read together (one query a table) as objects of no context, which those links give
    /// until the result is given back: reading the related rows of many objects once keeps no
    /// object for each. Only targets whose entity has no relationships are lent; the links and
    /// the lent objects must not change meanwhile.
    LentTargets lendToOnes(const std::vector<ManagedObject *> &owners, const QStringList &keys);
    /// The object of this context for an id from any context of the same store; an error when
    /// the row does not exist (any more).
    Expected<ManagedObject *, StoreError> existingObject(const ObjectId &id);

    /// Runs the will-save hooks, then writes every change in one transaction. On failure
    /// nothing is written, the changes stay, and the error carries SQLite's code.
    Expected<void, StoreError> save();
    bool hasChanges() const;
    QList<ManagedObject *> insertedObjects() const;
    QList<ManagedObject *> updatedObjects() const;
    QList<ManagedObject *> deletedObjects() const;
    /// Sends the pending objects-did-change notification now instead of at the end of the turn.
    void processPendingChanges();
    /// Grows with every change of an object's values, relationships or existence in this
    /// context, undo, redo and merged saves of other contexts included: equal at two moments,
    /// nothing changed between them.
    quint64 changeCount() const { return m_changeCount; }
    /// Reloads an unchanged object's values from the store.
    void refreshObject(ManagedObject *object);

    /// Keeps more of the store's pages in memory while it lives; see `keepPagesRead`.
    class TARNWICK_PLATFORM_EXPORT WiderPageCache {
    public:
        WiderPageCache() = default;
        WiderPageCache(WiderPageCache &&other) noexcept;
        WiderPageCache &operator=(WiderPageCache &&other) noexcept;
        WiderPageCache(const WiderPageCache &) = delete;
        WiderPageCache &operator=(const WiderPageCache &) = delete;
        /// Sets the limit back to what it was.
        ~WiderPageCache();

    private:
        friend class ObjectContext;
        std::shared_ptr<sqlite::Connection> m_connection;
        /// SQLite's `cache_size` before: pages when positive, KiB when negative.
        qint64 m_before = 0;
    };
    /// Until the returned value ends, the store keeps up to \a kibibytes of the pages it reads
    /// in memory, or what it kept before when that is more. For work that reads the same rows
    /// again and again, or in an order other than the file's, where the pages would otherwise be
    /// read from the file each time.
    [[nodiscard]] WiderPageCache keepPagesRead(qint64 kibibytes);

    int addWillSaveHook(WillSaveHook hook);
    void removeWillSaveHook(int handle);

    /// Runs `work` with a new context on a worker thread; the context ends with the work. When no
    /// context can be made, `failed` gets the reason instead, on that thread, so that a caller
    /// waiting for the work is never left hanging.
    static void performBackgroundTask(std::shared_ptr<PersistentStore> store,
                                      std::function<void(ObjectContext &context)> work,
                                      std::function<void(const StoreError &error)> failed = {});

    /// Runs `work` on the context's thread: at once when called there, else blocking (that
    /// thread must then run an event loop).
    void performAndWait(const std::function<void()> &work);
    /// Queues `work` to the context's thread.
    void perform(std::function<void()> work);
    bool isOnContextThread() const;

    /// Records every change for undo, with its object as the target (nothing while the
    /// manager's registration is disabled). Background contexts have no undo manager.
    void setUndoManager(UndoManager *undoManager);
    UndoManager *undoManager() const { return m_undoManager; }
    /// Until `endInsertionsAsOneUndo`, the objects inserted register no undo action each: the
    /// end registers one that takes them all back (and whose redo brings them all back). For a
    /// run of many insertions inside one undo group, such as an import's copy; changes of
    /// objects that were there before are recorded as always.
    void beginInsertionsAsOneUndo();
    void endInsertionsAsOneUndo();

Q_SIGNALS:
    void objectsDidChange(const tarnwick::platform::ObjectsChange &change);
    void didSave(const tarnwick::platform::SavedChanges &changes);

private:
    friend class ManagedObject;
    friend class FetchedResultsController;
    friend class RowReplacement;
    friend class KeptConnection;
    friend class LentTargets;
    struct TableLayout {
        QString table;
        /// "t.Z_PK, t.Z_ENT, t.<column>…"
        QString select;
        QHash<const PropertyDescription *, int> columnOf;
        /// `columnOf` by entity id and property index, for reading rows without a look-up per
        /// value.
        std::vector<std::vector<int>> columnsByEntity;
    };

    ObjectContext(std::shared_ptr<PersistentStore> store,
                  std::shared_ptr<sqlite::Connection> connection, QObject *parent);

    static quint64 registryKey(const EntityDescription &entity, qint64 primaryKey);
    ManagedObject *registered(const EntityDescription &entity, qint64 primaryKey) const;
    ManagedObject *adopt(std::unique_ptr<ManagedObject> object);
    /// Gives `object` one slot per property of `entity`, each empty for its kind: a new object
    /// keeps its attributes as values from the start.
    void makeSlots(ManagedObject &object, const EntityDescription &entity);
    ManagedObject *resolve(const EntityDescription &destination, qint64 primaryKey);
    /// Loads the targets of `property` for the objects fetched with `object`, from it on.
    void prefetchToOne(const ManagedObject &object, const PropertyDescription &property);
    /// Makes the links `lent` stood in for faults again and ends its objects.
    void giveBack(LentTargets &lent);
    QList<ManagedObject *> loadToMany(const ManagedObject &owner,
                                      const PropertyDescription &property);
    /// Loads `property` for `owner` and the objects fetched with it that have not loaded it
    /// yet, in one query; false when it loaded nothing (then `loadToMany` does it alone).
    bool prefetchToMany(const ManagedObject &owner, const PropertyDescription &property);
    void willChange(ManagedObject &object, const PropertyDescription &property);
    void markDeleted(ManagedObject &object, bool deleted);
    void scheduleNotification();
    void noteInserted(ManagedObject &object);
    void noteDeleted(ManagedObject &object);
    void registerUndo(ManagedObject &object, const PropertyDescription &property,
                      const QVariant &previous);
    void registerUndoOfExistence(ManagedObject &object, bool deleted);
    /// Whether a change of the slot \a propertyIndex of \a object needs an undo record in the
    /// undo manager's open step; notes that it has one.
    bool needsUndoRecord(const ManagedObject &object, int propertyIndex);
    /// Starts the notes of `needsUndoRecord` anew when the open step is another one.
    void followUndoStep();
    void revertChange(ManagedObject &object, const PropertyDescription &property,
                      const QVariant &value);
    void setDeletedByUndo(ManagedObject &object, bool deleted);
    /// `setDeletedByUndo` without registering the way back.
    void restoreExistence(ManagedObject &object, bool deleted);
    /// One undo action that sets all of `objects` deleted or back, as `registerUndoOfExistence`
    /// does for one.
    void registerUndoOfExistences(std::shared_ptr<const std::vector<ManagedObject *>> objects,
                                  bool deleted);
    void mergeSavedChanges(const SavedChanges &changes);
    /// Tells everyone what a save wrote: this context's listeners and the store's other contexts,
    /// and this context itself when the rows were written past its objects.
    void announceSaved(const SavedChanges &changes, bool pastObjects);
    void nullifyReferencesTo(ManagedObject &object);
    StoreError wrongThread() const;
    const TableLayout &tableLayout(const EntityDescription &entity);
    /// The rows of `keys` (sorted, unique, at least one) in key order; rows between them may
    /// come too. Bound and ready to step; the caller holds the connection's lock.
    sqlite::Statement *rowsWithKeys(const TableLayout &layout, const std::vector<qint64> &keys);
    ManagedObject *materialize(const sqlite::Statement &row, const TableLayout &layout);
    /// Makes the objects a fetch read first their own neighbours for loading to-ones.
    void noteFetchBatch(const QVarLengthArray<ManagedObject *, 8> &read, std::size_t unbatched);
    bool hasPendingChanges(const EntityDescription &root) const;
    Expected<void, StoreError> writeChanges(const QList<ManagedObject *> &inserted,
                                            const QList<ManagedObject *> &updated,
                                            const QList<ManagedObject *> &deleted);

    std::shared_ptr<PersistentStore> m_store;
    std::shared_ptr<sqlite::Connection> m_connection;
    /// Every object's slots, many objects to a chunk rather than an allocation each; freed after
    /// the objects (declared before them), which end their own slots.
    class SlotPool {
    public:
        SlotPool() = default;
        SlotPool(const SlotPool &) = delete;
        SlotPool &operator=(const SlotPool &) = delete;
        ~SlotPool();
        /// Room for `count` slots, not constructed.
        ManagedObject::Slot *allocate(std::size_t count);

    private:
        static constexpr std::size_t chunkSlots = 2048;
        std::vector<std::pair<ManagedObject::Slot *, std::size_t>> m_chunks;
        /// Slots taken in the last chunk.
        std::size_t m_used = 0;
    };
    SlotPool m_slotPool;
    /// The stored rows of the objects read, freed after them too.
    RowArena m_rowArena;
    /// Texts read from those rows, shared between reads.
    StoredTexts m_storedTexts;
    std::vector<std::unique_ptr<ManagedObject>> m_objects;
    /// The objects of each fetch that read new ones, for loading their to-ones together.
    std::vector<std::unique_ptr<const std::vector<ManagedObject *>>> m_fetchBatches;
    std::unordered_map<int, std::unique_ptr<TableLayout>> m_tables;
    ObjectRegistry m_registry;
    TranslationCache m_translations;
    QList<ManagedObject *> m_inserted;
    QSet<ManagedObject *> m_updated;
    /// Objects in the order they were first noted, each once.
    class ObjectList {
    public:
        bool contains(ManagedObject *object) const { return m_set.contains(object); }
        /// Whether it was not there yet.
        bool append(ManagedObject *object)
        {
            const qsizetype before = m_set.size();
            m_set.insert(object);
            if (m_set.size() == before)
                return false;
            m_list.append(object);
            return true;
        }
        void dropLast()
        {
            m_set.remove(m_list.last());
            m_list.removeLast();
        }
        bool removeOne(ManagedObject *object)
        {
            if (!m_set.remove(object))
                return false;
            m_list.removeOne(object);
            return true;
        }
        bool isEmpty() const { return m_list.isEmpty(); }
        const QList<ManagedObject *> &list() const { return m_list; }
        void clear()
        {
            m_list.clear();
            m_set.clear();
        }

    private:
        QList<ManagedObject *> m_list;
        QSet<ManagedObject *> m_set;
    };
    struct PendingChanges {
        ObjectList inserted;
        ObjectList updated;
        ObjectList deleted;
        PreviousValues previousValues;
        bool isEmpty() const
        {
            return inserted.isEmpty() && updated.isEmpty() && deleted.isEmpty();
        }
    };
    PendingChanges m_pending;
    ObjectList m_deleted;
    bool m_notificationScheduled = false;
    quint64 m_changeCount = 0;
    QHash<int, WillSaveHook> m_hooks;
    int m_nextHook = 1;
    QPointer<UndoManager> m_undoManager;
    /// What the undo manager's open step holds of this context.
    struct UndoStepRecords {
        const UndoManager *manager = nullptr;
        quint64 serial = 0;
        /// Objects whose insertion the step records.
        QSet<const ManagedObject *> inserted;
        /// Slots whose value before the step the step records.
        QSet<std::pair<const ManagedObject *, int>> slots;
    };
    UndoStepRecords m_undoStep;
    /// The insertions that `endInsertionsAsOneUndo` registers as one action, while one is due.
    std::optional<std::vector<ManagedObject *>> m_insertionBatch;
};

} // namespace tarnwick::platform

Q_DECLARE_METATYPE(tarnwick::platform::ObjectsChange)
Q_DECLARE_METATYPE(tarnwick::platform::SavedChanges)
