#include "orderfilesfolder.h"

#include <model/supportfolder.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <optional>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

// A file on its way is hidden beside its place, under a name no bank portal takes for an order:
// the prefix, a random part, a tag that only this user's program makes, and the suffix.
constexpr QLatin1StringView temporaryPrefix(".tarnwick-order-");
constexpr QLatin1StringView temporarySuffix(".part");
constexpr qsizetype tagBytes = 8;
constexpr qsizetype keyBytes = 32;
constexpr char keyName[] = "orderfiles.key";

QByteArray nativeName(const QString &name)
{
    return QFile::encodeName(name);
}

/// Reads all of \a size bytes, or fails.
bool readWhole(int descriptor, char *data, qsizetype size)
{
    qsizetype done = 0;
    while (done < size) {
        const ssize_t read = ::read(descriptor, data + done, size_t(size - done));
        if (read < 0 && errno == EINTR)
            continue;
        if (read <= 0)
            return false;
        done += read;
    }
    return true;
}

bool writeWhole(int descriptor, const char *data, qsizetype size)
{
    qsizetype done = 0;
    while (done < size) {
        const ssize_t wrote = ::write(descriptor, data + done, size_t(size - done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        done += wrote;
    }
    return true;
}

/// The key in \a folder: a regular file of exactly the key's length, read never through a link
/// and never waiting on a FIFO; none for anything else.
QByteArray readKey(int folder)
{
    const int descriptor =
        ::openat(folder, keyName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
        return {};
    QByteArray key(keyBytes, Qt::Uninitialized);
    struct stat status {};
    const bool read = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) &&
                      status.st_size == keyBytes && readWhole(descriptor, key.data(), keyBytes);
    ::close(descriptor);
    return read ? key : QByteArray();
}

/// A name in the data folder for the key on its way, which a kill may leave behind.
QByteArray keyWritingName()
{
    static constexpr char letters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray name = QByteArray(keyName) + '.';
    for (int each = 0; each < 6; ++each)
        name += letters[QRandomGenerator::system()->bounded(int(sizeof(letters) - 1))];
    return name;
}

/// Writes a new key whole or not at all in the place of whatever is at its name (a link or a
/// FIFO itself, never what it names; a folder is moved aside), while \a folder is locked.
QByteArray writeKey(const QString &path, int folder)
{
    // A key on its way that a kill cut short, and a key that is no key, go first.
    OrderFilesFolder(path).removeTemporary(QString::fromLatin1(keyName));
    QByteArray key(keyBytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(reinterpret_cast<quint32 *>(key.data()),
                                         reinterpret_cast<quint32 *>(key.data() + keyBytes));
    QByteArray writing;
    int descriptor = -1;
    for (int attempt = 0; descriptor < 0 && attempt < 16; ++attempt) {
        writing = keyWritingName();
        descriptor = ::openat(folder, writing.constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (descriptor < 0 && errno != EEXIST)
            return {};
    }
    if (descriptor < 0)
        return {};
    const bool written =
        writeWhole(descriptor, key.constData(), keyBytes) && ::fsync(descriptor) == 0;
    ::close(descriptor);
    struct stat status {};
    if (written && ::fstatat(folder, keyName, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISDIR(status.st_mode))
        ::renameat(folder, keyName, folder,
                   (QByteArray(keyName) + ".unusable-" + keyWritingName().right(6)).constData());
    if (!written || ::renameat(folder, writing.constData(), folder, keyName) != 0) {
        ::unlinkat(folder, writing.constData(), 0);
        return {};
    }
    ::fsync(folder);
    return key;
}

/// Takes the lock of the data folder \a folder, giving another program of this user that holds
/// it a moment to let go; false when it does not. The wait is bounded and never blocks in the
/// kernel: a program stopped while it holds the lock (SIGSTOP, a debugger) would otherwise hold
/// this one too, where no termination signal reaches it.
bool lockBriefly(int folder)
{
    constexpr int attempts = 8;
    constexpr timespec pause{0, 25'000'000};
    for (int attempt = 0;; ++attempt) {
        if (::flock(folder, LOCK_EX | LOCK_NB) == 0)
            return true;
        if ((errno != EWOULDBLOCK && errno != EINTR) || attempt + 1 == attempts)
            return false;
        ::nanosleep(&pause, nullptr);
    }
}

/// The key of this user's tags, kept in the program's own data folder, which no folder handed
/// over brings along; made when there is none or what is there is no whole key. Read anew for
/// each use, so that a key another program of this user made meanwhile is the one used.
QByteArray storedKey()
{
    const std::optional<QString> path = applicationSupportFolderURL();
    if (!path)
        return {};
    QDir().mkpath(*path);
    const int folder = ::open(nativeName(*path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return {};
    QByteArray key = readKey(folder);
    // Programs of this user make the key one at a time, so that none goes on with a key
    // another has just replaced.
    if (key.isEmpty() && lockBriefly(folder)) {
        key = readKey(folder);
        if (key.isEmpty())
            key = writeKey(*path, folder);
    } else if (key.isEmpty()) {
        qWarning("Another program of this user holds the data folder while the key of the names "
                 "of payment-order files is missing; going on without it");
    }
    ::close(folder);
    return key;
}

/// The key of this process, for names made while no key could be kept: a name it tags is this
/// program's own until the process ends, and after a kill cannot be told from another's.
const QByteArray &processKey()
{
    static const QByteArray key = [] {
        QByteArray made(keyBytes, Qt::Uninitialized);
        QRandomGenerator::system()->generate(reinterpret_cast<quint32 *>(made.data()),
                                             reinterpret_cast<quint32 *>(made.data() + keyBytes));
        return made;
    }();
    return key;
}

QString tagOf(const QByteArray &secret, const QString &random, const QString &destinationName,
              const QString &group)
{
    const QByteArray message =
        random.toUtf8() + '\0' + destinationName.toUtf8() + '\0' + group.toUtf8();
    return QString::fromLatin1(
        QMessageAuthenticationCode::hash(message, secret, QCryptographicHash::Sha256)
            .left(tagBytes)
            .toHex());
}

/// An entry's tag speaks of a record, never of a name: no name's tag can pass for one.
QString entryTagOf(const QByteArray &secret, const QString &record, const QStringList &entry)
{
    QByteArray message = QByteArrayLiteral("record\0") + record.toUtf8();
    for (const QString &field : entry)
        message += '\0' + field.toUtf8();
    return QString::fromLatin1(
        QMessageAuthenticationCode::hash(message, secret, QCryptographicHash::Sha256).toHex());
}

/// The names this program gives files on their way; an empty tag is one an earlier version gave
/// when it had no key, which proves nothing either.
const QRegularExpression &temporaryPattern()
{
    static const QRegularExpression pattern(u"\\A"_s + QRegularExpression::escape(temporaryPrefix) +
                                            u"([0-9a-z]{1,13})-([0-9a-f]{16}|)"_s +
                                            QRegularExpression::escape(temporarySuffix) + u"\\z"_s);
    return pattern;
}

bool isStatus(int descriptor, const QByteArray &name, struct stat &status)
{
    return ::fstatat(descriptor, name.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0;
}

} // namespace

OrderFilesFolder::OrderFilesFolder(const QString &path)
    : m_descriptor(
          ::open(nativeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC))
{}

OrderFilesFolder OrderFilesFolder::atRealPath(const QString &path)
{
    OrderFilesFolder folder(path);
    const QStringList steps = path.mid(1).split(u'/');
    if (!path.startsWith(u'/') ||
        (path != u"/"_s &&
         !std::all_of(steps.begin(), steps.end(), OrderFilesFolder::isPlainName)) ||
        folder.realPath() != path) {
        if (folder.m_descriptor >= 0)
            ::close(folder.m_descriptor);
        folder.m_descriptor = -1;
    }
    return folder;
}

OrderFilesFolder::OrderFilesFolder(OrderFilesFolder &&other) noexcept
    : m_descriptor(std::exchange(other.m_descriptor, -1))
{}

OrderFilesFolder::~OrderFilesFolder()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

QString OrderFilesFolder::realPath() const
{
    if (!isOpen())
        return {};
    // The kernel's own path of the open folder: whatever links led there, none is in it.
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(m_descriptor);
    QByteArray target(4096, Qt::Uninitialized);
    const ssize_t length = ::readlink(link.constData(), target.data(), size_t(target.size()));
    if (length <= 0 || length >= target.size())
        return {};
    target.truncate(length);
    // A folder removed meanwhile is named so, and is no path.
    if (!target.startsWith('/') || target.endsWith(" (deleted)"))
        return {};
    return QFile::decodeName(target);
}

bool OrderFilesFolder::isSameAs(const OrderFilesFolder &other) const
{
    struct stat mine {};
    struct stat theirs {};
    return isOpen() && other.isOpen() && ::fstat(m_descriptor, &mine) == 0 &&
           ::fstat(other.m_descriptor, &theirs) == 0 && mine.st_dev == theirs.st_dev &&
           mine.st_ino == theirs.st_ino;
}

bool OrderFilesFolder::has(const QString &name) const
{
    struct stat status {};
    // Anything but a name that is surely free counts as taken.
    if (!isOpen() || !isPlainName(name))
        return true;
    return isStatus(m_descriptor, nativeName(name), status) || errno != ENOENT;
}

bool OrderFilesFolder::isRegularFile(const QString &name) const
{
    struct stat status {};
    return isOpen() && isPlainName(name) && isStatus(m_descriptor, nativeName(name), status) &&
           S_ISREG(status.st_mode);
}

bool OrderFilesFolder::rename(const QString &from, const QString &to) const
{
    if (!isOpen() || !isPlainName(from) || !isPlainName(to))
        return false;
    const QByteArray source = nativeName(from);
    const QByteArray target = nativeName(to);
    if (::renameat2(m_descriptor, source.constData(), m_descriptor, target.constData(),
                    RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without that rename: a link fails on a taken name just the same.
    if (::linkat(m_descriptor, source.constData(), m_descriptor, target.constData(), 0) == 0) {
        ::unlinkat(m_descriptor, source.constData(), 0);
        return true;
    }
    return false;
}

void OrderFilesFolder::removeTemporary(const QString &name) const
{
    if (!isOpen() || !isPlainName(name))
        return;
    // A writer's own temporary file beside it is its name, a dot and six letters or digits.
    const QRegularExpression stray(u"\\A"_s + QRegularExpression::escape(name) +
                                   u"\\.[A-Za-z0-9]{6}\\z"_s);
    if (const int listing = ::openat(m_descriptor, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        listing >= 0) {
        if (DIR *entries = ::fdopendir(listing)) {
            QStringList found;
            while (const dirent *entry = ::readdir(entries)) {
                const QString each = QFile::decodeName(entry->d_name);
                if (stray.match(each).hasMatch())
                    found.append(each);
            }
            ::closedir(entries);
            for (const QString &each : std::as_const(found))
                if (isRegularFile(each))
                    ::unlinkat(m_descriptor, nativeName(each).constData(), 0);
        } else {
            ::close(listing);
        }
    }
    if (isRegularFile(name))
        ::unlinkat(m_descriptor, nativeName(name).constData(), 0);
}

void OrderFilesFolder::remove(const QString &name) const
{
    if (isOpen() && isPlainName(name))
        ::unlinkat(m_descriptor, nativeName(name).constData(), 0);
}

int OrderFilesFolder::openRegularFile(const QString &name) const
{
    if (!isOpen() || !isPlainName(name))
        return -1;
    // Never waits on a FIFO, never follows a link.
    const int descriptor = ::openat(m_descriptor, nativeName(name).constData(),
                                    O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat status {};
    if (descriptor >= 0 && (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

void OrderFilesFolder::sync() const
{
    if (isOpen())
        ::fsync(m_descriptor);
}

OrderFilesFolder::Proof::Proof()
    : m_stored(storedKey())
{
    if (m_stored.isEmpty())
        qWarning("No key for the names of payment-order files on their way could be kept; a "
                 "file left by a kill is told to the user, not named");
}

QString OrderFilesFolder::Proof::nameTag(const QString &random, const QString &destinationName,
                                         const QString &group) const
{
    return tagOf(m_stored.isEmpty() ? processKey() : m_stored, random, destinationName, group);
}

bool OrderFilesFolder::Proof::provesName(const QString &name, const QString &destinationName,
                                         const QString &group) const
{
    const QRegularExpressionMatch match = temporaryPattern().match(name);
    if (!match.hasMatch())
        return false;
    const QString random = match.captured(1);
    const QString tag = match.captured(2);
    return (!m_stored.isEmpty() && tagOf(m_stored, random, destinationName, group) == tag) ||
           tagOf(processKey(), random, destinationName, group) == tag;
}

QString OrderFilesFolder::Proof::entryTag(const QString &record, const QStringList &entry) const
{
    return entryTagOf(m_stored.isEmpty() ? processKey() : m_stored, record, entry);
}

bool OrderFilesFolder::Proof::provesEntry(const QString &tag, const QString &record,
                                          const QStringList &entry) const
{
    return !tag.isEmpty() && ((!m_stored.isEmpty() && entryTagOf(m_stored, record, entry) == tag) ||
                              entryTagOf(processKey(), record, entry) == tag);
}

QString OrderFilesFolder::temporaryName(const QString &destinationName, const QString &group) const
{
    return temporaryName(destinationName, group, Proof());
}

QString OrderFilesFolder::temporaryName(const QString &destinationName, const QString &group,
                                        const Proof &proof) const
{
    QString name;
    do {
        const QString random = QString::number(QRandomGenerator::system()->generate64(), 36);
        name = temporaryPrefix + random + u'-' + proof.nameTag(random, destinationName, group) +
               temporarySuffix;
    } while (has(name) && isOpen());
    return name;
}

bool OrderFilesFolder::isTemporaryName(const QString &name, const QString &destinationName,
                                       const QString &group)
{
    return Proof().provesName(name, destinationName, group);
}

bool OrderFilesFolder::hasTemporaryForm(const QString &name)
{
    return temporaryPattern().match(name).hasMatch();
}

bool OrderFilesFolder::isPlainName(const QString &name)
{
    return !name.isEmpty() && name != u"."_s && name != u".."_s && !name.contains(u'/') &&
           !name.contains(QChar(0));
}

} // namespace tarnwick
