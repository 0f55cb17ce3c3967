/*
 * Prompts wait in one list and are opened from a timer, not by the call that queues them. Queuing,
 * finishing and changing the pause all go through scheduleNext(), which arms the timer with what
 * is left of the pause. showNext() then opens the first prompt still wanted, and m_showing holds
 * the others back until finish().
 */
#include "promptqueue.h"

#include <algorithm>
#include <utility>

namespace phonlink {

PromptQueue::PromptQueue(std::chrono::milliseconds pause, QObject *parent)
    : QObject(parent)
    , m_pause(pause)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &tarnwick::platform::Timer::timeout, this, &PromptQueue::showNext);
}

void PromptQueue::setPause(std::chrono::milliseconds pause)
{
    m_pause = pause;
    scheduleNext();
}

void PromptQueue::enqueue(QObject *asker, Show show)
{
    // The flag tells a prompt queued without an asker from one whose asker was destroyed: both
    // have a null pointer.
    m_waiting.append({asker, asker != nullptr, std::move(show)});
    scheduleNext();
}

void PromptQueue::finish()
{
    if (!m_showing) {
        return;
    }
    m_showing = false;
    m_lastEnded = tarnwick::platform::Timer::now();
    scheduleNext();
}

void PromptQueue::remove(const QObject *asker)
{
    m_waiting.removeIf([asker](const Waiting &waiting) { return waiting.asker == asker; });
}

void PromptQueue::clear()
{
    m_waiting.clear();
    m_timer.stop();
}

qint64 PromptQueue::remainingPause() const
{
    if (!m_lastEnded) {
        return 0;
    }
    const auto since = tarnwick::platform::Timer::now() - *m_lastEnded;
    // With a pause of 2000 ms, 1500 remain after 500, and none after 2500.
    return std::max<qint64>(0, (m_pause - since).count());
}

void PromptQueue::scheduleNext()
{
    if (m_showing || m_waiting.isEmpty()) {
        m_timer.stop();
        return;
    }
    // Never at once, even without a pause: the prompt that just closed may still be on its way
    // out of the caller's stack.
    m_timer.start(std::chrono::milliseconds(remainingPause()));
}

void PromptQueue::showNext()
{
    // A timer may fire a little early.
    if (remainingPause() > 0) {
        scheduleNext();
        return;
    }
    while (!m_showing && !m_waiting.isEmpty()) {
        Waiting next = m_waiting.takeFirst();
        if (next.hasAsker && !next.asker) {
            continue;
        }
        // Set before the call, so that a prompt queued from within show() just joins the list.
        m_showing = true;
        if (!next.show()) {
            m_showing = false;
        }
    }
}

bool PromptQueue::isWaiting(const QObject *asker) const
{
    return std::any_of(m_waiting.cbegin(), m_waiting.cend(), [asker](const Waiting &waiting) {
        return waiting.hasAsker && waiting.asker == asker;
    });
}

} // namespace phonlink
