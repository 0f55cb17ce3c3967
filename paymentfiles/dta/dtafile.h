#pragma once

#include <platform/expected.h>

#include <QByteArray>
#include <QString>

namespace tarnwick {

/// The bytes of a DTA file on disk: ISO Latin-1, one byte per character.
class DTAFile {
public:
    enum class Error {
        /// A character outside Latin-1 would be lost; nothing is written.
        notLatin1,
        /// The file could not be opened, written or put in place; the old file is untouched.
        notWritten,
    };

    /// The text in ISO Latin-1, or `notLatin1` when a character has no byte there.
    static platform::Expected<QByteArray, Error> encoded(const QString &text);
    /// Replaces the file at `path` with the text in ISO Latin-1. The old file stays whole until
    /// the new one is completely written.
    static platform::Expected<void, Error> write(const QString &path, const QString &text);
};

} // namespace tarnwick
