#pragma once

#include <platform/keyedarchive/keyeddecoder.h>
#include <platform/keyedarchive/keyedencoder.h>

#include <QStringView>

#include <span>

namespace yorvel {

/// One archived key of a class: how it is read into an object and written from it. A class lists
/// its keys once, in the order its former edition wrote them, so that reading and writing cannot
/// drift apart.
template<typename T>
struct ArchiveKey {
    const char16_t *key;
    void (*decode)(T &object, tarnwick::platform::KeyedDecoder &decoder, QStringView key);
    void (*encode)(const T &object, tarnwick::platform::KeyedEncoder &encoder, QStringView key);
};

template<typename T>
void decodeKeys(T &object, tarnwick::platform::KeyedDecoder &decoder,
                std::span<const ArchiveKey<T>> keys)
{
    for (const ArchiveKey<T> &key : keys)
        key.decode(object, decoder, key.key);
}

template<typename T>
void encodeKeys(const T &object, tarnwick::platform::KeyedEncoder &encoder,
                std::span<const ArchiveKey<T>> keys)
{
    for (const ArchiveKey<T> &key : keys)
        key.encode(object, encoder, key.key);
}

} // namespace yorvel
