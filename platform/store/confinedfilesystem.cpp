#include "confinedfilesystem.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnwick::platform::sqlite::confinedfilesystem {

namespace {

constexpr std::string_view journalSuffix = "-journal";
constexpr std::string_view logSuffix = "-wal";

std::uint32_t bigEndian32(const unsigned char *bytes)
{
    return (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) |
           (std::uint32_t(bytes[2]) << 8) | std::uint32_t(bytes[3]);
}

bool isPageSize(std::uint32_t size)
{
    return size >= 512 && size <= 65536 && (size & (size - 1)) == 0;
}

bool readAt(int descriptor, unsigned char *into, std::size_t amount, off_t offset)
{
    while (amount > 0) {
        const ssize_t read = ::pread(descriptor, into, amount, offset);
        if (read < 0 && errno == EINTR)
            continue;
        if (read <= 0)
            return false;
        into += read;
        amount -= std::size_t(read);
        offset += read;
    }
    return true;
}

/// The largest size, in bytes, that the database has once SQLite has rolled back the hot journal
/// \a descriptor: the size its first header names. SQLite plays no journal whose header is not
/// whole and sound, and writes no page past that size.
std::int64_t journalClaim(int descriptor, std::int64_t journalBytes)
{
    static constexpr std::array<unsigned char, 8> magic = {0xd9, 0xd5, 0x05, 0xf9,
                                                           0x20, 0xa1, 0x63, 0xd7};
    std::array<unsigned char, 28> header{};
    if (journalBytes < std::int64_t(header.size()) ||
        !readAt(descriptor, header.data(), header.size(), 0))
        return 0;
    if (!std::equal(magic.cbegin(), magic.cend(), header.cbegin()))
        return 0;
    const std::uint32_t pages = bigEndian32(&header[16]);
    const std::uint32_t pageSize = bigEndian32(&header[24]);
    return isPageSize(pageSize) ? std::int64_t(pages) * pageSize : 0;
}

/// The largest size, in bytes, that the frames of the write-ahead log \a descriptor give the
/// database: each names its page and, when it ends a transaction, the database's size. Only the
/// frames of the log's own run (its header's salts) count; SQLite reads none past them.
std::int64_t logClaim(int descriptor, std::int64_t logBytes)
{
    std::array<unsigned char, 32> header{};
    if (logBytes < std::int64_t(header.size()) ||
        !readAt(descriptor, header.data(), header.size(), 0))
        return 0;
    if ((bigEndian32(&header[0]) & 0xfffffffeU) != 0x377f0682U)
        return 0;
    const std::uint32_t pageSize = bigEndian32(&header[8]);
    if (!isPageSize(pageSize))
        return 0;
    const std::int64_t frameBytes = 24 + std::int64_t(pageSize);
    std::uint32_t largest = 0;
    std::array<unsigned char, 24> frame{};
    for (std::int64_t offset = 32; offset + frameBytes <= logBytes; offset += frameBytes) {
        if (!readAt(descriptor, frame.data(), frame.size(), off_t(offset)))
            return -1;
        if (std::memcmp(&frame[8], &header[16], 8) != 0)
            break;
        largest = std::max({largest, bigEndian32(&frame[0]), bigEndian32(&frame[4])});
    }
    return std::int64_t(largest) * pageSize;
}

// The super-journal this thread's connection is reading, and the one it has just closed: SQLite
// removes that one in its very next call, which is left undone. Any other call forgets it, so
// that no later removal of a file of that name is ever skipped.
thread_local std::string t_openSuperJournal;
thread_local std::string t_closedSuperJournal;

std::string takeClosedSuperJournal()
{
    return std::exchange(t_closedSuperJournal, std::string());
}

// What SQLite finds where a journal names a super-journal: a file with nothing in it, so that no
// other journal is looked for through it.
int emptyClose(sqlite3_file *)
{
    t_closedSuperJournal = std::exchange(t_openSuperJournal, std::string());
    return SQLITE_OK;
}

int emptyRead(sqlite3_file *, void *buffer, int amount, sqlite3_int64)
{
    if (amount <= 0)
        return SQLITE_OK;
    std::memset(buffer, 0, std::size_t(amount));
    return SQLITE_IOERR_SHORT_READ;
}

int emptyWrite(sqlite3_file *, const void *, int, sqlite3_int64)
{
    return SQLITE_IOERR_WRITE;
}

int emptyTruncate(sqlite3_file *, sqlite3_int64)
{
    return SQLITE_OK;
}

int emptySync(sqlite3_file *, int)
{
    return SQLITE_OK;
}

int emptySize(sqlite3_file *, sqlite3_int64 *size)
{
    *size = 0;
    return SQLITE_OK;
}

int emptyLock(sqlite3_file *, int)
{
    return SQLITE_OK;
}

int emptyCheckReservedLock(sqlite3_file *, int *reserved)
{
    *reserved = 0;
    return SQLITE_OK;
}

int emptyControl(sqlite3_file *, int, void *)
{
    return SQLITE_NOTFOUND;
}

int emptySectorSize(sqlite3_file *)
{
    return 512;
}

int emptyDeviceCharacteristics(sqlite3_file *)
{
    return 0;
}

const sqlite3_io_methods emptyMethods = {
    1,
    emptyClose,
    emptyRead,
    emptyWrite,
    emptyTruncate,
    emptySync,
    emptySize,
    emptyLock,
    emptyLock,
    emptyCheckReservedLock,
    emptyControl,
    emptySectorSize,
    emptyDeviceCharacteristics,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

sqlite3_vfs *disk(sqlite3_vfs *vfs)
{
    return static_cast<sqlite3_vfs *>(vfs->pAppData);
}

bool endsWith(std::string_view name, std::string_view suffix)
{
    return name.size() > suffix.size() && name.substr(name.size() - suffix.size()) == suffix;
}

// A file that is there and is no regular one (a FIFO, a device, a folder; a link too, where
// \a followLink is false) would block the open or not be the file it seems.
bool isThereButIrregular(const char *name, bool followLink)
{
    struct stat status {};
    const int found = followLink ? ::stat(name, &status) : ::lstat(name, &status);
    if (found != 0)
        return errno != ENOENT;
    return !S_ISREG(status.st_mode);
}

int openFile(sqlite3_vfs *vfs, const char *name, sqlite3_file *file, int flags, int *outFlags)
{
    takeClosedSuperJournal();
    file->pMethods = nullptr;
    if (name && (flags & SQLITE_OPEN_SUPER_JOURNAL)) {
        t_openSuperJournal = name;
        file->pMethods = &emptyMethods;
        if (outFlags)
            *outFlags = SQLITE_OPEN_READONLY;
        return SQLITE_OK;
    }
    if (name && (flags & SQLITE_OPEN_MAIN_DB) && isThereButIrregular(name, true))
        return SQLITE_CANTOPEN;
    if (name && (flags & (SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_WAL))) {
        if (isThereButIrregular(name, false))
            return SQLITE_CANTOPEN;
        const std::string_view companion(name);
        const bool journal = (flags & SQLITE_OPEN_MAIN_JOURNAL) != 0;
        const std::string_view suffix = journal ? journalSuffix : logSuffix;
        if (endsWith(companion, suffix)) {
            const QByteArray database(name, qsizetype(companion.size() - suffix.size()));
            if (!claimsFit(database, QByteArray(name),
                           journal ? Companion::journal : Companion::log))
                return SQLITE_CORRUPT;
        }
    }
    return disk(vfs)->xOpen(disk(vfs), name, file, flags, outFlags);
}

// SQLite removes only a database's journal and log, and the super-journal after a rollback; the
// last is a file of whoever wrote the journal, and stays.
int removeFile(sqlite3_vfs *vfs, const char *name, int syncFolder)
{
    if (const std::string superJournal = takeClosedSuperJournal();
        !superJournal.empty() && superJournal == name)
        return SQLITE_OK;
    const std::string_view removed(name);
    if (!endsWith(removed, journalSuffix) && !endsWith(removed, logSuffix))
        return SQLITE_IOERR_DELETE;
    return disk(vfs)->xDelete(disk(vfs), name, syncFolder);
}

// SQLite asks after a database's journal and log, and after a super-journal before it rolls a
// journal back: any name but a journal's or a log's is a super-journal, and "there", so that the
// journal is rolled back without it. No file of that name is looked at.
int accessFile(sqlite3_vfs *vfs, const char *name, int flags, int *result)
{
    takeClosedSuperJournal();
    const std::string_view asked(name);
    if (flags == SQLITE_ACCESS_EXISTS && !endsWith(asked, journalSuffix) &&
        !endsWith(asked, logSuffix)) {
        *result = 1;
        return SQLITE_OK;
    }
    return disk(vfs)->xAccess(disk(vfs), name, flags, result);
}

int fullPathname(sqlite3_vfs *vfs, const char *name, int size, char *out)
{
    takeClosedSuperJournal();
    return disk(vfs)->xFullPathname(disk(vfs), name, size, out);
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
    return disk(vfs)->xRandomness(disk(vfs), size, out);
}

int sleepFor(sqlite3_vfs *vfs, int microseconds)
{
    return disk(vfs)->xSleep(disk(vfs), microseconds);
}

int currentTime(sqlite3_vfs *vfs, double *now)
{
    return disk(vfs)->xCurrentTime(disk(vfs), now);
}

int lastError(sqlite3_vfs *vfs, int size, char *out)
{
    return disk(vfs)->xGetLastError ? disk(vfs)->xGetLastError(disk(vfs), size, out) : 0;
}

int currentTimeInt64(sqlite3_vfs *vfs, sqlite3_int64 *now)
{
    sqlite3_vfs *under = disk(vfs);
    if (under->iVersion >= 2 && under->xCurrentTimeInt64)
        return under->xCurrentTimeInt64(under, now);
    double days = 0;
    const int code = under->xCurrentTime(under, &days);
    *now = sqlite3_int64(days * 86400000.0);
    return code;
}

constexpr const char *registeredName = "tarnwick-confined";

void registerFileSystem()
{
    sqlite3_initialize();
    sqlite3_vfs *under = sqlite3_vfs_find("unix");
    if (!under)
        under = sqlite3_vfs_find(nullptr);
    if (!under)
        return;
    static sqlite3_vfs vfs{};
    vfs.iVersion = 2;
    vfs.szOsFile = std::max(under->szOsFile, int(sizeof(sqlite3_file)));
    vfs.mxPathname = under->mxPathname;
    vfs.zName = registeredName;
    vfs.pAppData = under;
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
    sqlite3_vfs_register(&vfs, 0);
}

} // namespace

const char *name()
{
    static std::once_flag registered;
    std::call_once(registered, registerFileSystem);
    return registeredName;
}

bool claimsFit(const QByteArray &database, const QByteArray &companion, Companion kind)
{
    const int descriptor =
        ::open(companion.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0)
        return errno == ENOENT;
    struct stat status {};
    bool fits = false;
    if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode)) {
        const std::int64_t companionBytes = status.st_size;
        const std::int64_t claim = kind == Companion::journal
                                       ? journalClaim(descriptor, companionBytes)
                                       : logClaim(descriptor, companionBytes);
        struct stat databaseStatus {};
        const std::int64_t databaseBytes =
            ::stat(database.constData(), &databaseStatus) == 0 ? databaseStatus.st_size : 0;
        fits = claim >= 0 && claim <= databaseBytes + companionBytes;
    }
    ::close(descriptor);
    return fits;
}

} // namespace tarnwick::platform::sqlite::confinedfilesystem
