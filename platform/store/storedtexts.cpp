#include "storedtexts.h"

#include "sqliteconnection.h"

#include <cstdint>
#include <cstring>

namespace tarnwick::platform {

namespace {

/// A hash of a short text's bytes, eight at a time: the table only needs them spread, and this
/// runs at every read of a text.
std::size_t hashOf(const char *bytes, int size)
{
    constexpr std::uint64_t multiplier = 0x9e3779b97f4a7c15ULL;
    const auto mix = [](std::uint64_t hash, std::uint64_t word) {
        hash = (hash ^ word) * multiplier;
        return hash ^ (hash >> 29);
    };
    std::uint64_t hash = std::uint64_t(size) * multiplier;
    std::uint64_t word = 0;
    if (size < 8) {
        for (int at = 0; at < size; ++at)
            word = (word << 8) | static_cast<unsigned char>(bytes[at]);
        hash = mix(hash, word);
    } else {
        int at = 0;
        for (; at + 8 <= size; at += 8) {
            std::memcpy(&word, bytes + at, sizeof word);
            hash = mix(hash, word);
        }
        if (at < size) {
            // The last eight bytes, overlapping the ones before.
            std::memcpy(&word, bytes + size - 8, sizeof word);
            hash = mix(hash, word);
        }
    }
    return std::size_t(hash ^ (hash >> 32));
}

} // namespace

StoredTexts::StoredTexts()
    : m_thread(QThread::currentThreadId())
{}

StoredTexts::~StoredTexts() = default;

QString StoredTexts::text(const char *bytes, int size)
{
    if (size <= 0 || QThread::currentThreadId() != m_thread)
        return sqlite::textFromUtf8(bytes, size);
    // The first half finds texts by where their bytes lie, the second by what they are.
    if (!m_entries)
        m_entries = std::make_unique<Entry[]>(2 * entryCount);
    // The same text of the same row read again, the commonest case, is found without reading
    // its bytes. The texts of a row lie one after the other, each at its own address.
    Entry &place = m_entries[reinterpret_cast<std::uintptr_t>(bytes) & (entryCount - 1)];
    if (place.bytes == bytes && place.size == size)
        return place.text;
    Entry &same = m_entries[entryCount + (hashOf(bytes, size) & (entryCount - 1))];
    if (same.size != size || std::memcmp(same.bytes, bytes, std::size_t(size)) != 0)
        same = {bytes, size, sqlite::textFromUtf8(bytes, size)};
    place = {bytes, size, same.text};
    return same.text;
}

} // namespace tarnwick::platform
