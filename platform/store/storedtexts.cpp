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
    std::uint64_t hash = std::uint64_t(size) * multiplier;
    int at = 0;
    for (; at + 8 <= size; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + at, sizeof word);
        hash = (hash ^ word) * multiplier;
        hash ^= hash >> 29;
    }
    if (at < size) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes + at, std::size_t(size - at));
        hash = (hash ^ word) * multiplier;
        hash ^= hash >> 29;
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
    if (!m_entries)
        m_entries = std::make_unique<Entry[]>(entryCount);
    Entry &entry = m_entries[hashOf(bytes, size) & (entryCount - 1)];
    if (entry.size == size &&
        (entry.bytes == bytes || std::memcmp(entry.bytes, bytes, std::size_t(size)) == 0))
        return entry.text;
    entry.text = sqlite::textFromUtf8(bytes, size);
    entry.bytes = bytes;
    entry.size = size;
    return entry.text;
}

} // namespace tarnwick::platform
