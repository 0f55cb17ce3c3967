#pragma once

#include "expected.h"
#include "tarnwick_platform_export.h"

#include <QString>

#include <optional>

namespace tarnwick::platform {

/// The user's folders. The first five are shared with other programs: callers add a folder of
/// their own. Each is none when the system names no such folder.
class TARNWICK_PLATFORM_EXPORT StandardFolders {
public:
    enum class Error { CannotCreate, NotPrivate };

    /// Where programs keep their data (~/.local/share).
    static std::optional<QString> applicationSupport();
    /// Where programs keep what they can make again (~/.cache).
    static std::optional<QString> caches();
    static std::optional<QString> documents();
    /// The documents folder, made first when it is missing (a fresh home has none), so that
    /// it can be offered as a place to write to; none when it cannot be made.
    static std::optional<QString> madeDocuments();
    static std::optional<QString> downloads();
    static std::optional<QString> desktop();

    /// Brings what an earlier version kept in \a former into \a current: the whole folder when
    /// \a current is not there yet, else each entry \a current lacks, folders entry by entry.
    /// An entry both hold stays where it is (nothing is overwritten), and \a former is removed
    /// only when that leaves it empty, then its parent too when empty. False when something
    /// stayed behind.
    static bool gather(const QString &former, const QString &current);

    /// A folder of this process that only its user can enter (mode 0700), made on first use,
    /// made again when something removed it, and removed with its contents when the program ends.
    /// The system's own temporary folder is shared by every user.
    static Expected<QString, Error> temporary();
};

} // namespace tarnwick::platform
