#pragma once

#include <platform/timer.h>

#include <QList>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <optional>

namespace phonlink {

/// Puts the questions that phones raise (the pairing panel, the approval dialog) before the user
/// one at a time, in the order they were asked, with a pause after each. However many hosts ask,
/// the user sees at most one window per pause, and every asker gets its turn.
class PromptQueue final : public QObject {
    Q_OBJECT
public:
    /// Opens the prompt; false when it is no longer wanted, and the next one follows at once.
    using Show = std::function<bool()>;

    explicit PromptQueue(std::chrono::milliseconds pause, QObject *parent = nullptr);

    std::chrono::milliseconds pause() const { return m_pause; }
    void setPause(std::chrono::milliseconds pause);

    /// Queues a prompt asked for by `asker`, shown when its turn comes unless `asker` has gone
    /// or been removed by then. A prompt without an asker is always shown.
    void enqueue(QObject *asker, Show show);
    /// The prompt shown was answered or withdrawn; the next one follows after the pause.
    void finish();
    /// Drops the prompts that `asker` waits for.
    void remove(const QObject *asker);
    /// Drops every waiting prompt; one that is shown stays until it is finished.
    void clear();

    bool isShowing() const { return m_showing; }
    /// Whether a prompt of `asker` waits its turn.
    bool isWaiting(const QObject *asker) const;
    int waitingCount() const { return static_cast<int>(m_waiting.size()); }

private:
    struct Waiting {
        QPointer<QObject> asker;
        bool hasAsker;
        Show show;
    };

    qint64 remainingPause() const;
    void scheduleNext();
    void showNext();

    std::chrono::milliseconds m_pause;
    QList<Waiting> m_waiting;
    bool m_showing = false;
    /// When the last prompt ended; none before the first.
    std::optional<std::chrono::milliseconds> m_lastEnded;
    tarnwick::platform::Timer m_timer;
};

} // namespace phonlink
