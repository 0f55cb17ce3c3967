/*
 * Runs a timer either on its QTimer or in the list of a ManualTime made on the current thread. A
 * global pointer tells start which to use, and stop leaves both, so a timer runs on one at a time.
 * advance moves from one due moment to the next and emits timeout directly, without an event loop.
 */
#include "timer.h"

#include <QThread>

#include <algorithm>
#include <atomic>

using namespace std::chrono;

namespace tarnwick::platform {

namespace {

std::atomic<ManualTime *> s_manualTime = nullptr;

} // namespace

Timer::Timer(QObject *parent)
    : QObject(parent)
{
    connect(&m_timer, &QTimer::timeout, this, &Timer::timeout);
}

Timer::~Timer()
{
    // Otherwise advance would reach a deleted timer through the list.
    if (m_manual)
        m_manual->remove(this);
}

void Timer::setSingleShot(bool singleShot)
{
    m_singleShot = singleShot;
    m_timer.setSingleShot(singleShot);
}

void Timer::setInterval(milliseconds interval)
{
    // Set even while manual time runs the timer, because ~ManualTime hands it back to the QTimer.
    m_interval = interval;
    // As a QTimer does, a running timer starts again with the new interval.
    m_timer.setInterval(interval);
    if (m_manual)
        start();
}

void Timer::start()
{
    stop();
    ManualTime *manual = s_manualTime.load();
    // A repeating timer with no interval would come due at the same moment again and again, and
    // advance would not end.
    if (manual && m_interval > milliseconds(0) && QThread::currentThread() == manual->m_thread) {
        m_due = manual->m_now + m_interval;
        manual->add(this);
        return;
    }
    m_timer.start();
}

void Timer::start(milliseconds interval)
{
    setInterval(interval);
    start();
}

void Timer::stop()
{
    if (m_manual)
        m_manual->remove(this);
    m_timer.stop();
}

bool Timer::isActive() const
{
    return m_manual || m_timer.isActive();
}

milliseconds Timer::now()
{
    if (const ManualTime *manual = s_manualTime.load();
        manual && QThread::currentThread() == manual->m_thread)
        return manual->m_now;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch());
}

ManualTime::ManualTime()
    : m_thread(QThread::currentThread())
{
    ManualTime *none = nullptr;
    const bool first = s_manualTime.compare_exchange_strong(none, this);
    Q_ASSERT_X(first, "ManualTime", "only one manual time at once");
    Q_UNUSED(first);
}

ManualTime::~ManualTime()
{
    s_manualTime.store(nullptr);
    // A copy, because remove changes m_running during the loop.
    const QList<Timer *> running = m_running;
    for (Timer *timer : running) {
        remove(timer);
        timer->m_timer.start();
    }
}

void ManualTime::advance(milliseconds duration)
{
    const milliseconds until = m_now + std::max(duration, milliseconds(0));
    for (;;) {
        // Searched afresh each round, since a receiver may have started or stopped timers.
        const auto next = std::min_element(m_running.cbegin(), m_running.cend(),
                                           [](const Timer *left, const Timer *right) {
                                               if (left->m_due != right->m_due)
                                                   return left->m_due < right->m_due;
                                               return left->m_sequence < right->m_sequence;
                                           });
        // A timer due exactly at the end still fires. With a repeating interval of 100, advancing
        // from 0 by 250 fires at 100 and 200 and leaves it due at 300.
        if (next == m_running.cend() || (*next)->m_due > until)
            break;
        Timer *timer = *next;
        m_now = timer->m_due;
        if (timer->m_singleShot) {
            remove(timer);
        } else {
            timer->m_due = m_now + timer->m_interval;
            // The new number puts it behind timers already waiting for the same moment.
            timer->m_sequence = ++m_sequence;
        }
        // The receiver may stop, restart or delete the timer: nothing of it is touched after.
        Q_EMIT timer->timeout();
    }
    m_now = until;
}

void ManualTime::add(Timer *timer)
{
    timer->m_manual = this;
    timer->m_sequence = ++m_sequence;
    m_running.append(timer);
}

void ManualTime::remove(Timer *timer)
{
    timer->m_manual = nullptr;
    m_running.removeOne(timer);
}

} // namespace tarnwick::platform
