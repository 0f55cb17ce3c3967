/*
 * Delivers distinct lines at once while tokens last, then queues the rest for the timer to hand
 * over one per tick. Ticks that find the queue empty give tokens back singly, and the full refill
 * ends the burst.
 */
#include "codelinegate.h"

namespace phonlink {

CodelineGate::CodelineGate(Deliver deliver, QObject *parent)
    : CodelineGate(std::move(deliver), Limits{}, parent)
{}

CodelineGate::CodelineGate(Deliver deliver, Limits limits, QObject *parent)
    : QObject(parent)
    , m_deliver(std::move(deliver))
    , m_limits(limits)
    , m_tokens(limits.burst)
{
    m_timer.setInterval(m_limits.interval);
    connect(&m_timer, &tarnwick::platform::Timer::timeout, this, &CodelineGate::tick);
}

void CodelineGate::offer(const QString &codeline)
{
    if (m_seen.contains(codeline)) {
        Q_EMIT dropped();
        return;
    }
    if (m_tokens > 0 && m_queue.isEmpty()) {
        // Token, seen set and timer are settled before the delivery, because the callback may end
        // in clear(), whose reset later changes would partly undo.
        --m_tokens;
        m_seen.insert(codeline);
        m_timer.start();
        m_deliver(codeline);
        return;
    }
    if (m_queue.size() >= m_limits.queue) {
        Q_EMIT dropped();
        return;
    }
    m_seen.insert(codeline);
    m_queue.append(codeline);
    if (!m_timer.isActive()) {
        m_timer.start();
    }
}

void CodelineGate::clear()
{
    m_timer.stop();
    m_queue.clear();
    m_seen.clear();
    m_tokens = m_limits.burst;
}

void CodelineGate::tick()
{
    if (!m_queue.isEmpty()) {
        const QString codeline = m_queue.takeFirst();
        m_deliver(codeline);
        return;
    }
    // With a burst of 3 fully spent, two empty ticks return here; the third resets.
    if (++m_tokens < m_limits.burst) {
        return;
    }
    // Idle again: the next burst starts afresh, and a line scanned again later is taken.
    m_timer.stop();
    m_seen.clear();
}

} // namespace phonlink
