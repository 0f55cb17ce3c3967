#pragma once

#include "tarnwick_platform_export.h"

#include <QString>

#include <memory>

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
    enum class Method { fileLock, lockFile };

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

private:
    DocumentLock() = default;

    int m_descriptor = -1;
    QString m_lockFile;
};

} // namespace tarnwick::platform
