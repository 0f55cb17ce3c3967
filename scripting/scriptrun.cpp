#include "scriptrun.h"

#include "scriptingapplication.h"

#include <QPointer>

namespace tarnwick {

ScriptRun::ScriptRun(Script script, Script::Environment environment, QObject *parent)
    : QObject(parent)
    , m_script(std::move(script))
    , m_environment(std::move(environment))
    , m_cancellation(std::make_shared<Script::Cancellation>())
{}

ScriptRun::~ScriptRun()
{
    if (m_thread) {
        m_cancellation->cancel();
        m_thread->wait();
    }
}

void ScriptRun::start()
{
    if (m_thread)
        return;
    Script::Environment environment = m_environment;
    // The script reads a copy taken here: the documents live on this thread, not on its own.
    if (environment.capture) {
        environment.prepare = environment.capture();
        environment.capture = {};
    }
    environment.cancellation = m_cancellation;
    // Named now: another export may name the next file while this one runs.
    if (!environment.exportFileName)
        environment.exportFileName = ScriptingApplication::exportFileName();
    const QPointer<ScriptRun> self(this);
    m_thread.reset(QThread::create([self, script = m_script, environment] {
        auto result = script.run(environment);
        QMetaObject::invokeMethod(
            self.data(),
            [self, result = std::move(result)] {
                if (!self)
                    return;
                self->m_result = result;
                Q_EMIT self->finished();
            },
            Qt::QueuedConnection);
    }));
    m_thread->start();
}

void ScriptRun::cancel()
{
    m_cancellation->cancel();
}

} // namespace tarnwick
