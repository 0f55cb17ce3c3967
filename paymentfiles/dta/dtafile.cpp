/*
 * Turns text into Latin-1 bytes and swaps them in for the target file, encoding first so that
 * refused text never touches the disk.
 */
#include "dtafile.h"

#include <QSaveFile>

namespace tarnwick {

platform::Expected<QByteArray, DTAFile::Error> DTAFile::encoded(const QString &text)
{
    for (const QChar c : text) {
        // Tests UTF-16 units: ü (0xFC) passes, € (0x20AC) fails, and so does either surrogate half
        // of an emoji.
        if (c.unicode() > 0xFF)
            return platform::Unexpected(Error::notLatin1);
    }
    return text.toLatin1();
}

platform::Expected<void, DTAFile::Error> DTAFile::write(const QString &path, const QString &text)
{
    const auto bytes = encoded(text);
    if (!bytes)
        return platform::Unexpected(bytes.error());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return platform::Unexpected(Error::notWritten);
    if (file.write(*bytes) != bytes->size()) {
        file.cancelWriting();
        return platform::Unexpected(Error::notWritten);
    }
    // Only here does the temporary file replace the target.
    if (!file.commit())
        return platform::Unexpected(Error::notWritten);
    return {};
}

} // namespace tarnwick
