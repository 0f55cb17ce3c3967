#pragma once

#include <platform/timer.h>

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

namespace phonlink {

/// Paces the code lines that reach the delegate. Each one opens a payment window, so a burst
/// opens only a few at once and the rest follow one per interval; a line that repeats one of the
/// same burst, and lines past what the queue holds, are dropped and reported.
class CodelineGate final : public QObject {
    Q_OBJECT
public:
    using Deliver = std::function<void(const QString &codeline)>;

    struct Limits {
        /// Lines delivered at once when the gate has been idle.
        int burst = 3;
        /// Lines waiting their turn; more are dropped.
        int queue = 20;
        /// The time from one paced line to the next.
        std::chrono::milliseconds interval = std::chrono::seconds(2);
    };

    explicit CodelineGate(Deliver deliver, QObject *parent = nullptr);
    CodelineGate(Deliver deliver, Limits limits, QObject *parent = nullptr);

    /// Delivers the line now, queues it or drops it.
    void offer(const QString &codeline);
    /// Forgets what waits and what was seen, as if the gate had been idle.
    void clear();

    int queuedCount() const { return static_cast<int>(m_queue.size()); }
    Limits limits() const { return m_limits; }

Q_SIGNALS:
    /// A line was dropped.
    void dropped();

private:
    void tick();

    Deliver m_deliver;
    Limits m_limits;
    tarnwick::platform::Timer m_timer;
    int m_tokens;
    QStringList m_queue;
    /// The lines of the current burst, delivered or waiting.
    QSet<QString> m_seen;
};

} // namespace phonlink
