#include "persistentstore.h"

#include "confinedfilesystem.h"
#include "documentlock.h"
#include "sqliteconnection.h"
#include "storeexamination.h"
#include "storerepair.h"
#include "storeschema.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QUuid>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>

using namespace Qt::StringLiterals;

namespace tarnwick::platform {

namespace {

std::atomic<quint64> s_nextSerial{1};

QString fileUri(const QString &path, const QString &query = {})
{
    QString uri =
        QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded);
    if (!query.isEmpty())
        uri += u'?' + query;
    return uri;
}

StoreError sqliteError(StoreError::Code code, sqlite::Connection &connection)
{
    return {code, connection.lastCode(), connection.lastMessage()};
}

Expected<PersistentStore::Metadata, StoreError> metadataFrom(sqlite::Connection &connection)
{
    // The table holds three rows; a forged one of endless rows is not read to its end.
    sqlite::Statement *statement =
        connection.prepare(u"SELECT key, value FROM Z_METADATA LIMIT 64"_s);
    // A table of that name without these columns was made by another program: the file is no
    // store of any model, whatever SQLite otherwise finds in it.
    if (!statement && connection.lastCode() == SQLITE_ERROR)
        return Unexpected(
            StoreError{StoreError::Code::IncompatibleModel, 0, u"Not a store of this program"_s});
    if (!statement)
        return Unexpected(sqliteError(StoreError::Code::OpenFailed, connection));
    PersistentStore::Metadata metadata;
    int code;
    while ((code = statement->step()) == SQLITE_ROW) {
        const QString key = statement->columnText(0);
        const QString value = statement->columnText(1);
        if (key == u"modelName")
            metadata.modelName = value;
        else if (key == u"versionIdentifier")
            metadata.versionIdentifier = value;
        else if (key == u"versionHash")
            metadata.versionHash = value;
    }
    statement->reset();
    if (code != SQLITE_DONE)
        return Unexpected(sqliteError(StoreError::Code::OpenFailed, connection));
    return metadata;
}

bool hasTable(sqlite::Connection &connection, const QString &name)
{
    sqlite::Statement *statement =
        connection.prepare(u"SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"_s);
    if (!statement)
        return false;
    statement->bindText(1, name);
    const bool found = statement->step() == SQLITE_ROW;
    statement->reset();
    return found;
}

// Anything in the schema, a trigger or a view alone included, makes a file no empty store.
bool anySchemaEntry(sqlite::Connection &connection)
{
    sqlite::Statement *statement = connection.prepare(u"SELECT 1 FROM sqlite_master LIMIT 1"_s);
    if (!statement)
        return false;
    const bool found = statement->step() == SQLITE_ROW;
    statement->reset();
    return found;
}

// Another program's database is told apart from a store before SQLite opens it for the store:
// that open would checkpoint the database's write-ahead log into it, or roll its hot journal
// back, and remove them. A store of this program, or a file to make one in, opens as it always
// did, whatever its owner left beside it.
Expected<void, StoreError> examineBeforeOpening(const QString &path,
                                                const ManagedObjectModel &model,
                                                const StoreOpenInterruption *interruption)
{
    const auto examined = storeexamination::examine(path, interruption);
    if (!examined)
        return Unexpected(examined.error());
    switch (examined->found) {
    case storeexamination::Examination::Found::nothing:
        return {};
    case storeexamination::Examination::Found::other:
        return Unexpected(
            StoreError{StoreError::Code::IncompatibleModel, 0, u"Not a store of this program"_s});
    case storeexamination::Examination::Found::store:
        break;
    }
    const PersistentStore::Metadata &metadata = examined->metadata;
    if (metadata.versionHash != model.versionHash() || metadata.modelName != model.name())
        return Unexpected(StoreError{StoreError::Code::IncompatibleModel, 0,
                                     metadata.modelName + u' ' + metadata.versionIdentifier});
    return {};
}

StoreError interrupted()
{
    return {StoreError::Code::OpenFailed, SQLITE_INTERRUPT, u"interrupted"_s};
}

// The steps of checking an existing file, each one's error as it is; an interruption between
// two steps ends the checks there.
Expected<void, StoreError> checkExistingFile(sqlite::Connection &connection,
                                             const ManagedObjectModel &model,
                                             PersistentStore::Kind kind,
                                             const StoreOpenInterruption *interruption)
{
    const auto stopped = [interruption] { return interruption && interruption->isInterrupted(); };
    // The file's own SQL must be the store's before anything reads a row through it.
    if (auto checked = storeschema::check(connection, model); !checked)
        return checked;
    if (stopped())
        return Unexpected(interrupted());
    // A document comes from anywhere; the program's own shared stores are not walked at every
    // start. A tree that reaches the same pages again and again would keep the scan of the
    // texts below, and every later one, reading them for hours.
    if (kind == PersistentStore::Kind::Document) {
        if (auto checked = storeschema::checkPages(connection); !checked)
            return stopped() ? Unexpected(interrupted()) : checked;
        if (stopped())
            return Unexpected(interrupted());
    }
    if (auto checked = storeschema::checkTextLengths(connection, model); !checked)
        return stopped() ? Unexpected(interrupted()) : checked;
    if (stopped())
        return Unexpected(interrupted());
    return {};
}

} // namespace

void StoreOpenInterruption::interrupt()
{
    std::lock_guard lock(m_mutex);
    m_interrupted = true;
    if (m_database)
        sqlite3_interrupt(m_database);
}

bool StoreOpenInterruption::isInterrupted() const
{
    std::lock_guard lock(m_mutex);
    return m_interrupted;
}

void StoreOpenInterruption::attach(sqlite3 *database)
{
    std::lock_guard lock(m_mutex);
    m_database = database;
    if (m_interrupted)
        sqlite3_interrupt(database);
}

void StoreOpenInterruption::detach()
{
    std::lock_guard lock(m_mutex);
    m_database = nullptr;
}

PersistentStore::~PersistentStore() = default;

Expected<std::shared_ptr<PersistentStore>, StoreError>
PersistentStore::open(const QString &path, std::shared_ptr<const ManagedObjectModel> model,
                      Kind kind, StoreOpenInterruption *interruption, Access access)
{
    if (kind == Kind::InMemory)
        return openInMemory(std::move(model));
    if (!hasOnlyRegularFiles(path))
        return Unexpected(StoreError{StoreError::Code::OpenFailed, SQLITE_CANTOPEN, path});
    std::shared_ptr<PersistentStore> store(new PersistentStore);
    store->m_model = std::move(model);
    // A link opens its file: SQLite keeps the journals beside the file, and so do the checks.
    store->m_path = realPath(path);
    store->m_uri = fileUri(store->m_path);
    store->m_kind = kind;
    store->m_serial = s_nextSerial++;
    store->m_readOnly = access == Access::ReadOnly;
    if (kind == Kind::Document) {
        if (auto examined = examineBeforeOpening(store->m_path, *store->m_model, interruption);
            !examined)
            return Unexpected(examined.error());
    }
    // Taken before SQLite reads the file, since reading may roll a hot journal back into it.
    if (kind == Kind::Document && !store->m_readOnly) {
        DocumentLock::Error why = DocumentLock::Error::failed;
        store->m_lock = DocumentLock::acquire(path, &why);
        if (!store->m_lock)
            return Unexpected(StoreError{why == DocumentLock::Error::heldElsewhere
                                             ? StoreError::Code::Locked
                                             : StoreError::Code::OpenFailed,
                                         SQLITE_CANTOPEN, path});
        // No repair of the file runs while its lock is held here: what one stopped midway left
        // beside it goes.
        StoreRepair::removeLeftovers(store->m_path);
    }
    auto connection = sqlite::Connection::open(
        store->m_uri,
        store->m_readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (!connection)
        return Unexpected(connection.error());
    store->m_primary = std::move(*connection);
    if (interruption)
        interruption->attach(store->m_primary->handle());
    auto prepared = store->prepareSchema(*store->m_primary, interruption);
    if (interruption)
        interruption->detach();
    if (!prepared)
        return Unexpected(prepared.error());
    return store;
}

Expected<std::shared_ptr<PersistentStore>, StoreError>
PersistentStore::openInMemory(std::shared_ptr<const ManagedObjectModel> model)
{
    std::shared_ptr<PersistentStore> store(new PersistentStore);
    store->m_model = std::move(model);
    store->m_kind = Kind::InMemory;
    store->m_serial = s_nextSerial++;
    auto connection =
        sqlite::Connection::open(u":memory:"_s, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (!connection)
        return Unexpected(connection.error());
    store->m_primary = std::move(*connection);
    if (auto prepared = store->prepareSchema(*store->m_primary); !prepared)
        return Unexpected(prepared.error());
    return store;
}

Expected<void, StoreError> PersistentStore::prepareSchema(sqlite::Connection &connection,
                                                          StoreOpenInterruption *interruption)
{
    std::lock_guard lock(connection.mutex());
    // Check what the file holds before any pragma: a file of another model stays as it was.
    if (hasTable(connection, u"Z_METADATA"_s)) {
        auto metadata = metadataFrom(connection);
        if (!metadata)
            return Unexpected(metadata.error());
        if (metadata->versionHash != m_model->versionHash() ||
            metadata->modelName != m_model->name())
            return Unexpected(StoreError{StoreError::Code::IncompatibleModel, 0,
                                         metadata->modelName + u' ' + metadata->versionIdentifier});
        if (auto checked = checkExistingFile(connection, *m_model, m_kind, interruption); !checked)
            return checked;
    } else if (anySchemaEntry(connection)) {
        return Unexpected(
            StoreError{StoreError::Code::IncompatibleModel, 0, u"Not a store of this program"_s});
    } else if (connection.lastCode() != SQLITE_OK && connection.lastCode() != SQLITE_DONE &&
               connection.lastCode() != SQLITE_ROW) {
        return Unexpected(sqliteError(StoreError::Code::OpenFailed, connection));
    }

    if (m_kind == Kind::Document) {
        connection.execute(u"PRAGMA journal_mode=DELETE"_s);
        connection.execute(u"PRAGMA synchronous=FULL"_s);
    } else if (m_kind == Kind::Shared) {
        connection.execute(u"PRAGMA journal_mode=WAL"_s);
        connection.execute(u"PRAGMA synchronous=NORMAL"_s);
    }
    if (hasTable(connection, u"Z_METADATA"_s))
        return {};

    const QStringList statements = storeschema::creationStatements(
        *m_model, m_kind == Kind::InMemory ? storeschema::Indexes::ForRelationships
                                           : storeschema::Indexes::All);
    if (connection.execute(u"BEGIN IMMEDIATE"_s) != SQLITE_OK)
        return Unexpected(sqliteError(StoreError::Code::OpenFailed, connection));
    for (const QString &statement : std::as_const(statements)) {
        if (connection.execute(statement) != SQLITE_OK) {
            const StoreError error = sqliteError(StoreError::Code::OpenFailed, connection);
            connection.execute(u"ROLLBACK"_s);
            return Unexpected(error);
        }
    }
    const QList<std::pair<QString, QString>> entries = {
        {u"modelName"_s, m_model->name()},
        {u"versionIdentifier"_s, m_model->versionIdentifier()},
        {u"versionHash"_s, m_model->versionHash()}};
    for (const auto &[key, value] : entries) {
        sqlite::Statement *insert =
            connection.prepare(u"INSERT INTO Z_METADATA (key, value) VALUES (?, ?)"_s);
        if (!insert) {
            connection.execute(u"ROLLBACK"_s);
            return Unexpected(sqliteError(StoreError::Code::OpenFailed, connection));
        }
        insert->bindText(1, key);
        insert->bindText(2, value);
        const int code = insert->step();
        insert->reset();
        if (code != SQLITE_DONE) {
            connection.execute(u"ROLLBACK"_s);
            return Unexpected(StoreError{StoreError::Code::OpenFailed, code & 0xff, {}});
        }
    }
    if (connection.execute(u"COMMIT"_s) != SQLITE_OK) {
        const StoreError error = sqliteError(StoreError::Code::OpenFailed, connection);
        connection.execute(u"ROLLBACK"_s);
        return Unexpected(error);
    }
    return {};
}

Expected<PersistentStore::Metadata, StoreError> PersistentStore::readMetadata(const QString &path)
{
    // Opening a FIFO or a device would wait for good, whatever the mode.
    if (!hasOnlyRegularFiles(path))
        return Unexpected(StoreError{StoreError::Code::OpenFailed, SQLITE_CANTOPEN, path});
    if (!QFileInfo::exists(path))
        return Unexpected(StoreError{StoreError::Code::OpenFailed, SQLITE_CANTOPEN, path});
    // Nothing written, beside the file or in it; what a crashed writer left beside it is read.
    const auto examined = storeexamination::examine(path);
    if (!examined)
        return Unexpected(examined.error());
    if (examined->found != storeexamination::Examination::Found::store)
        return Unexpected(
            StoreError{StoreError::Code::IncompatibleModel, 0, u"No store metadata"_s});
    return examined->metadata;
}

Expected<void, StoreError> PersistentStore::settleJournal(const QString &path)
{
    if (!hasOnlyRegularFiles(path))
        return Unexpected(StoreError{StoreError::Code::FileOperationFailed, SQLITE_CANTOPEN, path});
    auto connection = sqlite::Connection::open(fileUri(path), SQLITE_OPEN_READWRITE);
    if (!connection)
        return Unexpected(connection.error());
    // Leaving write-ahead mode checkpoints the log and deletes it with its index; reading the
    // mode rolls back a hot journal.
    const std::unique_ptr<sqlite::Statement> mode =
        (*connection)->prepareOwned(u"PRAGMA journal_mode=DELETE"_s);
    if (!mode || mode->step() != SQLITE_ROW || mode->columnText(0) != u"delete"_s)
        return Unexpected(sqliteError(StoreError::Code::FileOperationFailed, **connection));
    return {};
}

bool PersistentStore::isIntact(const QString &path)
{
    if (!hasOnlyRegularFiles(path))
        return false;
    auto connection = sqlite::Connection::open(fileUri(path), SQLITE_OPEN_READONLY);
    if (!connection)
        return false;
    const std::unique_ptr<sqlite::Statement> check =
        (*connection)->prepareOwned(u"PRAGMA quick_check"_s);
    return check && check->step() == SQLITE_ROW && check->columnText(0) == u"ok"_s;
}

QStringList PersistentStore::files(const QString &path)
{
    return {path, path + u"-wal"_s, path + u"-shm"_s, path + u"-journal"_s};
}

int PersistentStore::newFileError(const QString &path)
{
    // A name of this process's own, made only if nothing has it, and gone at once.
    const QByteArray probe =
        QFile::encodeName(realPath(path) + u".room-"_s + QString::number(::getpid()));
    const int file =
        ::open(probe.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (file < 0)
        return errno == EEXIST ? 0 : errno;
    ::close(file);
    ::unlink(probe.constData());
    return 0;
}

QString PersistentStore::realPath(const QString &path)
{
    const QFileInfo info(path);
    const auto resolved = [](const QString &each) {
        QString real;
        if (char *made = ::realpath(QFile::encodeName(each).constData(), nullptr)) {
            real = QFile::decodeName(made);
            std::free(made);
        }
        return real;
    };
    if (const QString real = resolved(info.absoluteFilePath()); !real.isEmpty())
        return real;
    // A file not made yet goes into its folder's real place.
    if (const QString folder = resolved(info.absolutePath()); !folder.isEmpty())
        return folder == u"/"_s ? folder + info.fileName() : folder + u'/' + info.fileName();
    return info.absoluteFilePath();
}

namespace {

// Whether SQLite opens the log's index beside the file \a real: it does with a log there, or
// with a file whose header asks for write-ahead logging, and writes into the index at once.
bool usesLogIndex(const QString &real)
{
    if (QFileInfo(real + u"-wal"_s).size() > 0)
        return true;
    QFile file(real);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray header = file.read(20);
    return header.size() == 20 && (header.at(18) == 2 || header.at(19) == 2);
}

enum class Companions { own, irregular, shared };

// What lies beside the file a link names: SQLite opens the companions there. Neither the file nor
// its companions are followed: the path is the file's own, and the companions are SQLite's own
// and never links. A companion with another name besides may be any file of the user's, which
// SQLite would write into; only the log's index of a file that uses none may be left so, as
// SQLite never opens it.
Companions companionsOf(const QString &path, QString *shared = nullptr)
{
    const QString real = PersistentStore::realPath(path);
    const QStringList all = PersistentStore::files(real);
    for (qsizetype index = 0; index < all.size(); ++index) {
        struct stat status {};
        if (::lstat(QFile::encodeName(all.at(index)).constData(), &status) != 0) {
            if (errno == ENOENT)
                continue;
            return Companions::irregular;
        }
        if (!S_ISREG(status.st_mode))
            return Companions::irregular;
        const bool logIndex = all.at(index).endsWith(u"-shm"_s);
        if (index > 0 && status.st_nlink > 1 && (!logIndex || usesLogIndex(real))) {
            if (shared)
                *shared = all.at(index);
            return Companions::shared;
        }
    }
    return Companions::own;
}

} // namespace

bool PersistentStore::hasOnlyRegularFiles(const QString &path)
{
    return companionsOf(path) == Companions::own;
}

QString PersistentStore::sharedCompanion(const QString &path)
{
    QString shared;
    companionsOf(path, &shared);
    return shared;
}

QString PersistentStore::overclaimingCompanion(const QString &path)
{
    const QString real = realPath(path);
    const QByteArray database = QFile::encodeName(real);
    using sqlite::confinedfilesystem::Companion;
    for (const auto &[suffix, kind] :
         {std::pair{u"-journal"_s, Companion::journal}, std::pair{u"-wal"_s, Companion::log}}) {
        const QString companion = real + suffix;
        struct stat status {};
        if (::lstat(QFile::encodeName(companion).constData(), &status) == 0 &&
            S_ISREG(status.st_mode) &&
            !sqlite::confinedfilesystem::claimsFit(database, QFile::encodeName(companion), kind))
            return companion;
    }
    return {};
}

PersistentStore::Writability PersistentStore::writability(const QString &path, Opened opened)
{
    const QString real = realPath(path);
    // As this process may write: its effective user and groups, the file system mounted
    // read-only or not. A file open for writing is written through its open description whatever
    // its mode says now; only its file system mounted read-only since stops that.
    if (::faccessat(AT_FDCWD, QFile::encodeName(real).constData(), W_OK, AT_EACCESS) != 0 &&
        errno != ENOENT && (opened == Opened::no || errno == EROFS))
        return Writability::fileNotWritable;
    // A save makes its journal beside the file and removes it again.
    const QString folder = QFileInfo(real).absolutePath();
    if (::faccessat(AT_FDCWD, QFile::encodeName(folder).constData(), W_OK | X_OK, AT_EACCESS) != 0)
        return Writability::folderNotWritable;
    return Writability::writable;
}

void PersistentStore::setWritingPaused(bool paused)
{
    m_writingPaused = paused;
}

Expected<void, StoreError> PersistentStore::removeFiles(const QString &path)
{
    for (const QString &file : files(path)) {
        if (QFileInfo::exists(file) && !QFile::remove(file))
            return Unexpected(StoreError{StoreError::Code::FileOperationFailed, 0, file});
    }
    return {};
}

Expected<void, StoreError> PersistentStore::replaceFile(const QString &from, const QString &to)
{
    // rename() replaces the target in one step: until it succeeds, the old file stays whole.
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()))
        return Unexpected(StoreError{StoreError::Code::FileOperationFailed, 0, to});
    // Journals left by the replaced file would be taken for the new one's.
    for (const QString &companion : files(to).mid(1)) {
        if (QFileInfo::exists(companion) && !QFile::remove(companion))
            return Unexpected(StoreError{StoreError::Code::FileOperationFailed, 0, companion});
    }
    return {};
}

Expected<void, StoreError> PersistentStore::copyFiles(const QString &from, const QString &to)
{
    if (!QFileInfo::exists(from))
        return Unexpected(StoreError{StoreError::Code::FileOperationFailed, 0, from});
    // A FIFO would block the copy for good, a link copy another file.
    if (!hasOnlyRegularFiles(from))
        return Unexpected(StoreError{StoreError::Code::FileOperationFailed, SQLITE_CANTOPEN, from});
    // Replacing the target first would delete a source that is the target.
    if (realPath(from) == realPath(to))
        return Unexpected(StoreError{StoreError::Code::FileOperationFailed, 0, to});
    if (auto removed = removeFiles(to); !removed)
        return removed;
    const QStringList sources = files(realPath(from));
    const QStringList targets = files(to);
    for (qsizetype i = 0; i < sources.size(); ++i) {
        if (QFileInfo::exists(sources.at(i)) && !QFile::copy(sources.at(i), targets.at(i))) {
            (void)removeFiles(to);
            return Unexpected(StoreError{StoreError::Code::FileOperationFailed, 0, targets.at(i)});
        }
    }
    return {};
}

Expected<void, StoreError> PersistentStore::backup(const QString &path)
{
    if (!m_path.isEmpty() && realPath(path) == m_path)
        return Unexpected(StoreError{StoreError::Code::FileOperationFailed, 0, path});
    // A name of its own, so that two backups to one place never share their half-written file.
    const QString temporary =
        path + u".backup-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
    auto target =
        sqlite::Connection::open(fileUri(temporary), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (!target)
        return Unexpected(target.error());
    std::shared_ptr<sqlite::Connection> source = m_primary;
    int code;
    {
        std::lock_guard lock(source->mutex());
        sqlite3_backup *backup =
            sqlite3_backup_init((*target)->handle(), "main", source->handle(), "main");
        if (!backup)
            return Unexpected(sqliteError(StoreError::Code::FileOperationFailed, **target));
        sqlite3_backup_step(backup, -1);
        code = sqlite3_backup_finish(backup);
    }
    // A store in memory has fewer indexes than a file: the copy gets the others.
    if (code == SQLITE_OK && m_kind == Kind::InMemory) {
        for (const QString &statement : storeschema::leftOutIndexStatements(*m_model)) {
            if (code = (*target)->execute(statement); code != SQLITE_OK)
                break;
        }
    }
    if (code == SQLITE_OK)
        code = (*target)->execute(u"PRAGMA journal_mode=DELETE"_s);
    target->reset();
    if (code != SQLITE_OK) {
        (void)removeFiles(temporary);
        return Unexpected(StoreError{StoreError::Code::FileOperationFailed, code & 0xff, path});
    }
    if (auto replaced = replaceFile(temporary, path); !replaced) {
        (void)removeFiles(temporary);
        return replaced;
    }
    return {};
}

int PersistentStore::addWillSaveHook(WillSaveHook hook)
{
    std::lock_guard lock(m_mutex);
    const int handle = m_nextHook++;
    m_hooks.insert(handle, std::move(hook));
    return handle;
}

void PersistentStore::removeWillSaveHook(int handle)
{
    std::lock_guard lock(m_mutex);
    m_hooks.remove(handle);
}

void PersistentStore::failNextCommit(int sqliteCode, int systemError)
{
    m_failNextCommitSystemError = systemError;
    m_failNextCommit = sqliteCode;
}

std::pair<int, int> PersistentStore::takeFailNextCommit()
{
    const int code = m_failNextCommit.exchange(0);
    return {code, code ? m_failNextCommitSystemError.exchange(0) : 0};
}

QList<PersistentStore::WillSaveHook> PersistentStore::willSaveHooks() const
{
    std::lock_guard lock(m_mutex);
    QList<WillSaveHook> hooks;
    QList<int> handles = m_hooks.keys();
    std::sort(handles.begin(), handles.end());
    for (int handle : handles)
        hooks.append(m_hooks.value(handle));
    return hooks;
}

Expected<std::shared_ptr<sqlite::Connection>, StoreError> PersistentStore::connect()
{
    if (m_kind == Kind::InMemory)
        return m_primary;
    // A document's context works on the connection that opened and checked the file while no
    // other context does: its page cache holds the rows the check has just read, which a new
    // connection would read from the file again into a cache of its own. Should two contexts
    // come by at once and both take it, they share it as in-memory stores share theirs.
    if (m_kind == Kind::Document && m_primary.use_count() == 1)
        return m_primary;
    auto connection =
        sqlite::Connection::open(m_uri, m_readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE);
    if (!connection)
        return Unexpected(connection.error());
    if (m_kind == Kind::Document)
        (*connection)->execute(u"PRAGMA synchronous=FULL"_s);
    else
        (*connection)->execute(u"PRAGMA synchronous=NORMAL"_s);
    return std::shared_ptr<sqlite::Connection>(std::move(*connection));
}

qint64 PersistentStore::reservePrimaryKeys(const EntityDescription &entity, qint64 count)
{
    constexpr qint64 largest = std::numeric_limits<qint64>::max();
    const EntityDescription *root = entity.root();
    std::lock_guard lock(m_mutex);
    auto found = m_keys.find(root->entityId());
    if (found == m_keys.end()) {
        qint64 maximum = 0;
        std::lock_guard connectionLock(m_primary->mutex());
        if (sqlite::Statement *statement =
                m_primary->prepare(u"SELECT MAX(Z_PK) FROM "_s + sqlite::quoted(root->name()))) {
            if (statement->step() == SQLITE_ROW)
                maximum = statement->columnInt(0);
            statement->reset();
        }
        KeySpace space;
        // A file of another tool may hold any key, the largest number included: one past it
        // would be no number at all.
        if (maximum >= largest - 1)
            space.searching = true;
        else
            space.next = space.firstAboveFile = std::max<qint64>(maximum, 0) + 1;
        space.handed = m_deletedKeys.take(root->entityId());
        found = m_keys.insert(root->entityId(), std::move(space));
    }
    KeySpace &space = found.value();
    if (!space.searching && count < largest - space.next) {
        const qint64 first = space.next;
        space.next += count;
        return first;
    }
    if (!space.searching) {
        // Those handed out above the file's largest key may not be saved yet.
        space.searching = true;
        if (space.next > space.firstAboveFile)
            space.handed.emplace_back(space.firstAboveFile, space.next);
    }
    return freePrimaryKeys(*root, space, count);
}

// Walks the file's keys from the last free range found up, beside the ranges handed out, to the
// first gap of `count` keys; from the lowest key once more when there is none above.
qint64 PersistentStore::freePrimaryKeys(const EntityDescription &root, KeySpace &space,
                                        qint64 count)
{
    constexpr qint64 largest = std::numeric_limits<qint64>::max();
    std::sort(space.handed.begin(), space.handed.end());
    std::lock_guard connectionLock(m_primary->mutex());
    const std::unique_ptr<sqlite::Statement> keys = m_primary->prepareOwned(
        u"SELECT Z_PK FROM "_s + sqlite::quoted(root.name()) + u" WHERE Z_PK >= ? ORDER BY Z_PK"_s);
    for (const qint64 from : {space.searchFrom, qint64(1)}) {
        qint64 candidate = from;
        auto handed = space.handed.cbegin();
        bool rows = false;
        if (keys) {
            keys->reset();
            keys->bindInt(1, from);
            rows = true;
        }
        qint64 key = 0;
        const auto nextKey = [&] {
            rows = rows && keys->step() == SQLITE_ROW;
            if (rows)
                key = keys->columnInt(0);
        };
        nextKey();
        // Each obstacle in turn, the lower first: a key of the file, or a range handed out.
        while (rows || handed != space.handed.cend()) {
            qint64 start = 0;
            qint64 end = 0;
            if (handed != space.handed.cend() && (!rows || handed->first <= key)) {
                start = handed->first;
                end = handed->second;
                ++handed;
            } else {
                start = key;
                end = key == largest ? largest : key + 1;
                nextKey();
            }
            if (end <= candidate)
                continue;
            if (start > candidate && start - candidate >= count)
                break;
            candidate = end;
        }
        if (largest - candidate >= count) {
            // One new object after another takes the keys right after the last ones: one range.
            if (!space.handed.empty() && space.handed.back().second == candidate)
                space.handed.back().second += count;
            else
                space.handed.emplace_back(candidate, candidate + count);
            space.searchFrom = candidate + count;
            return candidate;
        }
    }
    // Beyond reach: a table would need some 2^62 rows to leave no gap of a reservation's size.
    return 0;
}

void PersistentStore::returnPrimaryKeys(const EntityDescription &entity, qint64 first, qint64 end)
{
    std::lock_guard lock(m_mutex);
    auto found = m_keys.find(entity.root()->entityId());
    if (found == m_keys.end())
        return;
    KeySpace &space = found.value();
    if (!space.searching && space.next == end) {
        space.next = first;
        return;
    }
    // The unused end of a range handed out from a gap is free again.
    const auto handed =
        std::find_if(space.handed.begin(), space.handed.end(), [first, end](const auto &range) {
            return range.second == end && range.first <= first;
        });
    if (space.searching && handed != space.handed.end()) {
        if (handed->first == first)
            space.handed.erase(handed);
        else
            handed->second = first;
        space.searchFrom = std::min(space.searchFrom, first);
    }
}

void PersistentStore::keepDeletedPrimaryKey(const EntityDescription &entity, qint64 key)
{
    // Only the search among the file's keys could find it free; above the file's largest key
    // nothing deleted lies.
    if (key == std::numeric_limits<qint64>::max())
        return;
    std::lock_guard lock(m_mutex);
    const int root = entity.root()->entityId();
    if (auto found = m_keys.find(root); found != m_keys.end())
        found.value().handed.emplace_back(key, key + 1);
    else
        m_deletedKeys[root].emplace_back(key, key + 1);
}

void PersistentStore::addContext(ObjectContext *context)
{
    std::lock_guard lock(m_mutex);
    m_contexts.append(context);
}

void PersistentStore::removeContext(ObjectContext *context)
{
    std::lock_guard lock(m_mutex);
    m_contexts.removeAll(context);
}

} // namespace tarnwick::platform
