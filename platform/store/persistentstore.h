#pragma once

#include "storeerror.h"
#include "storemodel.h"

#include "../expected.h"
#include "tarnwick_platform_export.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

struct sqlite3;

namespace tarnwick::platform {

class DocumentLock;
class ObjectContext;
namespace sqlite {
class Connection;
}

/// Lets another thread stop the checks of a file that `PersistentStore::open` runs: the open then
/// fails with SQLite's code for an interrupted statement and leaves the file as it was.
class TARNWICK_PLATFORM_EXPORT StoreOpenInterruption {
public:
    /// Safe from any thread, before, during or after the open.
    void interrupt();
    bool isInterrupted() const;

private:
    friend class PersistentStore;
    void attach(sqlite3 *database);
    void detach();

    mutable std::mutex m_mutex;
    sqlite3 *m_database = nullptr;
    bool m_interrupted = false;
};

/// One SQLite file (or one in-memory database) holding the objects of one model. Contexts work
/// on it, each through its own connection; it is shared by them and by whoever opened it.
class TARNWICK_PLATFORM_EXPORT PersistentStore {
public:
    /// Documents keep one file when closed (rollback journal, full sync); shared stores such as
    /// master data use write-ahead logging so that background writers do not block readers.
    enum class Kind { Document, Shared, InMemory };
    /// A document opened for writing is locked against every other process's open for writing
    /// (`StoreError::Code::Locked`) until the store goes; one opened read-only takes no lock and
    /// refuses every save.
    enum class Access { ReadWrite, ReadOnly };

    /// What a store file says about its model, read without writing to it.
    struct Metadata {
        QString modelName;
        QString versionIdentifier;
        QString versionHash;

        friend bool operator==(const Metadata &, const Metadata &) = default;
    };

    using WillSaveHook = std::function<void(ObjectContext &context)>;

    ~PersistentStore();
    PersistentStore(const PersistentStore &) = delete;
    PersistentStore &operator=(const PersistentStore &) = delete;

    /// Creates the file when missing. A file of another model version fails with
    /// `IncompatibleModel` and stays untouched; a document's file is examined first
    /// (`storeexamination`), so that another program's database is refused with its write-ahead
    /// log and hot journal left as they are. A document's file is checked before anything
    /// reads its rows: its schema, then its b-trees, whose pages may each be reached once (a file
    /// that reaches one twice fails with SQLite's code for a corrupt one), then its texts; the
    /// work is bounded by the file's size.
    /// A file, or a journal companion, that is not a regular file fails at once.
    static Expected<std::shared_ptr<PersistentStore>, StoreError>
    open(const QString &path, std::shared_ptr<const ManagedObjectModel> model,
         Kind kind = Kind::Document, StoreOpenInterruption *interruption = nullptr,
         Access access = Access::ReadWrite);
    static Expected<std::shared_ptr<PersistentStore>, StoreError>
    openInMemory(std::shared_ptr<const ManagedObjectModel> model);

    static Expected<Metadata, StoreError> readMetadata(const QString &path);
    /// Writes what a write-ahead log or a hot journal beside the closed store still holds into
    /// the file itself and leaves it without companions, so that the file alone is the store.
    static Expected<void, StoreError> settleJournal(const QString &path);
    /// Whether SQLite's quick check finds the closed store file sound.
    static bool isIntact(const QString &path);
    /// The store file and its journal companions ("-wal", "-shm", "-journal").
    static QStringList files(const QString &path);
    /// Whether the file is missing or a regular one (through a link too), and each journal
    /// companion beside the file a link names missing or a regular file of its own: no link, no
    /// FIFO, no device, and no other name besides (a hard link to any file of the user's, which
    /// SQLite would write into; a log's index only where SQLite would open it). SQLite opens the
    /// companions beside the real file, and a FIFO there would block it for good. Nothing is
    /// opened to tell but the file's header.
    static bool hasOnlyRegularFiles(const QString &path);
    /// The companion beside the file that has another name besides and that SQLite would write
    /// into; empty when there is none.
    static QString sharedCompanion(const QString &path);
    /// The hot journal or write-ahead log beside the file whose claims it and the file cannot
    /// account for (`confinedfilesystem::claimsFit`), which SQLite is therefore never let
    /// follow; empty when there is none.
    static QString overclaimingCompanion(const QString &path);
    enum class Writability { writable, fileNotWritable, folderNotWritable };
    /// Whether the file is open for writing already (by a store of this process).
    enum class Opened { no, forWriting };
    /// Whether this process may write the file (once it is there) and, for the journal a save
    /// makes beside it, its folder. A file open for writing already is written through its open
    /// description, whatever its mode says now: then only a file system mounted read-only since
    /// keeps it from being written.
    static Writability writability(const QString &path, Opened opened = Opened::no);
    /// The system's error for a new file beside \a path, as a save's journal is made, or 0 when
    /// one can be made now: SQLite reports a journal it could not make with the error of a later
    /// call, and this tells why (no room, a quota, a file system mounted read-only).
    static int newFileError(const QString &path);
    /// The file \a path names, with every link resolved; for a file not made yet, its name in
    /// its folder's real place.
    static QString realPath(const QString &path);
    static Expected<void, StoreError> removeFiles(const QString &path);
    /// Copies the file with its companions; an existing target (and its companions) is replaced.
    static Expected<void, StoreError> copyFiles(const QString &from, const QString &to);
    /// Puts the closed, single-file store `from` in the place of `to` in one rename, so that `to`
    /// stays whole until the new file is there; the replaced file's journals are removed.
    static Expected<void, StoreError> replaceFile(const QString &from, const QString &to);

    const ManagedObjectModel &model() const { return *m_model; }
    std::shared_ptr<const ManagedObjectModel> sharedModel() const { return m_model; }
    QString path() const { return m_path; }
    Kind kind() const { return m_kind; }
    /// Opened read-only, or opened for writing with its writing paused.
    bool isReadOnly() const { return m_readOnly || m_writingPaused; }
    /// Pauses or resumes writing into a store opened for writing, whose file or folder can no
    /// longer be written, say: `isReadOnly()` tells the windows. The store keeps its lock and
    /// its connections; it is its owner that writes nothing meanwhile.
    void setWritingPaused(bool paused);
    /// Tells object ids of this store from those of others.
    quint64 serial() const { return m_serial; }

    /// Writes the whole database to `path` as a single file (rollback journal).
    Expected<void, StoreError> backup(const QString &path);

    /// Hooks run inside every save of every context of this store, before writing.
    int addWillSaveHook(WillSaveHook hook);
    void removeWillSaveHook(int handle);
    /// For tests: the next commit of any context fails with `sqliteCode` (and the system's
    /// `systemError` beneath it) and writes nothing.
    void failNextCommit(int sqliteCode, int systemError = 0);

private:
    friend class ObjectContext;
    friend class RowReplacement;

    PersistentStore() = default;
    Expected<void, StoreError> prepareSchema(sqlite::Connection &connection,
                                             StoreOpenInterruption *interruption = nullptr);
    Expected<std::shared_ptr<sqlite::Connection>, StoreError> connect();
    qint64 nextPrimaryKey(const EntityDescription &entity) { return reservePrimaryKeys(entity, 1); }
    /// The first of `count` consecutive keys of the entity's table, all of them the caller's:
    /// none is in the file or handed out before, and the last is below the largest 64-bit
    /// number, so that the key after it can be told.
    qint64 reservePrimaryKeys(const EntityDescription &entity, qint64 count);
    /// Gives back the keys from `first` up to `end` that were reserved and not used, when no
    /// key was handed out after them; else they stay unused.
    void returnPrimaryKeys(const EntityDescription &entity, qint64 first, qint64 end);
    /// Keeps the key of a row whose deletion was saved from being handed out again: undoing the
    /// deletion brings the row back with that key.
    void keepDeletedPrimaryKey(const EntityDescription &entity, qint64 key);
    struct KeySpace;
    qint64 freePrimaryKeys(const EntityDescription &root, KeySpace &space, qint64 count);
    /// The failure `failNextCommit` asked for, SQLite's result and the system's error; once.
    std::pair<int, int> takeFailNextCommit();
    QList<WillSaveHook> willSaveHooks() const;
    void addContext(ObjectContext *context);
    void removeContext(ObjectContext *context);
    template<typename F>
    void forEachOtherContext(const ObjectContext *context, F &&function);

    std::shared_ptr<const ManagedObjectModel> m_model;
    QString m_path;
    QString m_uri;
    Kind m_kind = Kind::Document;
    bool m_readOnly = false;
    std::atomic<bool> m_writingPaused{false};
    quint64 m_serial = 0;
    /// Released after the connections below have closed.
    std::unique_ptr<DocumentLock> m_lock;
    /// The in-memory database lives as long as this connection; it is also the one all
    /// contexts share there.
    std::shared_ptr<sqlite::Connection> m_primary;

    mutable std::mutex m_mutex;
    /// The keys handed out, by the entity id of the table's root.
    struct KeySpace {
        /// The first above the file's largest key that is not handed out yet.
        qint64 next = 1;
        qint64 firstAboveFile = 1;
        /// Once the keys above the file's largest are used up, free ones are looked for from
        /// here up among the file's keys and the ranges handed out, [first, end) each.
        bool searching = false;
        qint64 searchFrom = 1;
        std::vector<std::pair<qint64, qint64>> handed;
    };
    QHash<int, KeySpace> m_keys;
    /// Keys of rows deleted by a save before their table's keys were first handed out.
    QHash<int, std::vector<std::pair<qint64, qint64>>> m_deletedKeys;
    QHash<int, WillSaveHook> m_hooks;
    int m_nextHook = 1;
    std::atomic<int> m_failNextCommit{0};
    std::atomic<int> m_failNextCommitSystemError{0};
    QList<ObjectContext *> m_contexts;
};

template<typename F>
void PersistentStore::forEachOtherContext(const ObjectContext *context, F &&function)
{
    std::lock_guard lock(m_mutex);
    for (ObjectContext *other : std::as_const(m_contexts)) {
        if (other != context)
            function(other);
    }
}

} // namespace tarnwick::platform
