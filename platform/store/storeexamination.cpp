#include "storeexamination.h"

#include "confinedfilesystem.h"
#include "sqliteconnection.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace tarnwick::platform::storeexamination {

namespace {

// SQLite reads the files through a file system of its own here: the files on disk are opened
// for reading only, and whatever SQLite writes (pages rolled back from a hot journal, a log's
// pages, a journal's end, a file's removal) goes into memory and is gone with the connection.

constexpr sqlite3_int64 blockBytes = 4096;

/// One file as SQLite sees it here: its bytes on disk up to `diskBytes`, then zeros, with the
/// blocks SQLite wrote over them.
struct Overlay {
    std::map<sqlite3_int64, std::vector<char>> blocks;
    sqlite3_int64 size = 0;
    sqlite3_int64 diskBytes = 0;
    bool onDisk = false;
    bool removed = false;
};

struct Session {
    sqlite3_vfs vfs{};
    sqlite3_vfs *disk = nullptr;
    std::string name;
    /// The endings of the companions left out: SQLite finds none of them on disk.
    std::vector<std::string> hidden;
    /// The super-journals a journal named: read as empty and never removed, as the store's own
    /// connections find them.
    std::set<std::string> superJournals;
    /// By the names SQLite gives them: a journal opened twice is one file.
    std::map<std::string, std::shared_ptr<Overlay>> files;
};

struct Handle {
    std::shared_ptr<Overlay> overlay;
    /// The file on disk, read only; none for a file made here.
    sqlite3_file *disk = nullptr;
};

struct File {
    sqlite3_file base;
    Handle *handle;
};

Session &sessionOf(sqlite3_vfs *vfs)
{
    return *static_cast<Session *>(vfs->pAppData);
}

bool isHidden(const Session &session, std::string_view name)
{
    return std::any_of(session.hidden.cbegin(), session.hidden.cend(), [name](const auto &ending) {
        return name.size() > ending.size() && name.substr(name.size() - ending.size()) == ending;
    });
}

Handle &handleOf(sqlite3_file *file)
{
    return *reinterpret_cast<File *>(file)->handle;
}

// The file's bytes from `offset` as they are before SQLite wrote any: the disk's, then zeros.
int readUnder(const Handle &handle, char *into, sqlite3_int64 amount, sqlite3_int64 offset)
{
    const Overlay &overlay = *handle.overlay;
    sqlite3_int64 fromDisk = 0;
    if (handle.disk && offset < overlay.diskBytes)
        fromDisk = std::min(amount, overlay.diskBytes - offset);
    if (fromDisk > 0) {
        const int code = handle.disk->pMethods->xRead(handle.disk, into, int(fromDisk), offset);
        if (code != SQLITE_OK && code != SQLITE_IOERR_SHORT_READ)
            return code;
    }
    std::memset(into + fromDisk, 0, std::size_t(amount - fromDisk));
    return SQLITE_OK;
}

int fileClose(sqlite3_file *file)
{
    Handle *handle = &handleOf(file);
    if (handle->disk) {
        handle->disk->pMethods->xClose(handle->disk);
        sqlite3_free(handle->disk);
    }
    delete handle;
    return SQLITE_OK;
}

int fileRead(sqlite3_file *file, void *buffer, int amount, sqlite3_int64 offset)
{
    const Handle &handle = handleOf(file);
    const Overlay &overlay = *handle.overlay;
    char *into = static_cast<char *>(buffer);
    sqlite3_int64 at = offset;
    const sqlite3_int64 end = offset + amount;
    const sqlite3_int64 available = std::min(end, overlay.size);
    while (at < available) {
        const sqlite3_int64 block = at / blockBytes;
        const sqlite3_int64 within = at % blockBytes;
        const sqlite3_int64 part = std::min(blockBytes - within, available - at);
        const auto written = overlay.blocks.find(block);
        if (written != overlay.blocks.end()) {
            std::memcpy(into + (at - offset), written->second.data() + within, std::size_t(part));
        } else if (const int code = readUnder(handle, into + (at - offset), part, at);
                   code != SQLITE_OK) {
            return code;
        }
        at += part;
    }
    if (available < end) {
        std::memset(into + (std::max(available, offset) - offset), 0,
                    std::size_t(end - std::max(available, offset)));
        return SQLITE_IOERR_SHORT_READ;
    }
    return SQLITE_OK;
}

int fileWrite(sqlite3_file *file, const void *buffer, int amount, sqlite3_int64 offset)
{
    Handle &handle = handleOf(file);
    Overlay &overlay = *handle.overlay;
    const char *from = static_cast<const char *>(buffer);
    sqlite3_int64 at = offset;
    const sqlite3_int64 end = offset + amount;
    while (at < end) {
        const sqlite3_int64 block = at / blockBytes;
        const sqlite3_int64 within = at % blockBytes;
        const sqlite3_int64 part = std::min(blockBytes - within, end - at);
        auto found = overlay.blocks.find(block);
        if (found == overlay.blocks.end()) {
            std::vector<char> bytes(std::size_t(blockBytes), 0);
            const sqlite3_int64 start = block * blockBytes;
            if (start < overlay.size) {
                const int code = readUnder(handle, bytes.data(),
                                           std::min(blockBytes, overlay.size - start), start);
                if (code != SQLITE_OK)
                    return code;
            }
            found = overlay.blocks.emplace(block, std::move(bytes)).first;
        }
        std::memcpy(found->second.data() + within, from + (at - offset), std::size_t(part));
        at += part;
    }
    overlay.size = std::max(overlay.size, end);
    return SQLITE_OK;
}

int fileTruncate(sqlite3_file *file, sqlite3_int64 size)
{
    Overlay &overlay = *handleOf(file).overlay;
    if (size >= overlay.size)
        return SQLITE_OK;
    overlay.size = size;
    overlay.diskBytes = std::min(overlay.diskBytes, size);
    overlay.blocks.erase(overlay.blocks.lower_bound((size + blockBytes - 1) / blockBytes),
                         overlay.blocks.end());
    if (const auto last = overlay.blocks.find(size / blockBytes); last != overlay.blocks.end())
        std::fill(last->second.begin() + (size % blockBytes), last->second.end(), 0);
    return SQLITE_OK;
}

int fileSync(sqlite3_file *, int)
{
    return SQLITE_OK;
}

int fileSize(sqlite3_file *file, sqlite3_int64 *size)
{
    *size = handleOf(file).overlay->size;
    return SQLITE_OK;
}

// Nothing is locked on disk: another program's locks stay as they are, and what SQLite reads is
// its own copy. A journal it finds there is rolled back in memory even while its writer lives,
// which gives the file as that writer's last commit left it.
int fileLock(sqlite3_file *, int)
{
    return SQLITE_OK;
}

int fileCheckReservedLock(sqlite3_file *, int *reserved)
{
    *reserved = 0;
    return SQLITE_OK;
}

// No control reaches the file on disk: some of them would grow or sync it.
int fileControl(sqlite3_file *, int, void *)
{
    return SQLITE_NOTFOUND;
}

int fileSectorSize(sqlite3_file *)
{
    return int(blockBytes);
}

int fileDeviceCharacteristics(sqlite3_file *)
{
    return 0;
}

// Version 1: no shared memory, so a write-ahead log is only read with the connection's exclusive
// locking mode, its index in the connection's memory; and no file is mapped.
const sqlite3_io_methods fileMethods = {
    1,
    fileClose,
    fileRead,
    fileWrite,
    fileTruncate,
    fileSync,
    fileSize,
    fileLock,
    fileLock,
    fileCheckReservedLock,
    fileControl,
    fileSectorSize,
    fileDeviceCharacteristics,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

int openFile(sqlite3_vfs *vfs, const char *name, sqlite3_file *file, int flags, int *outFlags)
{
    Session &session = sessionOf(vfs);
    file->pMethods = nullptr;
    std::shared_ptr<Overlay> overlay;
    if (name && (flags & SQLITE_OPEN_SUPER_JOURNAL)) {
        // Never the overlay of a file of that name: a journal may name the database itself.
        session.superJournals.insert(name);
        overlay = std::make_shared<Overlay>();
    } else if (name) {
        std::shared_ptr<Overlay> &named = session.files[name];
        if (!named) {
            named = std::make_shared<Overlay>();
            int exists = 0;
            if (!isHidden(session, name) &&
                session.disk->xAccess(session.disk, name, SQLITE_ACCESS_EXISTS, &exists) ==
                    SQLITE_OK)
                named->onDisk = exists != 0;
        }
        // A file SQLite removed and makes again starts empty.
        if (named->removed)
            *named = Overlay();
        overlay = named;
    } else {
        overlay = std::make_shared<Overlay>();
    }
    auto handle = std::make_unique<Handle>();
    if (overlay->onDisk) {
        handle->disk = static_cast<sqlite3_file *>(sqlite3_malloc(session.disk->szOsFile));
        if (!handle->disk)
            return SQLITE_NOMEM;
        std::memset(handle->disk, 0, std::size_t(session.disk->szOsFile));
        const int readOnly = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE |
                                        SQLITE_OPEN_EXCLUSIVE | SQLITE_OPEN_DELETEONCLOSE)) |
                             SQLITE_OPEN_READONLY;
        int opened = 0;
        int code = session.disk->xOpen(session.disk, name, handle->disk, readOnly, &opened);
        sqlite3_int64 size = 0;
        if (code == SQLITE_OK)
            code = handle->disk->pMethods->xFileSize(handle->disk, &size);
        if (code != SQLITE_OK) {
            if (handle->disk->pMethods)
                handle->disk->pMethods->xClose(handle->disk);
            sqlite3_free(handle->disk);
            return code;
        }
        // The size on disk counts once: later opens see what SQLite made of it.
        if (overlay->blocks.empty() && overlay->size == 0 && overlay->diskBytes == 0) {
            overlay->size = size;
            overlay->diskBytes = size;
        }
    }
    handle->overlay = std::move(overlay);
    reinterpret_cast<File *>(file)->handle = handle.release();
    file->pMethods = &fileMethods;
    if (outFlags)
        *outFlags = flags;
    return SQLITE_OK;
}

int removeFile(sqlite3_vfs *vfs, const char *name, int)
{
    Session &session = sessionOf(vfs);
    if (session.superJournals.count(name) != 0)
        return SQLITE_OK;
    std::shared_ptr<Overlay> &named = session.files[name];
    if (!named)
        named = std::make_shared<Overlay>();
    *named = Overlay();
    named->removed = true;
    return SQLITE_OK;
}

int accessFile(sqlite3_vfs *vfs, const char *name, int flags, int *result)
{
    Session &session = sessionOf(vfs);
    const auto found = session.files.find(name);
    if ((found == session.files.end() || !found->second) && isHidden(session, name)) {
        *result = 0;
        return SQLITE_OK;
    }
    if (found == session.files.end() || !found->second)
        return session.disk->xAccess(session.disk, name, flags, result);
    const Overlay &overlay = *found->second;
    // As SQLite's own file system answers: an empty file is as good as none.
    *result = !overlay.removed && (flags != SQLITE_ACCESS_EXISTS || overlay.size > 0);
    return SQLITE_OK;
}

int fullPathname(sqlite3_vfs *vfs, const char *name, int size, char *out)
{
    sqlite3_vfs *disk = sessionOf(vfs).disk;
    return disk->xFullPathname(disk, name, size, out);
}

void *dlOpen(sqlite3_vfs *, const char *)
{
    return nullptr;
}

void dlError(sqlite3_vfs *, int size, char *message)
{
    if (size > 0)
        message[0] = 0;
}

void (*dlSym(sqlite3_vfs *, void *, const char *))(void)
{
    return nullptr;
}

void dlClose(sqlite3_vfs *, void *)
{}

int randomness(sqlite3_vfs *vfs, int size, char *out)
{
    sqlite3_vfs *disk = sessionOf(vfs).disk;
    return disk->xRandomness(disk, size, out);
}

int sleepFor(sqlite3_vfs *vfs, int microseconds)
{
    sqlite3_vfs *disk = sessionOf(vfs).disk;
    return disk->xSleep(disk, microseconds);
}

int currentTime(sqlite3_vfs *vfs, double *now)
{
    sqlite3_vfs *disk = sessionOf(vfs).disk;
    return disk->xCurrentTime(disk, now);
}

int lastError(sqlite3_vfs *vfs, int size, char *out)
{
    sqlite3_vfs *disk = sessionOf(vfs).disk;
    return disk->xGetLastError ? disk->xGetLastError(disk, size, out) : 0;
}

int currentTimeInt64(sqlite3_vfs *vfs, sqlite3_int64 *now)
{
    sqlite3_vfs *disk = sessionOf(vfs).disk;
    if (disk->iVersion >= 2 && disk->xCurrentTimeInt64)
        return disk->xCurrentTimeInt64(disk, now);
    double days = 0;
    const int code = disk->xCurrentTime(disk, &days);
    *now = sqlite3_int64(days * 86400000.0);
    return code;
}

std::atomic<quint64> s_nextSession{1};

/// The file system of one examination, registered under a name of its own while it lasts.
class RegisteredSession {
public:
    explicit RegisteredSession(std::vector<std::string> hidden)
    {
        // The files on disk are opened as every store connection opens them: a super-journal a
        // journal names is never opened, and a journal whose claims reach past the files is
        // refused.
        m_session.disk = sqlite3_vfs_find(sqlite::confinedfilesystem::name());
        m_session.hidden = std::move(hidden);
        m_session.name = "tarnwick-examination-" + std::to_string(s_nextSession++);
        sqlite3_vfs &vfs = m_session.vfs;
        vfs.iVersion = 2;
        vfs.szOsFile = int(sizeof(File));
        vfs.mxPathname = m_session.disk ? m_session.disk->mxPathname : 512;
        vfs.zName = m_session.name.c_str();
        vfs.pAppData = &m_session;
        vfs.xOpen = openFile;
        vfs.xDelete = removeFile;
        vfs.xAccess = accessFile;
        vfs.xFullPathname = fullPathname;
        vfs.xDlOpen = dlOpen;
        vfs.xDlError = dlError;
        vfs.xDlSym = dlSym;
        vfs.xDlClose = dlClose;
        vfs.xRandomness = randomness;
        vfs.xSleep = sleepFor;
        vfs.xCurrentTime = currentTime;
        vfs.xGetLastError = lastError;
        vfs.xCurrentTimeInt64 = currentTimeInt64;
        m_registered = m_session.disk && sqlite3_vfs_register(&vfs, 0) == SQLITE_OK;
    }
    ~RegisteredSession()
    {
        if (m_registered)
            sqlite3_vfs_unregister(&m_session.vfs);
    }
    RegisteredSession(const RegisteredSession &) = delete;
    RegisteredSession &operator=(const RegisteredSession &) = delete;

    bool isRegistered() const { return m_registered; }
    const char *name() const { return m_session.name.c_str(); }

private:
    Session m_session;
    bool m_registered = false;
};

// SQLite's steps between two looks of the progress handler, and the looks an examination may
// take: a store's schema and metadata take under a thousand steps (775 for a document), this
// some sixty times as many. Each entry of a schema costs SQLite some 13 steps besides reading it
// as SQL, so a schema of tens of thousands of entries is given up within a fraction of a second.
constexpr int stepsPerLook = 1000;
constexpr int looks = 50;

struct Work {
    const StoreOpenInterruption *interruption = nullptr;
    int looksLeft = looks;
    bool exhausted = false;
};

int lookAtWork(void *context)
{
    Work &work = *static_cast<Work *>(context);
    if (work.interruption && work.interruption->isInterrupted())
        return 1;
    if (--work.looksLeft < 0) {
        work.exhausted = true;
        return 1;
    }
    return 0;
}

StoreError notAStore()
{
    return {StoreError::Code::IncompatibleModel, 0, u"Not a store of this program"_s};
}

class Examiner {
public:
    Examiner(sqlite3 *database, Work &work)
        : m_database(database)
        , m_work(work)
    {}

    /// The error for SQLite's `code`: too much work, a value too long to be read or one no
    /// store has, means no store.
    StoreError failure(int code) const
    {
        if (m_work.interruption && m_work.interruption->isInterrupted())
            return {StoreError::Code::OpenFailed, SQLITE_INTERRUPT, u"interrupted"_s};
        if (m_work.exhausted || code == SQLITE_TOOBIG)
            return notAStore();
        return {StoreError::Code::OpenFailed, code & 0xff,
                QString::fromUtf8(sqlite3_errmsg(m_database))};
    }

    /// Each row of \a sql as texts, \a columns of them; \a argument is bound as its first
    /// parameter.
    Expected<std::vector<std::vector<QString>>, StoreError> rows(const char *sql, int columns,
                                                                 const char *argument = nullptr)
    {
        sqlite3_stmt *statement = nullptr;
        int code = sqlite3_prepare_v2(m_database, sql, -1, &statement, nullptr);
        if (code != SQLITE_OK) {
            sqlite3_finalize(statement);
            return Unexpected(failure(code));
        }
        if (argument)
            sqlite3_bind_text(statement, 1, argument, -1, SQLITE_STATIC);
        std::vector<std::vector<QString>> read;
        while ((code = sqlite3_step(statement)) == SQLITE_ROW) {
            std::vector<QString> row;
            for (int column = 0; column < columns; ++column) {
                const auto *text =
                    reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
                row.push_back(
                    text ? sqlite::textFromUtf8(text, sqlite3_column_bytes(statement, column))
                         : QString());
            }
            read.push_back(std::move(row));
        }
        sqlite3_finalize(statement);
        if (code != SQLITE_DONE)
            return Unexpected(failure(code));
        return read;
    }

    Expected<Examination, StoreError> examine()
    {
        // Reading the schema is where SQLite first reads the file, and where it finishes what a
        // writer left beside it.
        const auto schema = rows("SELECT type, name, rootpage, sql FROM sqlite_schema", 4, nullptr);
        if (!schema)
            return Unexpected(schema.error());
        Examination examination;
        if (schema->empty())
            return examination;
        examination.found = Examination::Found::other;
        const auto metadata = std::find_if(schema->cbegin(), schema->cend(), [](const auto &row) {
            return row.at(0) == u"table"_s &&
                   row.at(1).compare(u"Z_METADATA"_s, Qt::CaseInsensitive) == 0;
        });
        // A table with pages of its own, not a virtual one whose module would run.
        if (metadata == schema->cend() || metadata->at(2).toLongLong() <= 0 ||
            metadata->at(3).simplified().startsWith(u"CREATE VIRTUAL"_s, Qt::CaseInsensitive))
            return examination;
        // Every column stored as it is: a generated one would be computed by reading it.
        const auto columns = rows("SELECT name, hidden FROM pragma_table_xinfo(?1)", 2,
                                  metadata->at(1).toUtf8().constData());
        if (!columns)
            return Unexpected(columns.error());
        bool key = false;
        bool value = false;
        for (const std::vector<QString> &column : *columns) {
            if (column.at(1) != u"0"_s)
                return examination;
            key = key || column.at(0).compare(u"key"_s, Qt::CaseInsensitive) == 0;
            value = value || column.at(0).compare(u"value"_s, Qt::CaseInsensitive) == 0;
        }
        if (!key || !value)
            return examination;
        // The table holds three rows; a forged one of endless rows is not read to its end.
        const auto entries = rows("SELECT key, value FROM Z_METADATA LIMIT 64", 2);
        if (!entries)
            return Unexpected(entries.error());
        examination.found = Examination::Found::store;
        for (const std::vector<QString> &entry : *entries) {
            if (entry.at(0) == u"modelName"_s)
                examination.metadata.modelName = entry.at(1);
            else if (entry.at(0) == u"versionIdentifier"_s)
                examination.metadata.versionIdentifier = entry.at(1);
            else if (entry.at(0) == u"versionHash"_s)
                examination.metadata.versionHash = entry.at(1);
        }
        return examination;
    }

private:
    sqlite3 *m_database;
    Work &m_work;
};

} // namespace

namespace {

// What SQLite writes while it rolls a hot journal back stays in memory here, as much as the
// journal holds; a write-ahead log's pages are read through it. A journal or log larger than
// this is not followed: the file is examined as it lies on disk, which for a document whose
// program was killed while saving still holds its metadata (a save never writes it).
constexpr qint64 largestFollowedCompanion = 32 * 1024 * 1024;

Expected<Examination, StoreError> examineWith(const QString &path,
                                              const StoreOpenInterruption *interruption,
                                              std::vector<std::string> hidden)
{
    RegisteredSession session(std::move(hidden));
    if (!session.isRegistered())
        return Unexpected(StoreError{StoreError::Code::OpenFailed, SQLITE_ERROR, path});
    sqlite3 *database = nullptr;
    const int opened =
        sqlite3_open_v2(QFile::encodeName(QFileInfo(path).absoluteFilePath()).constData(),
                        &database, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, session.name());
    const std::unique_ptr<sqlite3, int (*)(sqlite3 *)> closing(database, sqlite3_close_v2);
    if (opened != SQLITE_OK)
        return Unexpected(StoreError{StoreError::Code::OpenFailed, opened & 0xff,
                                     QString::fromUtf8(sqlite3_errstr(opened))});
    sqlite3_extended_result_codes(database, 0);
    sqlite::runNothingTheFileHolds(database);
    // Its log is read, and left as it is when the connection closes.
    sqlite3_db_config(database, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_limit(database, SQLITE_LIMIT_LENGTH, sqlite::Connection::maximumRowBytes);
    sqlite3_limit(database, SQLITE_LIMIT_ATTACHED, 0);
    Work work;
    work.interruption = interruption;
    sqlite3_progress_handler(database, stepsPerLook, lookAtWork, &work);
    // Before the first read: a log is then read without the index file beside it.
    if (const int code = sqlite3_exec(database,
                                      "PRAGMA locking_mode=EXCLUSIVE; "
                                      "PRAGMA query_only=1",
                                      nullptr, nullptr, nullptr);
        code != SQLITE_OK)
        return Unexpected(StoreError{StoreError::Code::OpenFailed, code & 0xff,
                                     QString::fromUtf8(sqlite3_errmsg(database))});
    return Examiner(database, work).examine();
}

} // namespace

Expected<Examination, StoreError> examine(const QString &path,
                                          const StoreOpenInterruption *interruption)
{
    // Opening a FIFO or a device would wait for good.
    if (!PersistentStore::hasOnlyRegularFiles(path))
        return Unexpected(StoreError{StoreError::Code::OpenFailed, SQLITE_CANTOPEN, path});
    const QFileInfo file(path);
    if (!file.exists() || file.size() == 0)
        return Examination{};
    const QString real = PersistentStore::realPath(path);
    std::vector<std::string> hidden;
    using sqlite::confinedfilesystem::Companion;
    for (const auto &[ending, kind] :
         {std::pair{"-journal", Companion::journal}, std::pair{"-wal", Companion::log}}) {
        const QString companion = real + QLatin1StringView(ending);
        if (QFileInfo(companion).size() <= largestFollowedCompanion)
            continue;
        // One whose claims it cannot account for is damage, as SQLite opening it would find,
        // however large it is: it is never followed, and the file never read as if it were not
        // there.
        if (!sqlite::confinedfilesystem::claimsFit(QFile::encodeName(real),
                                                   QFile::encodeName(companion), kind))
            return Unexpected(StoreError{StoreError::Code::OpenFailed, SQLITE_CORRUPT,
                                         u"The journal claims more than it holds"_s});
        hidden.emplace_back(ending);
    }
    if (hidden.empty())
        return examineWith(path, interruption, {});
    // Only a store is opened so, its journal or log then settled by SQLite itself; anything
    // else is another program's database, told at once and left as it is.
    const auto examined = examineWith(path, interruption, std::move(hidden));
    if (!examined && examined.error().sqliteCode == SQLITE_INTERRUPT)
        return examined;
    if (examined && examined->found == Examination::Found::store)
        return examined;
    return Examination{Examination::Found::other, {}};
}

} // namespace tarnwick::platform::storeexamination
