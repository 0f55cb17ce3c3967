#pragma once

#include "script.h"

#include <QObject>
#include <QThread>

#include <memory>
#include <optional>

namespace tarnwick {

/// One run of an export script on a thread of its own, so that the windows stay responsive
/// while it runs. What the script reads is copied on the calling thread when the run starts;
/// `finished` comes on the calling thread once the run has ended, cancelled or not.
class ScriptRun final : public QObject {
    Q_OBJECT
public:
    ScriptRun(Script script, Script::Environment environment, QObject *parent = nullptr);
    /// Cancels a run still going and waits for its thread.
    ~ScriptRun() override;
    ScriptRun(const ScriptRun &) = delete;
    ScriptRun &operator=(const ScriptRun &) = delete;

    void start();
    /// Stops the script; it ends as cancelled.
    void cancel();
    bool isFinished() const { return m_result.has_value(); }
    /// None until finished.
    const std::optional<platform::Expected<void, Script::Error>> &result() const
    {
        return m_result;
    }

Q_SIGNALS:
    void finished();

private:
    Script m_script;
    Script::Environment m_environment;
    std::shared_ptr<Script::Cancellation> m_cancellation;
    std::unique_ptr<QThread> m_thread;
    std::optional<platform::Expected<void, Script::Error>> m_result;
};

} // namespace tarnwick
