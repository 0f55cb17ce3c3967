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
#include <vector>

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

// SQLite's byte at 1 GiB, whose page it never writes: a journal's record of that page is no
// record.
constexpr std::int64_t pendingByte = 0x40000000;

/// What the claim checks need of the database: its size, and the page size its header names
/// (0 where it names none), which SQLite takes for a journal that names none itself.
struct DatabaseFile {
    std::int64_t bytes = 0;
    std::uint32_t pageSize = 0;
};

DatabaseFile databaseFile(const QByteArray &path)
{
    DatabaseFile database;
    const int descriptor = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return database;
    struct stat status {};
    if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode)) {
        database.bytes = status.st_size;
        std::array<unsigned char, 2> size{};
        if (readAt(descriptor, size.data(), size.size(), 16)) {
            const std::uint32_t named = (std::uint32_t(size[0]) << 8) | size[1];
            database.pageSize = named == 1 ? 65536 : named;
            if (!isPageSize(database.pageSize))
                database.pageSize = 0;
        }
    }
    ::close(descriptor);
    return database;
}

/// Whether rolling back the hot journal \a descriptor leaves the database no larger than the
/// database and the journal's records account for. SQLite first gives the file the size the
/// journal's first header names, then writes each record's page until the first record it would
/// not take (page 0 or the pending byte's page, a wrong checksum, past the journal's end), header
/// after header. So the size may pass the file's own only by pages that records hold: the record
/// of a page past the file is the page's content, holes are none. Records are read only until
/// they account for the size, and only as long as SQLite would take them, so a journal of holes
/// is judged at its first record, however long it is.
bool journalFits(int descriptor, std::int64_t journalBytes, const DatabaseFile &database)
{
    static constexpr std::array<unsigned char, 8> magic = {0xd9, 0xd5, 0x05, 0xf9,
                                                           0x20, 0xa1, 0x63, 0xd7};
    std::array<unsigned char, 28> header{};
    if (journalBytes < std::int64_t(header.size()) ||
        !readAt(descriptor, header.data(), header.size(), 0))
        return true;
    if (!std::equal(magic.cbegin(), magic.cend(), header.cbegin()))
        return true;
    std::uint32_t records = bigEndian32(&header[8]);
    std::uint32_t checksumStart = bigEndian32(&header[12]);
    const std::uint32_t claimedPages = bigEndian32(&header[16]);
    const std::uint32_t sectorSize = bigEndian32(&header[20]);
    std::uint32_t pageSize = bigEndian32(&header[24]);
    // Journals of SQLite before 3.5.8 name no page size: the database's own is meant.
    if (pageSize == 0)
        pageSize = database.pageSize != 0 ? database.pageSize : 4096;
    // A header like this one was never synced: SQLite plays nothing of the journal.
    if (!isPageSize(pageSize) || sectorSize < 32 || sectorSize > 65536 ||
        (sectorSize & (sectorSize - 1)) != 0)
        return true;
    // An empty database's journal is removed unplayed.
    if (database.bytes == 0)
        return true;
    const std::int64_t wholePages = database.bytes / pageSize;
    if (claimedPages <= wholePages)
        return true;
    const std::int64_t pendingPage = pendingByte / pageSize + 1;
    const std::int64_t missing = std::int64_t(claimedPages) - wholePages -
                                 (wholePages < pendingPage && pendingPage <= claimedPages);
    if (missing <= 0)
        return true;
    const std::int64_t recordBytes = 4 + std::int64_t(pageSize) + 4;
    std::vector<unsigned char> record(static_cast<std::size_t>(recordBytes));
    std::int64_t accounted = 0;
    std::int64_t offset = sectorSize;
    while (true) {
        // A header's count of all ones: the journal was not synced, and its records run to its
        // end.
        for (std::uint32_t index = 0; records == 0xffffffffU || index < records; ++index) {
            if (offset + recordBytes > journalBytes ||
                !readAt(descriptor, record.data(), record.size(), off_t(offset)))
                return false;
            offset += recordBytes;
            const std::uint32_t page = bigEndian32(record.data());
            if (page == 0 || page == pendingPage)
                return false;
            // A page past the size the header names is passed over, written nowhere.
            if (page > claimedPages)
                continue;
            std::uint32_t checksum = checksumStart;
            for (std::int64_t at = std::int64_t(pageSize) - 200; at > 0; at -= 200)
                checksum += record[std::size_t(4 + at)];
            if (checksum != bigEndian32(&record[std::size_t(4 + pageSize)]))
                return false;
            if (page > wholePages && ++accounted >= missing)
                return true;
        }
        // The next header begins at the next sector.
        offset = (offset + sectorSize - 1) / sectorSize * sectorSize;
        std::array<unsigned char, 16> next{};
        if (offset + sectorSize > journalBytes ||
            !readAt(descriptor, next.data(), next.size(), off_t(offset)) ||
            !std::equal(magic.cbegin(), magic.cend(), next.cbegin()))
            return false;
        records = bigEndian32(&next[8]);
        checksumStart = bigEndian32(&next[12]);
        offset += sectorSize;
    }
}

/// SQLite's checksum of a log's header and frames, carried from one to the next: in words of
/// the byte order the log's magic number names.
void addLogChecksum(bool bigEndianWords, const unsigned char *bytes, std::size_t amount,
                    std::array<std::uint32_t, 2> &sums)
{
    const auto word = [bigEndianWords](const unsigned char *at) {
        return bigEndianWords ? bigEndian32(at)
                              : (std::uint32_t(at[3]) << 24) | (std::uint32_t(at[2]) << 16) |
                                    (std::uint32_t(at[1]) << 8) | std::uint32_t(at[0]);
    };
    for (std::size_t at = 0; at + 8 <= amount; at += 8) {
        sums[0] += word(bytes + at) + sums[1];
        sums[1] += word(bytes + at + 4) + sums[0];
    }
}

/// Whether the write-ahead log \a descriptor, once SQLite checkpoints it, leaves the database no
/// larger than the database and the log's frames account for. SQLite reads the log's frames up
/// to the first it would not take (another run's salts, page 0, a wrong checksum) and gives the
/// file the size that the last transaction among them names; a page past the file comes only from
/// a frame. So the frames are read as SQLite reads them, and a log of holes is judged at its
/// first frame, however long it is.
bool logFits(int descriptor, std::int64_t logBytes, const DatabaseFile &database)
{
    std::array<unsigned char, 32> header{};
    if (logBytes <= std::int64_t(header.size()) ||
        !readAt(descriptor, header.data(), header.size(), 0))
        return true;
    const std::uint32_t magic = bigEndian32(&header[0]);
    const std::uint32_t pageSize = bigEndian32(&header[8]);
    // SQLite follows no frame of a log whose header it does not take.
    if ((magic & 0xfffffffeU) != 0x377f0682U || !isPageSize(pageSize))
        return true;
    const bool bigEndianWords = (magic & 1) != 0;
    std::array<std::uint32_t, 2> sums{};
    addLogChecksum(bigEndianWords, header.data(), 24, sums);
    if (sums[0] != bigEndian32(&header[24]) || sums[1] != bigEndian32(&header[28]) ||
        bigEndian32(&header[4]) != 3007000)
        return true;
    const std::int64_t wholePages = database.bytes / pageSize;
    const std::int64_t frameBytes = 24 + std::int64_t(pageSize);
    std::vector<unsigned char> frame(static_cast<std::size_t>(frameBytes));
    std::int64_t accounted = 0;
    std::int64_t claimedPages = 0;
    std::int64_t accountedAtClaim = 0;
    for (std::int64_t offset = 32; offset + frameBytes <= logBytes; offset += frameBytes) {
        if (!readAt(descriptor, frame.data(), frame.size(), off_t(offset)))
            return false;
        const std::uint32_t page = bigEndian32(&frame[0]);
        if (std::memcmp(&frame[8], &header[16], 8) != 0 || page == 0)
            break;
        addLogChecksum(bigEndianWords, frame.data(), 8, sums);
        addLogChecksum(bigEndianWords, frame.data() + 24, pageSize, sums);
        if (sums[0] != bigEndian32(&frame[16]) || sums[1] != bigEndian32(&frame[20]))
            break;
        if (page > wholePages)
            ++accounted;
        // A transaction's last frame names the database's size after it.
        if (const std::uint32_t size = bigEndian32(&frame[4]); size != 0) {
            claimedPages = size;
            accountedAtClaim = accounted;
        }
    }
    // The page of the pending byte is never written, by a frame or otherwise.
    const std::int64_t pendingPage = pendingByte / pageSize + 1;
    return claimedPages <= wholePages + accountedAtClaim +
                               (wholePages < pendingPage && pendingPage <= claimedPages);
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

// A database that is there and is no regular file (a FIFO, a device, a folder) would block the
// open or not be the file it seems.
bool isThereButIrregular(const char *name)
{
    struct stat status {};
    if (::stat(name, &status) != 0)
        return errno != ENOENT;
    return !S_ISREG(status.st_mode);
}

// A companion SQLite writes into (a journal, a log, a log's index) that is there and is no
// regular file of its own: a link, or a file that has another name besides, which may be any
// file of the user's that SQLite would overwrite.
bool isThereButNotOwn(const std::string &name)
{
    struct stat status {};
    if (::lstat(name.c_str(), &status) != 0)
        return errno != ENOENT;
    return !S_ISREG(status.st_mode) || status.st_nlink > 1;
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
    if (name && (flags & SQLITE_OPEN_MAIN_DB) && isThereButIrregular(name))
        return SQLITE_CANTOPEN;
    if (name && (flags & (SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_WAL))) {
        if (isThereButNotOwn(name))
            return SQLITE_CANTOPEN;
        const std::string_view companion(name);
        const bool journal = (flags & SQLITE_OPEN_MAIN_JOURNAL) != 0;
        const std::string_view suffix = journal ? journalSuffix : logSuffix;
        if (endsWith(companion, suffix)) {
            const QByteArray database(name, qsizetype(companion.size() - suffix.size()));
            // The log's index is opened by SQLite's own file system once the log is, past this
            // one: it is looked at now.
            if (!journal && isThereButNotOwn(database.toStdString() + "-shm"))
                return SQLITE_CANTOPEN;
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
        const DatabaseFile file = databaseFile(database);
        fits = kind == Companion::journal ? journalFits(descriptor, status.st_size, file)
                                          : logFits(descriptor, status.st_size, file);
    }
    ::close(descriptor);
    return fits;
}

} // namespace tarnwick::platform::sqlite::confinedfilesystem
