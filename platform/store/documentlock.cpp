#include "documentlock.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// A lock file names its holder by process and host; one whose process has ended on this host
// holds nothing any more.
bool isStale(const QString &lockFile)
{
    QFile file(lockFile);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> lines = file.read(512).split('\n');
    if (lines.size() < 2 || lines.at(1) != thisHost())
        return false;
    bool valid = false;
    const pid_t holder = lines.at(0).toInt(&valid);
    return valid && holder > 0 && ::kill(holder, 0) != 0 && errno == ESRCH;
}

bool makeLockFile(const QString &lockFile)
{
    const QByteArray name = QFile::encodeName(lockFile);
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int descriptor =
            ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (descriptor >= 0) {
            const QByteArray holder = QByteArray::number(::getpid()) + '\n' + thisHost() + '\n';
            const bool written = ::write(descriptor, holder.constData(),
                                         std::size_t(holder.size())) == holder.size();
            ::close(descriptor);
            if (!written)
                ::unlink(name.constData());
            return written;
        }
        if (errno != EEXIST || !isStale(lockFile))
            return false;
        ::unlink(name.constData());
    }
    return false;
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
    if (!makeLockFile(lockFilePath(path)))
        return fail(QFile::exists(lockFilePath(path)) ? Error::heldElsewhere : Error::failed);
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
    const QString lockFile = lockFilePath(path);
    return QFile::exists(lockFile) && !isStale(lockFile);
}

} // namespace tarnwick::platform
