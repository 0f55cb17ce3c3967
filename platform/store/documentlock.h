#pragma once

#include "tarnwick_platform_export.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tarnwick::platform {

/// Keeps every other process from opening a document file for writing for as long as this one
/// has it open: an open-file-description lock on the file itself, which no open elsewhere can
/// take while it is held and which the kernel drops when its holder ends, crash or kill
/// included. Only where the file system offers no such lock, a file beside the document stands
/// in for it.
class TARNWICK_PLATFORM_EXPORT DocumentLock {
public:
    enum class Error {
        /// Another open of the file, in another process, holds it.
        heldElsewhere,
        /// The file could not be opened or made, or is no regular file.
        failed,
    };
    /// `lockFile` is what a file system without locks gets; `lockFileWithoutLinks` is what one
    /// that also makes no links gets, the lock file made under its name and written there.
    enum class Method { fileLock, lockFile, lockFileWithoutLinks };

    ~DocumentLock();
    DocumentLock(const DocumentLock &) = delete;
    DocumentLock &operator=(const DocumentLock &) = delete;

    /// Takes the lock of `path`, making the file (empty) when it is missing. A link is followed:
    /// the lock is the real file's, wherever it is reached from. Never waits.
    static std::unique_ptr<DocumentLock> acquire(const QString &path, Error *error = nullptr,
                                                 Method method = Method::fileLock);
    /// Whether another open holds the lock of the existing file `path` now.
    static bool isHeldElsewhere(const QString &path);
    /// The file that stands in for the lock where the file system has none.
    static QString lockFilePath(const QString &path);

    /// Who holds a lock file, as the file says: a field it does not name is empty (0 for the
    /// process). Host and user come from a file anyone may write: they are cut short, and hold
    /// no control character and no "<", ">" or "&".
    struct Holder {
        QString host;
        qint64 process = 0;
        QString user;
        friend bool operator==(const Holder &, const Holder &) = default;
    };
    /// The holder of the lock file that keeps `path` from being opened for writing here, or none
    /// when no lock file does: the file system keeps locks of its own (with `Method::fileLock`),
    /// no lock file is there, it is no regular file, it was left by a process of this computer
    /// that has ended, or it has named no holder for longer than a holder takes to write it
    /// (ten seconds).
    static std::optional<Holder> lockFileHolder(const QString &path,
                                                Method method = Method::fileLock);

    /// For tests: runs between making a lock file under its name and writing it, where a program
    /// that stalls (stopped, or on a slow network file system) leaves it empty for a while.
    static void setStallBeforeWriting(std::function<void()> stall);

private:
    DocumentLock() = default;

    int m_descriptor = -1;
    /// The lock file this lock made, kept open so that it is told from any file that takes its
    /// name later, and the holder it names.
    QString m_lockFile;
    int m_lockFileDescriptor = -1;
    QByteArray m_lockFileContent;
};

/// Asks, as often as wanted, whether another open holds the lock of a document that this process
/// has open without the lock (read-only). It asks through one description of the file, kept open
/// for its life: closing any description of a file drops every lock this process holds on it,
/// SQLite's included, so a question must not open and close the file anew. Never takes the lock,
/// never waits.
class TARNWICK_PLATFORM_EXPORT DocumentLockProbe {
public:
    explicit DocumentLockProbe(const QString &path);
    ~DocumentLockProbe();
    DocumentLockProbe(const DocumentLockProbe &) = delete;
    DocumentLockProbe &operator=(const DocumentLockProbe &) = delete;

    /// Whether another open holds the lock of the file at the path now; none while no file is
    /// there to ask.
    std::optional<bool> isHeldElsewhere() const;

private:
    QString m_path;
    int m_descriptor = -1;
};

} // namespace tarnwick::platform
