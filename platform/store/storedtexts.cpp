#include "storedtexts.h"

#include "sqliteconnection.h"

#include <QHashFunctions>

#include <cstring>

namespace tarnwick::platform {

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
    Entry &entry = m_entries[qHash(QByteArrayView(bytes, size)) & (entryCount - 1)];
    if (entry.size == size &&
        (entry.bytes == bytes || std::memcmp(entry.bytes, bytes, std::size_t(size)) == 0))
        return entry.text;
    entry.text = sqlite::textFromUtf8(bytes, size);
    entry.bytes = bytes;
    entry.size = size;
    return entry.text;
}

} // namespace tarnwick::platform
