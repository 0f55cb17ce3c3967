#pragma once

#include <QString>
#include <QThread>

#include <cstddef>
#include <memory>

namespace tarnwick::platform {

/// Texts of stored rows as strings, remembered by their bytes: a text read again, from the same
/// row or another, is shared instead of decoded once more. The check of an order reads the same
/// attributes of each payment several times, and most columns repeat a few values (currencies,
/// countries, kinds) over all rows.
///
/// A fixed number of recent texts is kept, so memory stays the same however many rows are
/// read. Only the thread that made it uses the remembered texts; on any other thread a text is
/// decoded as before.
class StoredTexts {
public:
    StoredTexts();
    StoredTexts(const StoredTexts &) = delete;
    StoredTexts &operator=(const StoredTexts &) = delete;
    ~StoredTexts();

    /// The text of `size` UTF-8 bytes at `bytes`, which stay where they are and unchanged for as
    /// long as this lives (a stored row's).
    QString text(const char *bytes, int size);

private:
    struct Entry {
        const char *bytes = nullptr;
        int size = 0;
        QString text;
    };
    static constexpr std::size_t entryCount = 2048;
    /// Made when first used: many contexts read no texts at all.
    std::unique_ptr<Entry[]> m_entries;
    Qt::HANDLE m_thread;
};

} // namespace tarnwick::platform
