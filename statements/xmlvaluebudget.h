#pragma once

#include <QtGlobal>

#include <algorithm>

namespace tarnwick {

/// The memory that the values kept by one read may take, as the part readers account for it.
///
/// Readers charge what they keep (texts, list values); a list whose values are handed on gives
/// back what the handed-on value was charged. The sink stops the read once the limit is passed,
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
    /// Gives back everything charged since `used()` was `mark`.
    void rewind(qint64 mark) { m_used = std::min(m_used, mark); }

private:
    qint64 m_limit = 0;
    qint64 m_used = 0;
};

} // namespace tarnwick
