#pragma once

#include <platform/expected.h>

#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QJSEngine;

namespace tarnwick {

/// An export script: a JavaScript file that reads the exporting document through the objects
/// the host exposes and writes the export file. Scripts run in a fresh engine of their own that
/// offers no file, process or network access.
class Script {
public:
    /// Why a script could not be loaded or failed while it ran.
    struct Error {
        std::optional<QString> title;
        std::optional<QString> errorDescription;
        /// The user stopped the run: nothing to show.
        bool cancelled = false;

        QString localizedDescription() const { return errorDescription.value_or(QString()); }
        friend bool operator==(const Error &, const Error &) = default;
    };

    /// Lets another thread stop a run, the one going on or the next one as it starts.
    class Cancellation {
    public:
        void cancel();
        bool isCancelled() const;

    private:
        friend class Script;
        void attach(QJSEngine *engine);
        mutable std::mutex m_mutex;
        QJSEngine *m_engine = nullptr;
        bool m_cancelled = false;
    };

    /// What a run offers beyond the application object.
    struct Environment {
        /// Sets the globals of the exporting document into the engine, on the thread the
        /// script runs on; may be empty.
        std::function<void(QJSEngine &)> prepare;
        /// How long a script may run before it is stopped.
        std::chrono::milliseconds timeLimit = std::chrono::seconds(60);
        /// For a run on a thread of its own: on the calling thread, copies what the script may
        /// read and gives the `prepare` that sets the copy into the engine. None keeps
        /// `prepare`.
        std::function<std::function<void(QJSEngine &)>()> capture;
        std::shared_ptr<Cancellation> cancellation;
        /// The file the run writes; none takes the application's `exportFileName` as it is
        /// read.
        std::optional<QString> exportFileName;
    };

    static inline const QString fileExtension = QStringLiteral("js");

    Script(std::optional<QString> name, QString path);

    std::optional<QString> name() const
    {
        return m_hasName ? std::optional<QString>(m_name) : std::nullopt;
    }
    const QString &path() const { return m_path; }
    /// The name when given and not empty, else the file's name without its extension.
    QString displayName() const;

    /// The scripts of the built-in "Scripts" plug-in, sorted.
    static QList<Script> builtInScripts();
    static QList<Script> builtInScripts(const QString &pluginsFolder);
    /// The user's own scripts in "Export" and those of installed plug-ins, sorted.
    static QList<Script> userScripts();
    static QList<Script> userScripts(const QString &supportFolder);
    /// By display name, ignoring case; equal names keep their order.
    static void sort(QList<Script> &scripts);

    /// Runs the script on the calling thread until it ends, its time is up or it is cancelled.
    platform::Expected<void, Error> run() const;
    platform::Expected<void, Error> run(const Environment &environment) const;

    /// The environment plain runs use; the application sets it to expose the exporting
    /// document.
    static void setDefaultEnvironment(Environment environment);
    static Environment defaultEnvironment();

private:
    // Kept apart rather than as an optional, which the sort algorithms copy poorly.
    QString m_name;
    bool m_hasName = false;
    QString m_path;
};

} // namespace tarnwick
