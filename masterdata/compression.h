#pragma once

#include <platform/expected.h>
#include <platform/result.h>

#include <QString>

#include <cstdint>
#include <functional>

namespace tarnwick {

/// Packs and unpacks zip archives.
class Compression {
public:
    enum class Error {
        cannotOpen,
        damaged,
        /// A member named with a folder, "..", or an absolute path.
        unsafeEntry,
        tooLarge,
        destinationExists,
        cannotWrite,
        /// The archive has no member of the name asked for.
        missingMember,
    };
    /// A fraction from 0 to 1.
    using Progress = std::function<void(double fraction)>;

    /// The most an archive may unpack to; a downloaded archive must not fill the disk.
    static constexpr std::int64_t maximumUnpackedSize = 100 * 1024 * 1024;

    /// Unpacks the archive's files into `destination`, a new folder only the user can enter.
    /// Only plain file names are accepted, so nothing lands outside it. Nothing is left behind
    /// on failure.
    static platform::Expected<void, Error> unzip(const QString &archive, const QString &destination,
                                                 const Progress &progress = {});
    /// Unpacks only the member named exactly `member` into the new file `destination`; the
    /// other members are neither read nor checked. Nothing is left behind on failure.
    static platform::Expected<void, Error> unzipMember(const QString &archive,
                                                       const QString &member,
                                                       const QString &destination,
                                                       const Progress &progress = {});
    /// Packs one file into a new archive at `destination`.
    static platform::Expected<void, Error> zip(const QString &file, const QString &destination);

    static QString errorDomain();
    static platform::Error toError(Error error);
};

} // namespace tarnwick
