#include "orderfilesfolder.h"

#include <model/supportfolder.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QMessageAuthenticationCode>
#include <QMutex>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>

#include <dirent.h>
#include <fcntl.h>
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

QByteArray nativeName(const QString &name)
{
    return QFile::encodeName(name);
}

QByteArray readKey(const QByteArray &path)
{
    const int descriptor = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return {};
    QByteArray key(keyBytes, Qt::Uninitialized);
    struct stat status {};
    const bool read = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) &&
                      ::read(descriptor, key.data(), size_t(keyBytes)) == keyBytes;
    ::close(descriptor);
    return read ? key : QByteArray();
}

/// The key of this user's tags, made once in the program's own data folder, which no folder
/// handed over brings along.
QByteArray makeKey()
{
    const std::optional<QString> folder = applicationSupportFolderURL();
    if (!folder || !QDir().mkpath(*folder))
        return {};
    const QByteArray path = nativeName(QDir(*folder).filePath(u"orderfiles.key"_s));
    if (QByteArray key = readKey(path); !key.isEmpty())
        return key;
    QByteArray key(keyBytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(reinterpret_cast<quint32 *>(key.data()),
                                         reinterpret_cast<quint32 *>(key.data() + keyBytes));
    const int descriptor =
        ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return readKey(path); // made meanwhile by another program of this user
    const bool written = ::write(descriptor, key.constData(), size_t(keyBytes)) == keyBytes &&
                         ::fsync(descriptor) == 0;
    ::close(descriptor);
    if (!written) {
        ::unlink(path.constData());
        return {};
    }
    return key;
}

/// The key for the program's data folder of the moment (tests give each process its own).
QByteArray key()
{
    static QMutex mutex;
    static QString madeFor;
    static QByteArray made;
    const QMutexLocker lock(&mutex);
    const QString folder = applicationSupportFolderURL().value_or(QString());
    if (made.isEmpty() || madeFor != folder) {
        made = makeKey();
        madeFor = folder;
        if (made.isEmpty())
            qWarning("No key for the names of payment-order files on their way could be kept");
    }
    return made;
}

QString tagOf(const QString &random, const QString &destinationName, const QString &group)
{
    const QByteArray secret = key();
    if (secret.isEmpty())
        return {};
    const QByteArray message =
        random.toUtf8() + '\0' + destinationName.toUtf8() + '\0' + group.toUtf8();
    return QString::fromLatin1(
        QMessageAuthenticationCode::hash(message, secret, QCryptographicHash::Sha256)
            .left(tagBytes)
            .toHex());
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

OrderFilesFolder::~OrderFilesFolder()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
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

QString OrderFilesFolder::temporaryName(const QString &destinationName, const QString &group) const
{
    QString name;
    do {
        const QString random = QString::number(QRandomGenerator::system()->generate64(), 36);
        name = temporaryPrefix + random + u'-' + tagOf(random, destinationName, group) +
               temporarySuffix;
    } while (has(name) && isOpen());
    return name;
}

bool OrderFilesFolder::isTemporaryName(const QString &name, const QString &destinationName,
                                       const QString &group)
{
    static const QRegularExpression pattern(u"\\A"_s + QRegularExpression::escape(temporaryPrefix) +
                                            u"([0-9a-z]{1,13})-([0-9a-f]{16})"_s +
                                            QRegularExpression::escape(temporarySuffix) + u"\\z"_s);
    const QRegularExpressionMatch match = pattern.match(name);
    if (!match.hasMatch())
        return false;
    const QString tag = tagOf(match.captured(1), destinationName, group);
    return !tag.isEmpty() && tag == match.captured(2);
}

bool OrderFilesFolder::isPlainName(const QString &name)
{
    return !name.isEmpty() && name != u"."_s && name != u".."_s && !name.contains(u'/') &&
           !name.contains(QChar(0));
}

} // namespace tarnwick
