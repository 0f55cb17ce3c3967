#include "documentlock.h"

#include <QFile>

#include <QList>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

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
    DocumentLock::Holder holder;
};

// A lock file names its holder by process, host and user; one whose process has ended on this
// host holds nothing any more. Only a regular file is a lock file: it is opened without blocking
// and without following a link, so that a FIFO or a link put in its place holds nothing up.
LockFile readLockFile(const QString &lockFile)
{
    LockFile read;
    const QByteArray name = QFile::encodeName(lockFile);
    struct stat status {};
    if (::lstat(name.constData(), &status) != 0) {
        read.found = errno == ENOENT ? Found::missing : Found::held;
        return read;
    }
    read.device = status.st_dev;
    read.inode = status.st_ino;
    if (!S_ISREG(status.st_mode)) {
        read.found = Found::notRegular;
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
    if (!same || got <= 0)
        return read;
    const QList<QByteArray> lines = QByteArray(content, int(got)).split('\n');
    bool valid = false;
    const qint64 process = lines.at(0).toLongLong(&valid);
    read.holder.process = valid && process > 0 ? process : 0;
    read.holder.host = lines.size() > 1 ? shownField(lines.at(1)) : QString();
    read.holder.user = lines.size() > 2 ? shownField(lines.at(2)) : QString();
    if (lines.size() > 1 && lines.at(1) == thisHost() && read.holder.process > 0 &&
        read.holder.process == pid_t(read.holder.process) &&
        ::kill(pid_t(read.holder.process), 0) != 0 && errno == ESRCH)
        read.found = Found::stale;
    return read;
}

// Removes what is at the lock file's name only while it is still the file that was read: a
// lock file another process has just made in its place stays.
void removeIfUnchanged(const QString &lockFile, const LockFile &read)
{
    const QByteArray name = QFile::encodeName(lockFile);
    struct stat status {};
    if (::lstat(name.constData(), &status) == 0 && status.st_dev == read.device &&
        status.st_ino == read.inode)
        ::unlink(name.constData());
}

enum class Made { made, held, failed };

Made makeLockFile(const QString &lockFile)
{
    const QByteArray name = QFile::encodeName(lockFile);
    for (int attempt = 0; attempt < 4; ++attempt) {
        // Readable by others, who are told who holds the document.
        const int descriptor =
            ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (descriptor >= 0) {
            const QByteArray holder =
                QByteArray::number(::getpid()) + '\n' + thisHost() + '\n' + thisUser() + '\n';
            const bool written = ::write(descriptor, holder.constData(),
                                         std::size_t(holder.size())) == holder.size();
            ::close(descriptor);
            if (!written)
                ::unlink(name.constData());
            return written ? Made::made : Made::failed;
        }
        if (errno != EEXIST)
            return Made::failed;
        const LockFile read = readLockFile(lockFile);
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
    if (!m_lockFile.isEmpty())
        ::unlink(QFile::encodeName(m_lockFile).constData());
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
    switch (makeLockFile(lockFilePath(path))) {
    case Made::made:
        break;
    case Made::held:
        return fail(Error::heldElsewhere);
    case Made::failed:
        return fail(Error::failed);
    }
    lock->m_lockFile = lockFilePath(path);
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

} // namespace tarnwick::platform
