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

    /// The limit in force now: the fixed one, and the allowance of the open span.
    qint64 limit() const { return m_spanStart < 0 ? m_limit : spanLimit(); }
    qint64 used() const { return m_used; }
    // Asked after every end tag, nearly always of a budget far from its limit.
    Q_ALWAYS_INLINE bool isExceeded() const
    {
        return (m_used > m_limit && (m_spanStart < 0 || m_used > spanLimit())) ||
               isSettledExceeded();
    }

    /// Lets a span of the document (see `openSpan`) take `perByte` bytes beyond the limit for
    /// each byte of the file it covers, up to `cap` with the limit: what an entry of a read that
    /// hands entries on may take then follows its size in the file, as what a whole read takes
    /// follows the file's, rather than being one figure for an entry of any size.
    void setSpanAllowance(qint64 perByte, qint64 cap)
    {
        m_perByte = perByte;
        m_cap = cap;
    }
    /// The bytes of the document handed to the parser so far.
    void setPosition(qint64 position) { m_position = position; }
    /// Begins the span of one occurrence (an entry) at the position read so far.
    void openSpan()
    {
        m_spanStart = m_position;
        m_spanMark = m_used;
    }
    /// Ends the open span; what it left charged counts as that of closed spans.
    void closeSpan()
    {
        if (m_spanStart < 0)
            return;
        m_closedSpans += m_used - m_spanMark;
        m_spanStart = -1;
    }
    /// What the open span has charged, and the bytes of the file it covers so far.
    qint64 spanUsed() const { return m_spanStart < 0 ? 0 : m_used - m_spanMark; }
    qint64 spanBytes() const { return m_spanStart < 0 ? 0 : m_position - m_spanStart; }
    /// What closed spans left charged: in a whole read, what the entries read so far take.
    qint64 closedSpans() const { return m_closedSpans; }
    /// The limit in force while a span of `bytes` is open: the fixed one and the span's
    /// allowance.
    qint64 spanLimitFor(qint64 bytes) const
    {
        return std::max(m_limit, std::min(m_cap, m_limit + m_perByte * bytes));
    }

    /// Lets values that are kept for the whole read, once read, be charged apart from the
    /// limit (see `settle`), up to `limit` of their own; none are unless this is set.
    void setSettledLimit(qint64 limit) { m_settledLimit = limit; }
    qint64 settledLimit() const { return m_settledLimit; }
    qint64 settled() const { return m_settled; }
    bool isSettledExceeded() const { return m_settledLimit > 0 && m_settled > m_settledLimit; }
    /// Moves everything charged since `used()` was `mark` from the limit to the settled values:
    /// a read that hands entries on keeps each statement's header once it has closed, and only
    /// the open one and its entry count against the limit, however many statements came before.
    /// Charges and gives back a block that holds settled values.
    void chargeSettled(qint64 bytes) { m_settled += bytes; }
    void releaseSettled(qint64 bytes) { m_settled -= bytes; }
    void settle(qint64 mark)
    {
        if (m_settledLimit <= 0 || m_used <= mark)
            return;
        m_settled += m_used - mark;
        m_used = mark;
    }

    void charge(qint64 bytes) { m_used += bytes; }
    /// Gives back what a block that was freed had been charged.
    void release(qint64 bytes) { m_used -= bytes; }
    /// Gives back everything charged since `used()` was `mark`.
    void rewind(qint64 mark) { m_used = std::min(m_used, mark); }

    /// What a kept string of `length` UTF-16 code units takes on the heap, at most: its
    /// characters with their terminator, Qt's header of 16 bytes and the allocator's 8, in a
    /// block rounded up to 16 bytes. Short texts take more in header and block than in
    /// characters, so the characters alone would let a file of many short texts take several
    /// times the limit.
    static constexpr qint64 stringBytes(qsizetype length)
    {
        return length == 0 ? 0 : 2 * qint64(length) + 40;
    }

private:
    qint64 spanLimit() const { return spanLimitFor(m_position - m_spanStart); }

    qint64 m_limit = 0;
    qint64 m_used = 0;
    qint64 m_settledLimit = 0;
    qint64 m_settled = 0;
    qint64 m_perByte = 0;
    qint64 m_cap = 0;
    qint64 m_position = 0;
    qint64 m_spanStart = -1;
    qint64 m_spanMark = 0;
    qint64 m_closedSpans = 0;
};

} // namespace tarnwick
