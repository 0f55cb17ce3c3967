#pragma once

#include <QtGlobal>

#include <algorithm>

namespace tarnwick {

/// The memory that the values kept by one read may take, as the part readers account for it.
///
/// Readers charge what they keep (texts, list values) as the heap blocks that hold it; a list
/// whose values are handed on gives back what the handed-on value was charged. A list charges
/// its grown block before it grows, while the old one is still held, so the budget is never
/// passed by more than the block it refused. The sink stops the read once the limit is passed,
/// so that no document, however its elements repeat, makes a read take more than that.
class XMLValueBudget final {
public:
    explicit XMLValueBudget(qint64 limit)
        : m_limit(limit)
    {}

    qint64 limit() const { return m_limit; }
    qint64 used() const { return m_used; }
    bool isExceeded() const { return m_used > m_limit; }

    void charge(qint64 bytes) { m_used += bytes; }
    /// Gives back what a block that was freed had been charged.
    void release(qint64 bytes) { m_used -= bytes; }
    /// Gives back everything charged since `used()` was `mark`.
    void rewind(qint64 mark) { m_used = std::min(m_used, mark); }

    /// What a kept string of `length` UTF-16 code units takes on the heap: its characters with
    /// their terminator and Qt's header, in a block as the allocator hands it out. Short texts
    /// take more in header and block than in characters, so the characters alone would let a
    /// file of many short texts take several times the limit.
    static constexpr qint64 stringBytes(qsizetype length)
    {
        if (length == 0)
            return 0;
        constexpr qint64 header = 16;
        constexpr qint64 allocatorHeader = 8;
        const qint64 block = header + 2 * (qint64(length) + 1) + allocatorHeader;
        return std::max<qint64>(32, (block + 15) / 16 * 16);
    }

private:
    qint64 m_limit = 0;
    qint64 m_used = 0;
};

} // namespace tarnwick
