/*
 * Collects export scripts from the built-in plug-in, the user's "Export" folder and installed
 * plug-ins, and runs one in an engine made for that run. A run reads the file, sets the host
 * objects, compiles the source as a function and calls it through a guard that turns a throw into
 * text. Meanwhile a watchdog thread or the holder of the run's cancellation may interrupt the
 * engine. Both let go of the engine before it is destroyed, and cancellation is tested before the
 * time limit, since both leave the engine interrupted.
 */
#include "script.h"

#include "plugin.h"
#include "scriptingapplication.h"

#include <model/supportfolder.h>
#include <resources/localizedstrings.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJSEngine>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

Script::Environment &storedDefaultEnvironment()
{
    static Script::Environment environment;
    return environment;
}

Script::Error errorOf(const QString &titleKey, const QString &description)
{
    return {LocalizedStrings::lookup(titleKey), description};
}

QString messageOf(const QJSValue &error)
{
    const QJSValue message = error.property(u"message"_s);
    return message.isString() ? message.toString() : error.toString();
}

/// Stops the engine once the time is up, unless the run ended before.
class Watchdog {
public:
    Watchdog(QJSEngine &engine, std::chrono::milliseconds limit)
        : m_thread([this, &engine, limit] {
            // The wait tests m_finished under the lock before it sleeps and after each wake-up, so
            // a run that ends before this thread gets going is not missed, and a false result
            // means the time is up.
            std::unique_lock lock(m_mutex);
            if (!m_condition.wait_for(lock, limit, [this] { return m_finished; }))
                engine.setInterrupted(true);
        })
    {}

    // Joining here keeps the thread from touching the engine after the watchdog's scope ends; the
    // notify spares the run from waiting out the rest of the limit.
    ~Watchdog()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_condition.notify_one();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_finished = false;
    // Must stay the last member: the thread starts during construction and uses the mutex,
    // condition and flag at once.
    std::thread m_thread;
};

} // namespace

Script::Script(std::optional<QString> name, QString path)
    : m_name(name.value_or(QString()))
    , m_hasName(name.has_value())
    , m_path(std::move(path))
{}

// Only the last extension is dropped, so "My.Report.js" shows as "My.Report".
QString Script::displayName() const
{
    if (!m_name.isEmpty())
        return m_name;
    return QFileInfo(m_path).completeBaseName();
}

QList<Script> Script::builtInScripts()
{
    return builtInScripts(Plugin::builtInPluginsFolder());
}

QList<Script> Script::builtInScripts(const QString &pluginsFolder)
{
    const auto info = Plugin::pluginInfo(QDir(pluginsFolder).filePath(u"Scripts.qzplugin"_s));
    if (!info)
        return {};
    QList<Script> scripts = info->scripts();
    sort(scripts);
    return scripts;
}

QList<Script> Script::userScripts()
{
    const auto support = applicationSupportFolderURL();
    if (!support)
        return {};
    return userScripts(*support);
}

QList<Script> Script::userScripts(const QString &supportFolder)
{
    QList<Script> scripts;
    const QDir exportFolder(QDir(supportFolder).filePath(u"Export"_s));
    const QStringList names =
        exportFolder.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString &name : names) {
        const QFileInfo info(exportFolder.filePath(name));
        if (info.isFile() && info.suffix().toLower() == fileExtension)
            scripts.append(Script(std::nullopt, info.filePath()));
    }
    // Asking for the plug-ins folder creates it when missing, so listing scripts can change the
    // disk.
    if (const auto folder = Plugin::userPluginsFolder(supportFolder)) {
        for (const Plugin::PluginInfo &plugin : Plugin::pluginsIn(*folder)) {
            for (const Script &script : plugin.scripts()) {
                const QFileInfo info(script.path());
                // A plug-in may list a script whose file is missing; such entries are skipped. The
                // plug-in's name is added to tell scripts apart: "Ledger" from "Reports" shows as
                // "Ledger (Reports)".
                if (info.exists() && !info.isDir())
                    scripts.append(Script(script.displayName() + u" ("_s + plugin.name() + u")"_s,
                                          script.path()));
            }
        }
    }
    sort(scripts);
    return scripts;
}

// The sort is stable, so in userScripts() a script from "Export" stays ahead of a plug-in script
// with an equal display name.
void Script::sort(QList<Script> &scripts)
{
    std::stable_sort(scripts.begin(), scripts.end(), [](const Script &a, const Script &b) {
        return a.displayName().compare(b.displayName(), Qt::CaseInsensitive) < 0;
    });
}

void Script::setDefaultEnvironment(Environment environment)
{
    storedDefaultEnvironment() = std::move(environment);
}

Script::Environment Script::defaultEnvironment()
{
    return storedDefaultEnvironment();
}

// The lock is held while the engine is interrupted, so attach(nullptr) in run() has to wait and
// the engine cannot go away in between. The flag is never cleared: later runs given the same
// object are stopped too.
void Script::Cancellation::cancel()
{
    const std::lock_guard lock(m_mutex);
    m_cancelled = true;
    if (m_engine)
        m_engine->setInterrupted(true);
}

bool Script::Cancellation::isCancelled() const
{
    const std::lock_guard lock(m_mutex);
    return m_cancelled;
}

void Script::Cancellation::attach(QJSEngine *engine)
{
    const std::lock_guard lock(m_mutex);
    m_engine = engine;
    // A cancel that came before the run found no engine to stop, so it is passed on here and the
    // script's call aborts at once.
    if (engine && m_cancelled)
        engine->setInterrupted(true);
}

platform::Expected<void, Script::Error> Script::run() const
{
    // The run works on the stored object, not on a copy, so the default must not be replaced while
    // a plain run is going on.
    return run(storedDefaultEnvironment());
}

platform::Expected<void, Script::Error> Script::run(const Environment &environment) const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return platform::Unexpected(errorOf(u"export_script.load_error"_s, file.errorString()));
    const QString source = QString::fromUtf8(file.readAll());

    // The objects a script reaches live longer than the engine that hands them out.
    QObject wrappers;
    QJSEngine engine;
    // With a parent, the object is not the garbage collector's to delete, even if the script drops
    // "app".
    auto *application = new ScriptingApplication(engine, &wrappers);
    if (environment.exportFileName)
        application->setRunExportFileName(*environment.exportFileName);
    engine.globalObject().setProperty(u"app"_s, engine.newQObject(application));
    // Set before `prepare`, which may replace it; without one a script can still test "document"
    // against null.
    engine.globalObject().setProperty(u"document"_s, QJSValue(QJSValue::NullValue));
    if (environment.prepare)
        environment.prepare(engine);

    // Compiling the source as a function body reports syntax errors before anything runs.
    const QJSValue function =
        engine.globalObject().property(u"Function"_s).callAsConstructor({QJSValue(source)});
    // As a function body the source may use a top-level return, and its var declarations stay
    // local to the call.
    if (function.isError() || !function.isCallable())
        return platform::Unexpected(errorOf(u"export_script.load_error"_s, messageOf(function)));

    // Whatever the script throws, an error object or a plain value, comes back as its text.
    const QJSValue guard = engine.evaluate(
        u"(function (body) { try { body(); return null; } catch (e) {"
        " return String(e !== null && typeof e === 'object' && 'message' in e ? e.message : e);"
        " } })"_s);
    QJSValue result;
    {
        // Attached only while the engine runs, so that a late cancel finds no engine gone.
        Cancellation *cancellation = environment.cancellation.get();
        // No return may come between the two attach calls, or the cancellation would keep a
        // pointer to a destroyed engine.
        if (cancellation)
            cancellation->attach(&engine);
        // The time limit covers only the script's call, not reading, `prepare` or compiling. The
        // block ends the watchdog before the interrupted state is read below.
        const Watchdog watchdog(engine, environment.timeLimit);
        result = guard.call({function});
        if (cancellation)
            cancellation->attach(nullptr);
    }
    // Must come before the interrupted test, which would report a cancelled run as one that took
    // too long.
    if (environment.cancellation && environment.cancellation->isCancelled()) {
        Error cancelled = errorOf(u"export_script.runtime_error"_s, QString());
        cancelled.cancelled = true;
        return platform::Unexpected(cancelled);
    }
    if (engine.isInterrupted() || result.isError())
        return platform::Unexpected(errorOf(u"export_script.runtime_error"_s,
                                            engine.isInterrupted()
                                                ? u"The script took too long and was stopped."_s
                                                : messageOf(result)));
    // The guard gives null on success and drops the script's own return value, so a string always
    // means a throw, even an empty one. Throwing 5 gives "5"; throwing an error gives its message.
    if (result.isString())
        return platform::Unexpected(errorOf(u"export_script.runtime_error"_s, result.toString()));
    return {};
}

} // namespace tarnwick
