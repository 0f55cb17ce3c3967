/*
 * Looks up the user's standard folders, merges a former folder into its current place and keeps a
 * private temporary folder for the process. Of the lookups only madeDocuments() creates anything.
 * gather() settles the cases with nothing to move and leaves the rest to the recursive
 * gatherInto(). temporary() keeps its folder in static state behind a mutex and checks it again on
 * each call.
 */
#include "standardfolders.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace tarnwick::platform {

namespace {

std::optional<QString> writable(QStandardPaths::StandardLocation location)
{
    const QString path = QStandardPaths::writableLocation(location);
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

bool isPrivateFolder(const QString &path)
{
    struct stat status {};
    // lstat: a link put in the folder's place must not count as the folder.
    if (lstat(QFile::encodeName(path).constData(), &status) != 0)
        return false;
    // Only the nine permission bits are compared, so a set-group-ID bit inherited from the parent
    // does not matter.
    return S_ISDIR(status.st_mode) && status.st_uid == geteuid() && (status.st_mode & 0777) == 0700;
}

bool isFolder(const QFileInfo &info)
{
    // isDir() follows links, so a link to a folder has to be ruled out separately.
    return info.isDir() && !info.isSymLink();
}

bool gatherInto(const QString &former, const QString &current)
{
    const QFileInfo to(current);
    if (!to.exists()) {
        if (!QDir().mkpath(to.absolutePath()))
            return false;
        // A rename keeps every file as it was, permissions too, in one step.
        if (QDir().rename(former, current))
            return true;
        // Reached when the folder cannot be renamed as a whole, for instance across file systems;
        // its entries are then tried one by one.
        if (!QDir().mkpath(current))
            return false;
    }
    // Asks afresh, because the earlier QFileInfo may have cached that nothing was there.
    if (!isFolder(QFileInfo(current)))
        return false;
    bool all = true;
    // Hidden and System bring in dot files and broken links, which would otherwise go unnoticed
    // and keep the folder from being removed.
    const auto entries = QDir(former).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                    QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        const QString target = QDir(current).filePath(entry.fileName());
        const QFileInfo there(target);
        // The recursive call stands before "&& all" so that an earlier failure does not stop it
        // from running. A broken link at the target does not "exist" but still holds the name,
        // hence the separate link test.
        if (isFolder(entry) && isFolder(there))
            all = gatherInto(entry.filePath(), target) && all;
        else if (there.exists() || there.isSymLink() || !QDir().rename(entry.filePath(), target))
            all = false;
    }
    // rmdir() removes only an empty folder, so an entry added in the meantime is kept and the
    // answer is false.
    return all && QDir().rmdir(former);
}

} // namespace

bool StandardFolders::gather(const QString &former, const QString &current)
{
    const QFileInfo from(former);
    if (!isFolder(from))
        return true;
    // A system that does not tell "tarnwick" from "Tarnwick" has one folder already.
    const QFileInfo to(current);
    if (to.exists() && from.canonicalFilePath() == to.canonicalFilePath())
        return true;
    if (!gatherInto(former, current))
        return false;
    // Fails harmlessly when the parent holds anything else; the move itself is already done.
    QDir().rmdir(from.absolutePath());
    return true;
}

std::optional<QString> StandardFolders::applicationSupport()
{
    return writable(QStandardPaths::GenericDataLocation);
}

std::optional<QString> StandardFolders::caches()
{
    return writable(QStandardPaths::GenericCacheLocation);
}

std::optional<QString> StandardFolders::documents()
{
    return writable(QStandardPaths::DocumentsLocation);
}

std::optional<QString> StandardFolders::madeDocuments()
{
    const std::optional<QString> folder = documents();
    if (!folder || !QDir().mkpath(*folder))
        return std::nullopt;
    return folder;
}

std::optional<QString> StandardFolders::downloads()
{
    return writable(QStandardPaths::DownloadLocation);
}

std::optional<QString> StandardFolders::desktop()
{
    return writable(QStandardPaths::DesktopLocation);
}

Expected<QString, StandardFolders::Error> StandardFolders::temporary()
{
    static QMutex s_mutex;
    static std::unique_ptr<QTemporaryDir> s_folder;

    QMutexLocker locker(&s_mutex);
    if (!s_folder || !QDir(s_folder->path()).exists()) {
        // mkdtemp underneath: a new name, made with mode 0700, never an existing folder.
        s_folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + u"/tarnwick-XXXXXX"_s);
        if (!s_folder->isValid()) {
            // Dropping the failed object makes the next call try again.
            s_folder.reset();
            return Unexpected(Error::CannotCreate);
        }
    }
    // Checked even for a folder made earlier, since its mode or what stands at its path may have
    // changed.
    if (!isPrivateFolder(s_folder->path()))
        return Unexpected(Error::NotPrivate);
    return s_folder->path();
}

} // namespace tarnwick::platform
