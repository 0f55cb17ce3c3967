#pragma once

#include "expected.h"
#include "tarnwick_platform_export.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace tarnwick::platform {

/// Property lists from files that others made (plug-in bundles, print settings), XML or binary,
/// read into values. Their size, nesting and number of elements are checked on the bytes before
/// the library builds anything of them, so no input decides how deep anything recurses or how
/// much is built; only a regular file is read, and no further than the size bound.
class TARNWICK_PLATFORM_EXPORT PropertyList {
public:
    enum class Error {
        /// The file is missing or cannot be read.
        unreadable,
        /// Not a regular file: a device, a pipe or a folder, also behind a link.
        notAFile,
        /// Larger than `maximumBytes`, or of more than `maximumElements` elements.
        tooLarge,
        /// Nested deeper than `maximumDepth`.
        tooDeep,
        /// Neither an XML nor a binary property list.
        malformed,
    };

    /// Far above what a bundle's description or a print setting takes.
    static constexpr qint64 maximumBytes = 1024 * 1024;
    static constexpr int maximumDepth = 32;
    static constexpr qint64 maximumElements = 100'000;

    /// The file's top value: dictionaries become QVariantMap, arrays QVariantList, texts
    /// QString, integers qint64, reals double, truth values bool, data QByteArray and dates
    /// QDateTime.
    static Expected<QVariant, Error> readFile(const QString &path);
    static Expected<QVariant, Error> parse(const QByteArray &data);
};

/// The content of the regular file at `path` (a link is followed, to a regular file only),
/// read no further than `maximumBytes`: a larger file fails with `tooLarge`.
TARNWICK_PLATFORM_EXPORT Expected<QByteArray, PropertyList::Error>
readRegularFile(const QString &path, qint64 maximumBytes);

} // namespace tarnwick::platform
