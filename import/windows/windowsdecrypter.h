#pragma once

#include <platform/expected.h>

#include <QByteArray>
#include <QString>

#include <optional>

namespace tarnwick {

/// Opens the Windows edition's data file: a 32-byte salt followed by the SQLite database,
/// encrypted with AES-256-CBC under a key derived from the user's password. The plain database
/// stays in memory only; it is wiped when the decrypter goes or hands it on.
class WindowsDecrypter {
public:
    static constexpr int saltLength = 32;
    static constexpr int iterations = 50000;
    static constexpr int keyLength = 32;
    static constexpr int ivLength = 16;
    /// The largest file read: the cipher takes its length as an int, and the file and its plain
    /// database are both in memory while it is decrypted.
    static constexpr qint64 maximumFileSize = qint64(1) << 30;

    enum class Error {
        /// The file cannot be read.
        unreadable,
        /// The file is larger than `maximumFileSize`.
        tooLarge,
        /// The file is shorter than a salt and one block, or its data is no whole number of
        /// blocks: it was cut off.
        truncated,
        /// The file does not decrypt: a wrong password or a damaged file, which cannot be told
        /// apart.
        notDecrypted,
    };

    WindowsDecrypter() = default;
    ~WindowsDecrypter();
    WindowsDecrypter(const WindowsDecrypter &) = delete;
    WindowsDecrypter &operator=(const WindowsDecrypter &) = delete;

    /// PBKDF2 with HMAC-SHA1; none when the derivation fails.
    static std::optional<QByteArray> deriveKey(const QByteArray &password, const QByteArray &salt,
                                               int rounds, int length);

    /// Reads and decrypts `file` with `password` (its UTF-8 bytes as typed). Its size is checked
    /// before anything is read or derived.
    platform::Expected<void, Error> decrypt(const QString &file, const QString &password);

    /// The plain database of the last successful `decrypt()`; the decrypter keeps none after.
    QByteArray takeResult();

private:
    QByteArray m_result;
};

/// Overwrites the bytes of `data` with zeros.
void cleanseBytes(QByteArray &data);
/// Overwrites the characters of `text` with zeros, where it alone holds them.
void cleanseText(QString &text);

} // namespace tarnwick
