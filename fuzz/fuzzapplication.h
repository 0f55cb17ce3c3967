#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace tarnwick::fuzz {

/// The application object that timers, settings and translations expect, made once.
void ensureApplication();

/// The input as bytes, without copying.
inline QByteArray bytes(const std::uint8_t *data, std::size_t size)
{
    return QByteArray::fromRawData(reinterpret_cast<const char *>(data),
                                   static_cast<qsizetype>(size));
}

/// The input as UTF-8 text; invalid sequences become replacement characters, as a decoder of
/// the program's would make them.
inline QString text(const std::uint8_t *data, std::size_t size)
{
    return QString::fromUtf8(bytes(data, size));
}

} // namespace tarnwick::fuzz
