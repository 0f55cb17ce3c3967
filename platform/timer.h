#pragma once

#include "tarnwick_platform_export.h"

#include <QList>
#include <QObject>
#include <QTimer>

#include <chrono>

class QThread;

namespace tarnwick::platform {

class ManualTime;

/// A timer for the pauses and paces the program keeps with the user or a device (a pause between
/// typed lines, one prompt after another). In the program it is a `QTimer`. While a test holds
/// a `ManualTime` on the timer's thread, a timer with an interval runs on that time instead and
/// fires only when the test moves it on, so that what a pause decides does not hang on how busy
/// the machine is. A timer of no interval always fires on the event loop's next turn.
class TARNWICK_PLATFORM_EXPORT Timer final : public QObject {
    Q_OBJECT
public:
    explicit Timer(QObject *parent = nullptr);
    ~Timer() override;

    void setSingleShot(bool singleShot);
    bool isSingleShot() const { return m_singleShot; }
    void setInterval(std::chrono::milliseconds interval);
    std::chrono::milliseconds interval() const { return m_interval; }

    /// Starts the timer, or starts it again from now.
    void start();
    void start(std::chrono::milliseconds interval);
    void stop();
    bool isActive() const;

    /// The time the timers run on: a steady clock, or the `ManualTime` a test holds on this
    /// thread. Only differences between two readings mean anything.
    static std::chrono::milliseconds now();

Q_SIGNALS:
    void timeout();

private:
    friend class ManualTime;

    QTimer m_timer;
    std::chrono::milliseconds m_interval{0};
    bool m_singleShot = false;
    /// The manual time the timer runs on while it is active there.
    ManualTime *m_manual = nullptr;
    std::chrono::milliseconds m_due{0};
    quint64 m_sequence = 0;
};

/// Time that passes only when a test says so, for the `Timer`s started on the thread that made
/// it while it lives (one at a time). Timers still running on it when it ends go on in real
/// time, started afresh.
class TARNWICK_PLATFORM_EXPORT ManualTime {
public:
    ManualTime();
    ~ManualTime();
    ManualTime(const ManualTime &) = delete;
    ManualTime &operator=(const ManualTime &) = delete;

    /// Moves the time on by \a duration, firing every timer that comes due on the way, in the
    /// order they come due (timers due at the same moment in the order they were started).
    void advance(std::chrono::milliseconds duration);
    std::chrono::milliseconds now() const { return m_now; }

private:
    friend class Timer;

    void add(Timer *timer);
    void remove(Timer *timer);

    QThread *m_thread;
    std::chrono::milliseconds m_now{0};
    quint64 m_sequence = 0;
    QList<Timer *> m_running;
};

} // namespace tarnwick::platform
