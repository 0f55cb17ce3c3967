#pragma once

#include <QMetaObject>
#include <QObject>

#include <mutex>
#include <vector>

namespace tarnwick::test {

/// Keeps what completions and progress reports hand over, from any thread, and announces each
/// one on the main thread so that a `QSignalSpy` can wait for it.
class RecorderSignals : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    void recorded();
};

template<class T>
class Recorder final : public RecorderSignals {
public:
    // The announcement is posted under the same lock that readers take: a test that has seen
    // the value may end and destroy the recorder, which must not happen while a worker is still
    // posting to it.
    void record(T value)
    {
        const std::lock_guard lock(m_mutex);
        m_values.push_back(std::move(value));
        QMetaObject::invokeMethod(
            this, [this] { Q_EMIT recorded(); }, Qt::QueuedConnection);
    }

    ~Recorder() override { const std::lock_guard lock(m_mutex); }

    std::vector<T> values() const
    {
        const std::lock_guard lock(m_mutex);
        return m_values;
    }
    std::size_t size() const
    {
        const std::lock_guard lock(m_mutex);
        return m_values.size();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<T> m_values;
};

} // namespace tarnwick::test

#include <QSignalSpy>

namespace tarnwick::test {

/// Runs the event loop until `recorder` holds `count` values; false after five quiet seconds.
template<class T>
bool waitFor(const Recorder<T> &recorder, std::size_t count)
{
    QSignalSpy spy(&recorder, &RecorderSignals::recorded);
    while (recorder.size() < count) {
        if (!spy.wait(5000))
            return false;
    }
    return true;
}

} // namespace tarnwick::test
