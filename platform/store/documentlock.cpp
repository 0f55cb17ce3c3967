#include "documentlock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRandomGenerator>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace tarnwick::platform {

namespace {

// SQLite locks the bytes from 1 GiB up to 1 GiB + 512 of a database file; the writer's byte lies
// past them, so that this lock and SQLite's own never meet, in this process or another.
constexpr off_t writerByte = 0x40000000 + 512;

struct flock writerRange(short type)
{
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = writerByte;
    range.l_len = 1;
    return range;
}

// A lock file appears only once its holder's name is in it. A lock file that names no holder, or a
// file set aside for one, is what a process ended while making it left (or an earlier version,
// which made the file first and wrote it then): none takes longer than this to write a name, so
// one left for longer holds nothing.
constexpr qint64 unnamedMilliseconds = 10 * 1000;

bool olderThanUnnamedBound(const struct timespec &modified)
{
    struct timespec now {};
    if (::clock_gettime(CLOCK_REALTIME, &now) != 0)
        return false;
    const qint64 age = (qint64(now.tv_sec) - qint64(modified.tv_sec)) * 1000 +
                       (qint64(now.tv_nsec) - qint64(modified.tv_nsec)) / 1000000;
    return age > unnamedMilliseconds;
}

// Errors by which a file system says it keeps no locks of this kind.
bool offersNoLock(int error)
{
    return error == EINVAL || error == ENOLCK || error == EOPNOTSUPP || error == ENOTSUP;
}

QByteArray thisHost()
{
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return QByteArray(name);
}

QByteArray thisUser()
{
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(std::size_t(suggested > 0 ? suggested : 16384));
    struct passwd entry {};
    struct passwd *found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return QByteArray(found->pw_name);
    return QByteArray::number(::geteuid());
}

// What a lock file names is shown to the user: no more than a name's worth of it, and nothing
// that could be read as markup or move the text about.
QString shownField(const QByteArray &field)
{
    QString shown = QString::fromUtf8(field.left(64));
    for (QChar &character : shown) {
        if (!character.isPrint() || character == u'<' || character == u'>' || character == u'&')
            character = u'?';
    }
    return shown;
}

enum class Found { missing, notRegular, held, stale };

/// What is at the name of a lock file, and which file it was.
struct LockFile {
    Found found = Found::missing;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    struct timespec modified {};
    DocumentLock::Holder holder;
};

void noteFile(LockFile &read, const struct stat &status)
{
    read.device = status.st_dev;
    read.inode = status.st_ino;
    read.size = status.st_size;
    read.modified = status.st_mtim;
}

bool isSameFile(const LockFile &read, const struct stat &status)
{
    return status.st_dev == read.device && status.st_ino == read.inode &&
           status.st_size == read.size && status.st_mtim.tv_sec == read.modified.tv_sec &&
           status.st_mtim.tv_nsec == read.modified.tv_nsec;
}

// A lock file names its holder by process, host and user; one whose process has ended on this
// host holds nothing any more, nor does one that has named no holder for long. Only a regular file
// is a lock file: it is opened without blocking and without following a link, so that a FIFO or a
// link put in its place holds nothing up.
LockFile readLockFile(const QString &lockFile)
{
    LockFile read;
    const QByteArray name = QFile::encodeName(lockFile);
    struct stat status {};
    if (::lstat(name.constData(), &status) != 0) {
        read.found = errno == ENOENT ? Found::missing : Found::held;
        return read;
    }
    noteFile(read, status);
    if (!S_ISREG(status.st_mode)) {
        read.found = Found::notRegular;
        return read;
    }
    const bool unnamedForLong = olderThanUnnamedBound(status.st_mtim);
    if (status.st_size == 0) {
        read.found = unnamedForLong ? Found::stale : Found::held;
        return read;
    }
    // One this user may not read is another's: held, by someone it cannot tell.
    read.found = Found::held;
    const int descriptor = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0)
        return read;
    char content[512] = {};
    const ssize_t got = ::read(descriptor, content, sizeof content);
    struct stat opened {};
    const bool same = ::fstat(descriptor, &opened) == 0 && S_ISREG(opened.st_mode) &&
                      opened.st_dev == read.device && opened.st_ino == read.inode;
    ::close(descriptor);
    if (!same || got < 0)
        return read;
    const QList<QByteArray> lines = QByteArray(content, int(got)).split('\n');
    bool valid = false;
    const qint64 process = lines.at(0).toLongLong(&valid);
    read.holder.process = valid && process > 0 ? process : 0;
    read.holder.host = lines.size() > 1 ? shownField(lines.at(1)) : QString();
    read.holder.user = lines.size() > 2 ? shownField(lines.at(2)) : QString();
    // A file cut short before the end of the computer's name names no holder.
    const bool whole = lines.size() > 2;
    if (read.holder.process == 0 || read.holder.host.isEmpty() || !whole) {
        if (unnamedForLong)
            read.found = Found::stale;
        return read;
    }
    if (lines.at(1) == thisHost() && read.holder.process == pid_t(read.holder.process) &&
        ::kill(pid_t(read.holder.process), 0) != 0 && errno == ESRCH)
        read.found = Found::stale;
    return read;
}

// Removes what is at the lock file's name only while it is still the file that was read, as it
// was read: a lock file another process has just made in its place, or is writing, stays.
void removeIfUnchanged(const QString &lockFile, const LockFile &read)
{
    const QByteArray name = QFile::encodeName(lockFile);
    struct stat status {};
    if (::lstat(name.constData(), &status) == 0 && isSameFile(read, status))
        ::unlink(name.constData());
}

QByteArray holderText()
{
    return QByteArray::number(::getpid()) + '\n' + thisHost() + '\n' + thisUser() + '\n';
}

bool writeWhole(int descriptor, const QByteArray &content)
{
    qsizetype done = 0;
    while (done < content.size()) {
        const ssize_t wrote =
            ::write(descriptor, content.constData() + done, std::size_t(content.size() - done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        done += wrote;
    }
    return true;
}

// A file set aside for a lock file is hidden beside it and named after it, this computer (by a
// digest, so that no name of it reaches the folder) and the process that writes it: what a process
// of this computer that has ended left behind can go at once, anything else once it is old.
QString asidePrefix(const QFileInfo &lockFile)
{
    return u"."_s + lockFile.fileName() + u"-"_s;
}

QString hostTag()
{
    return QString::fromLatin1(
        QCryptographicHash::hash(thisHost(), QCryptographicHash::Sha256).toHex().left(8));
}

QString asidePath(const QString &lockFile)
{
    const QFileInfo info(lockFile);
    return info.dir().filePath(
        asidePrefix(info) + hostTag() + u'-' + QString::number(::getpid()) + u'-' +
        QString::number(QRandomGenerator::system()->generate(), 16).rightJustified(8, u'0'));
}

void removeLeftAside(const QString &lockFile)
{
    const QFileInfo info(lockFile);
    const QDir folder = info.dir();
    const QString prefix = asidePrefix(info);
    const QString host = hostTag();
    const QStringList names =
        folder.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString &name : names) {
        if (!name.startsWith(prefix))
            continue;
        const QStringList parts = name.mid(prefix.size()).split(u'-');
        if (parts.size() != 3)
            continue;
        const QByteArray path = QFile::encodeName(folder.filePath(name));
        struct stat status {};
        if (::lstat(path.constData(), &status) != 0 || !S_ISREG(status.st_mode))
            continue;
        bool valid = false;
        const qint64 process = parts.at(1).toLongLong(&valid);
        const bool ended = parts.at(0) == host && valid && process > 0 &&
                           process == pid_t(process) && ::kill(pid_t(process), 0) != 0 &&
                           errno == ESRCH;
        if (ended || olderThanUnnamedBound(status.st_mtim)) {
            LockFile read;
            noteFile(read, status);
            removeIfUnchanged(folder.filePath(name), read);
        }
    }
}

// Errors by which a file system says it makes no second name for a file.
bool offersNoLinks(int error)
{
    return error == EPERM || error == EOPNOTSUPP || error == ENOTSUP || error == ENOSYS;
}

enum class Placed { placed, exists, noLinks, lost, failed };

std::function<void()> &stallBeforeWriting()
{
    static std::function<void()> stall;
    return stall;
}

// Whether the name is still the lock file open as `descriptor`, holding `content` as written:
// one another program made in its place, after judging it left over, is not. The open file
// keeps its identity from going to another file meanwhile.
bool isOwnLockFile(const QByteArray &name, int descriptor, const QByteArray &content)
{
    struct stat own {};
    struct stat named {};
    if (::fstat(descriptor, &own) != 0 || ::lstat(name.constData(), &named) != 0 ||
        !S_ISREG(named.st_mode) || named.st_dev != own.st_dev || named.st_ino != own.st_ino)
        return false;
    QByteArray read(content.size() + 1, '\0');
    qsizetype got = 0;
    while (got < read.size()) {
        const ssize_t part =
            ::pread(descriptor, read.data() + got, std::size_t(read.size() - got), off_t(got));
        if (part < 0 && errno == EINTR)
            continue;
        if (part < 0)
            return false;
        if (part == 0)
            break;
        got += part;
    }
    return got == content.size() && read.left(got) == content;
}

// The lock file is written whole and on disk aside, and only then given its name, which a link
// never takes from a file already there: it appears whole or not at all, whenever its maker ends.
// Once placed, `kept` is the lock file open.
Placed placeWhole(const QString &lockFile, const QByteArray &holder, int &kept)
{
    const QByteArray name = QFile::encodeName(lockFile);
    const QByteArray aside = QFile::encodeName(asidePath(lockFile));
    // Readable by others, who are told who holds the document.
    int descriptor =
        ::open(aside.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (descriptor < 0)
        return Placed::failed;
    Placed placed = Placed::failed;
    struct stat written {};
    if (writeWhole(descriptor, holder) && ::fsync(descriptor) == 0 &&
        ::fstat(descriptor, &written) == 0) {
        const int linked = ::link(aside.constData(), name.constData());
        const int why = errno;
        // The name set aside could have been given to another file meanwhile; and a network file
        // system may answer a link it made with EEXIST, when its first answer was lost: what
        // counts is whether the name is this file's now.
        struct stat named {};
        if ((linked == 0 || why == EEXIST) && ::lstat(name.constData(), &named) == 0 &&
            named.st_dev == written.st_dev && named.st_ino == written.st_ino)
            placed = Placed::placed;
        else if (linked != 0 && why == EEXIST)
            placed = Placed::exists;
        else if (linked != 0 && offersNoLinks(why))
            placed = Placed::noLinks;
    }
    if (placed == Placed::placed) {
        // Kept open by its own name: a network file system keeps a file removed while it is open
        // under a hidden name of its own until it is closed.
        kept = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        struct stat reopened {};
        if (kept >= 0 && (::fstat(kept, &reopened) != 0 || reopened.st_dev != written.st_dev ||
                          reopened.st_ino != written.st_ino)) {
            ::close(kept);
            kept = -1;
        }
        if (kept < 0)
            kept = std::exchange(descriptor, -1);
    }
    if (descriptor >= 0)
        ::close(descriptor);
    ::unlink(aside.constData());
    return placed;
}

// Where a file system makes no links, the lock file is made under its name and written then; one
// its maker left empty holds nothing for long. A maker that stalls longer than that may find it
// taken over, or removed, once it goes on: it then holds nothing, and removes nothing.
Placed placeDirectly(const QString &lockFile, const QByteArray &holder, int &kept)
{
    const QByteArray name = QFile::encodeName(lockFile);
    const int descriptor =
        ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (descriptor < 0)
        return errno == EEXIST ? Placed::exists : Placed::failed;
    if (const std::function<void()> &stall = stallBeforeWriting())
        stall();
    const bool written = writeWhole(descriptor, holder) && ::fsync(descriptor) == 0;
    if (isOwnLockFile(name, descriptor, holder)) {
        if (written) {
            kept = descriptor;
            return Placed::placed;
        }
    } else if (written) {
        ::close(descriptor);
        return Placed::lost;
    }
    // Cut short where the disk is full: gone, unless another's file has its name by now.
    struct stat own {};
    struct stat named {};
    const bool stillOwn = ::fstat(descriptor, &own) == 0 &&
                          ::lstat(name.constData(), &named) == 0 && named.st_dev == own.st_dev &&
                          named.st_ino == own.st_ino;
    ::close(descriptor);
    if (stillOwn)
        ::unlink(name.constData());
    return Placed::failed;
}

void syncFolder(const QString &lockFile)
{
    const int folder = ::open(QFile::encodeName(QFileInfo(lockFile).absolutePath()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

enum class Made { made, held, failed };

Made makeLockFile(const QString &lockFile, bool links, const QByteArray &holder, int &kept)
{
    removeLeftAside(lockFile);
    for (int attempt = 0; attempt < 4; ++attempt) {
        const Placed placed =
            links ? placeWhole(lockFile, holder, kept) : placeDirectly(lockFile, holder, kept);
        if (placed == Placed::placed) {
            syncFolder(lockFile);
            return Made::made;
        }
        if (placed == Placed::noLinks) {
            links = false;
            continue;
        }
        if (placed == Placed::failed)
            return Made::failed;
        const LockFile read = readLockFile(lockFile);
        // Another program took the lock over while this one's file stood empty: never two
        // holders, so this one fails, and says who holds it where a file names them.
        if (placed == Placed::lost)
            return read.found == Found::held ? Made::held : Made::failed;
        switch (read.found) {
        case Found::held:
            return Made::held;
        case Found::missing:
            break;
        // What holds nothing, a FIFO or a link put there included, makes room for the lock.
        case Found::notRegular:
        case Found::stale:
            removeIfUnchanged(lockFile, read);
            break;
        }
    }
    return Made::failed;
}

} // namespace

DocumentLock::~DocumentLock()
{
    // Only while its name is still this lock's file: a lock file another program has made in
    // its place stays.
    if (m_lockFileDescriptor >= 0) {
        const QByteArray name = QFile::encodeName(m_lockFile);
        const bool own = isOwnLockFile(name, m_lockFileDescriptor, m_lockFileContent);
        // Closed first: a network file system would keep a file removed while open.
        ::close(m_lockFileDescriptor);
        if (own)
            ::unlink(name.constData());
    }
    // Closing the description drops its lock.
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

QString DocumentLock::lockFilePath(const QString &path)
{
    return path + u"-lock"_s;
}

std::unique_ptr<DocumentLock> DocumentLock::acquire(const QString &path, Error *error,
                                                    Method method)
{
    const auto fail = [error](Error why) {
        if (error)
            *error = why;
        return std::unique_ptr<DocumentLock>();
    };
    const QByteArray name = QFile::encodeName(path);
    // Without blocking: a FIFO put in the file's place must not hold the open up.
    int descriptor = ::open(name.constData(), O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
    short type = F_WRLCK;
    // A file this user may only read is never written from here; a read lock still keeps a
    // writer elsewhere from starting while it is open.
    if (descriptor < 0 && (errno == EACCES || errno == EROFS)) {
        descriptor = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        type = F_RDLCK;
    }
    if (descriptor < 0)
        return fail(Error::failed);
    std::unique_ptr<DocumentLock> lock(new DocumentLock);
    lock->m_descriptor = descriptor;
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
        return fail(Error::failed);
    if (method == Method::fileLock) {
        struct flock range = writerRange(type);
        if (::fcntl(descriptor, F_OFD_SETLK, &range) == 0)
            return lock;
        if (errno == EAGAIN || errno == EACCES)
            return fail(Error::heldElsewhere);
        if (!offersNoLock(errno))
            return fail(Error::failed);
    }
    const QByteArray holder = holderText();
    int kept = -1;
    switch (
        makeLockFile(lockFilePath(path), method != Method::lockFileWithoutLinks, holder, kept)) {
    case Made::made:
        break;
    case Made::held:
        return fail(Error::heldElsewhere);
    case Made::failed:
        return fail(Error::failed);
    }
    lock->m_lockFile = lockFilePath(path);
    lock->m_lockFileDescriptor = kept;
    lock->m_lockFileContent = holder;
    return lock;
}

bool DocumentLock::isHeldElsewhere(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    const int descriptor = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    struct flock range = writerRange(F_WRLCK);
    const int asked = ::fcntl(descriptor, F_OFD_GETLK, &range);
    ::close(descriptor);
    if (asked == 0)
        return range.l_type != F_UNLCK;
    return readLockFile(lockFilePath(path)).found == Found::held;
}

std::optional<DocumentLock::Holder> DocumentLock::lockFileHolder(const QString &path, Method method)
{
    // Where the file system keeps locks, a lock file beside the document holds nothing.
    if (method == Method::fileLock) {
        const int descriptor =
            ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (descriptor >= 0) {
            struct flock range = writerRange(F_WRLCK);
            const int asked = ::fcntl(descriptor, F_OFD_GETLK, &range);
            ::close(descriptor);
            if (asked == 0)
                return std::nullopt;
        }
    }
    const LockFile read = readLockFile(lockFilePath(path));
    if (read.found != Found::held)
        return std::nullopt;
    return read.holder;
}

void DocumentLock::setStallBeforeWriting(std::function<void()> stall)
{
    stallBeforeWriting() = std::move(stall);
}

DocumentLockProbe::DocumentLockProbe(const QString &path)
    : m_path(path)
    , m_descriptor(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC))
{}

DocumentLockProbe::~DocumentLockProbe()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

std::optional<bool> DocumentLockProbe::isHeldElsewhere() const
{
    struct stat named {};
    if (::stat(QFile::encodeName(m_path).constData(), &named) != 0)
        return std::nullopt;
    struct stat kept {};
    // A file put in the document's place is another file, on which this process holds no lock of
    // SQLite's: it is asked as any file is.
    if (m_descriptor < 0 || ::fstat(m_descriptor, &kept) != 0 || kept.st_dev != named.st_dev ||
        kept.st_ino != named.st_ino)
        return DocumentLock::isHeldElsewhere(m_path);
    struct flock range = writerRange(F_WRLCK);
    if (::fcntl(m_descriptor, F_OFD_GETLK, &range) == 0)
        return range.l_type != F_UNLCK;
    // A file system without locks keeps none of SQLite's either: the lock file beside the
    // document tells, as it tells everyone.
    return DocumentLock::isHeldElsewhere(m_path);
}

} // namespace tarnwick::platform
