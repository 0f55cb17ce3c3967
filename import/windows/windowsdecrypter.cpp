#include "windowsdecrypter.h"

#include <QFile>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <memory>

namespace tarnwick {

namespace {

struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX *context) const { EVP_CIPHER_CTX_free(context); }
};

} // namespace

void cleanseBytes(QByteArray &data)
{
    if (!data.isEmpty())
        OPENSSL_cleanse(data.data(), size_t(data.size()));
    data.clear();
}

void cleanseText(QString &text)
{
    if (!text.isEmpty())
        OPENSSL_cleanse(text.data(), size_t(text.size()) * sizeof(QChar));
    text.clear();
}

WindowsDecrypter::~WindowsDecrypter()
{
    cleanseBytes(m_result);
}

std::optional<QByteArray> WindowsDecrypter::deriveKey(const QByteArray &password,
                                                      const QByteArray &salt, int rounds,
                                                      int length)
{
    if (length <= 0 || rounds <= 0)
        return std::nullopt;
    QByteArray output(length, '\0');
    // A failed derivation leaves the buffer undefined: it must never become a key.
    if (PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()),
                          reinterpret_cast<const unsigned char *>(salt.constData()),
                          int(salt.size()), rounds, EVP_sha1(), length,
                          reinterpret_cast<unsigned char *>(output.data())) != 1) {
        cleanseBytes(output);
        return std::nullopt;
    }
    return output;
}

platform::Expected<void, WindowsDecrypter::Error> WindowsDecrypter::decrypt(const QString &file,
                                                                            const QString &password)
{
    using platform::Unexpected;
    cleanseBytes(m_result);
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly))
        return Unexpected(Error::unreadable);
    const qint64 size = input.size();
    if (size > maximumFileSize)
        return Unexpected(Error::tooLarge);
    if (size < saltLength + ivLength || (size - saltLength) % ivLength != 0)
        return Unexpected(Error::truncated);
    const QByteArray data = input.read(size);
    input.close();
    // The file changed between the size and the read.
    if (data.size() != size)
        return Unexpected(Error::unreadable);

    QByteArray passwordBytes = password.toUtf8();
    std::optional<QByteArray> material =
        deriveKey(passwordBytes, data.left(saltLength), iterations, keyLength + ivLength);
    cleanseBytes(passwordBytes);
    if (!material)
        return Unexpected(Error::notDecrypted);

    const std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> context(EVP_CIPHER_CTX_new());
    const auto *key = reinterpret_cast<const unsigned char *>(material->constData());
    bool decrypted = context && EVP_DecryptInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, key,
                                                   key + keyLength) == 1;
    cleanseBytes(*material);

    const qsizetype cipherLength = data.size() - saltLength;
    // One block more than the ciphertext, as the library asks for its final block.
    QByteArray plain(cipherLength + EVP_MAX_BLOCK_LENGTH, '\0');
    int produced = 0;
    int finalLength = 0;
    if (decrypted)
        decrypted = EVP_DecryptUpdate(
                        context.get(), reinterpret_cast<unsigned char *>(plain.data()), &produced,
                        reinterpret_cast<const unsigned char *>(data.constData()) + saltLength,
                        int(cipherLength)) == 1;
    if (decrypted)
        decrypted = EVP_DecryptFinal_ex(context.get(),
                                        reinterpret_cast<unsigned char *>(plain.data()) + produced,
                                        &finalLength) == 1;
    if (!decrypted) {
        cleanseBytes(plain);
        return Unexpected(Error::notDecrypted);
    }
    plain.truncate(produced + finalLength);
    m_result = std::move(plain);
    return {};
}

QByteArray WindowsDecrypter::takeResult()
{
    QByteArray result = std::move(m_result);
    m_result = QByteArray();
    return result;
}

} // namespace tarnwick
