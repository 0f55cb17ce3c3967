// The only file that sees Evolution Data Server's headers: they bring GLib, GObject and
// libical-glib with them, which nothing else of the program needs to parse.
#include "calendarreminderstore.h"

#include "remindertodo.h"

#include <platform/clock.h>

#include <libecal/libecal.h>

#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QHash>
#include <QMetaObject>
#include <QSet>

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

using namespace Qt::StringLiterals;

namespace tarnwick::platform {

namespace {

// Every version of the store's source registry owns a name of this form on the session bus.
constexpr QStringView registryNamePrefix = u"org.gnome.evolution.dataserver.Sources";
// The parent of the lists kept on this computer, which every store has.
const char *const localParent = "local-stub";

// Lets a unique_ptr free a plain libical component; unique_ptr skips the call for null, so a
// failed parse needs no special case.
struct ComponentDeleter {
    void operator()(icalcomponent *component) const { icalcomponent_free(component); }
};
using Component = std::unique_ptr<icalcomponent, ComponentDeleter>;

// The GObject counterpart: it gives back one reference, so an `Object` may only take a pointer
// whose reference the caller owns.
template<typename T>
struct ObjectDeleter {
    void operator()(T *object) const { g_object_unref(object); }
};
template<typename T>
using Object = std::unique_ptr<T, ObjectDeleter<T>>;

// Takes the pointer by reference because g_clear_error also sets it to null, which leaves the
// caller's variable fit for another GLib call. A null error is allowed, and the message is then
// `what` alone.
ReminderError calendarError(GError *&error, const char *what)
{
    QString message = QString::fromUtf8(what);
    if (error)
        message += u": "_s + QString::fromUtf8(error->message);
    g_clear_error(&error);
    return {ReminderError::Code::CalendarFailed, message};
}

// The bytes live in the returned array, so a constData() taken from a temporary holds only until
// the end of the full expression.
QByteArray utf8(const QString &text)
{
    return text.toUtf8();
}

// The to-do of \a component as libical reads it, for comparing and for carrying its state.
Component parsed(ICalComponent *component)
{
    // The GLib wrapper and the plain component are different types, so the content crosses over as
    // text. The result is an independent copy that outlives the wrapper, and is empty when there
    // is no text or it does not parse.
    gchar *text = i_cal_component_as_ical_string(component);
    Component read(text ? icalparser_parse_string(text) : nullptr);
    g_free(text);
    return read;
}

// Two missing times are equal, a missing and a set one are not. Otherwise the whole minutes since
// the epoch count: 10:00:05 and 10:00:59 are the same, while 10:00:59 and 10:01:00 differ though
// only a second apart.
bool sameMinute(const QDateTime &a, const QDateTime &b)
{
    return a.isValid() == b.isValid() &&
           (!a.isValid() || a.toSecsSinceEpoch() / 60 == b.toSecsSinceEpoch() / 60);
}

bool sameReminder(const Reminder &a, const Reminder &b)
{
    return a.title == b.title && a.notes == b.notes && sameMinute(a.due, b.due) &&
           sameMinute(a.alarm, b.alarm);
}

// The way back from `parsed`, again through text. The caller owns the component returned; the text
// comes from the `_r` call, so it has to be released with libical's own function.
ICalComponent *toGlib(icalcomponent *todo)
{
    char *text = icalcomponent_as_ical_string_r(todo);
    ICalComponent *component = i_cal_component_new_from_string(text);
    icalmemory_free_buffer(text);
    return component;
}

} // namespace

// Runs the replacements one after another on a single thread. `enqueue` is called from outside and
// only touches the queue; `run` takes jobs off it, has `perform` bring the task list into step,
// and posts the results back to the owner. The registry and the clients stay with that thread, so
// they need no lock.
class CalendarReminderStore::Worker {
public:
    explicit Worker(CalendarReminderStore *owner)
        : m_owner(owner)
    {}

    // The flag is set under the lock so that the thread cannot miss it between testing its
    // condition and falling asleep. `run` leaves only with an empty queue, so this blocks until
    // the waiting jobs have been tried. Without any job there was no thread, and nothing to join.
    ~Worker()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_one();
        if (m_thread.joinable())
            m_thread.join();
    }

    // With A and B waiting, a new A overwrites the reminders of the first and keeps its place
    // ahead of B. The callbacks add up instead, so each caller hears the result of the merged job.
    // A job that `run` has already taken is no longer in the queue, and the new one lines up
    // behind.
    void enqueue(const QString &title, const QString &owner, const QList<Reminder> &reminders,
                 Completion done)
    {
        {
            const std::lock_guard lock(m_mutex);
            const QString key = listKey(title, owner);
            // Only the last state of a list counts: a replacement not yet begun gives way.
            auto waiting = std::find_if(m_jobs.begin(), m_jobs.end(),
                                        [&key](const Job &job) { return job.key == key; });
            if (waiting == m_jobs.end())
                waiting = m_jobs.insert(m_jobs.end(), Job{key, title, owner, {}, {}});
            waiting->title = title;
            waiting->reminders = reminders;
            if (done)
                waiting->done.append(std::move(done));
            // Started with the first job, still under the lock: the new thread waits at the mutex
            // until the job is in place.
            if (!m_thread.joinable())
                m_thread = std::thread([this] { run(); });
        }
        m_wake.notify_one();
    }

private:
    struct Job {
        QString key;
        QString title;
        QString owner;
        QList<Reminder> reminders;
        QList<Completion> done;
    };

    // The thread's whole life: set up the context, work off jobs until told to stop, then release
    // the connections while the context they were made under still exists.
    void run()
    {
        // The registry and the clients deliver their signals to this thread's own context,
        // which is drained after each job.
        m_context = g_main_context_new();
        g_main_context_push_thread_default(m_context);
        for (;;) {
            Job job;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
                // Awake with an empty queue can only mean stopping; with jobs left, the loop goes
                // on even while stopping.
                if (m_jobs.empty())
                    break;
                // Moved out so that the lock is free during the slow calls below and `enqueue`
                // never waits for them.
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            auto result = perform(job);
            // A cached connection may have gone stale (the service restarted, the user
            // removed the list): one more try on fresh ones.
            if (!result) {
                // Any failure leads here, not only a lost connection. The second run reads the
                // list anew, so what the first one managed to write is compared as existing; if it
                // fails too, its error is the one reported.
                forgetConnections();
                result = perform(job);
            }
            // FALSE keeps the call from blocking: it returns false as soon as nothing more is
            // ready.
            while (g_main_context_iteration(m_context, FALSE)) {
            }
            for (const Completion &done : std::as_const(job.done))
                QMetaObject::invokeMethod(
                    m_owner, [done, result] { done(result); }, Qt::QueuedConnection);
        }
        forgetConnections();
        g_main_context_pop_thread_default(m_context);
        g_main_context_unref(m_context);
    }

    // Each cached client and the registry hold one reference, given back here. Setting the
    // registry to null makes `client` connect again, so this may be called at any time between
    // jobs, also twice.
    void forgetConnections()
    {
        for (ECalClient *client : std::as_const(m_clients))
            g_object_unref(client);
        m_clients.clear();
        if (m_registry)
            g_object_unref(m_registry);
        m_registry = nullptr;
    }

    // Gives the open client for the job's task list, making the registry connection, the list and
    // the client where they do not exist yet. The pointer is borrowed: `m_clients` keeps the
    // reference, and `forgetConnections` ends its life.
    Expected<ECalClient *, ReminderError> client(const Job &job)
    {
        GError *error = nullptr;
        if (!m_registry) {
            m_registry = e_source_registry_new_sync(nullptr, &error);
            if (!m_registry)
                return Unexpected(calendarError(error, "The calendar store cannot be reached"));
        }
        const QByteArray uid = utf8(taskListUid(job.title, job.owner));
        if (ECalClient *cached = m_clients.value(uid))
            return cached;
        Object<ESource> source(e_source_registry_ref_source(m_registry, uid.constData()));
        if (!source) {
            auto made = makeTaskList(uid, job.title);
            if (!made)
                return Unexpected(made.error());
            // Takes over the reference that `makeTaskList` hands out.
            source.reset(*made);
        } else if (QString::fromUtf8(e_source_get_display_name(source.get())) != job.title) {
            e_source_set_display_name(source.get(), utf8(job.title).constData());
            if (!e_source_write_sync(source.get(), nullptr, &error))
                return Unexpected(calendarError(error, "The task list cannot be renamed"));
        }
        // A list on this computer has no network to wait for, yet the client waits the whole
        // time given for the backend to say it is online (and for ever with none): one second.
        EClient *connected = e_cal_client_connect_sync(source.get(), E_CAL_CLIENT_SOURCE_TYPE_TASKS,
                                                       1, nullptr, &error);
        if (!connected)
            return Unexpected(calendarError(error, "The task list cannot be opened"));
        // ECalClient derives from EClient only in GObject's terms; to C++ the two structs are
        // unrelated, hence the cast.
        auto *calendarClient = reinterpret_cast<ECalClient *>(connected);
        m_clients.insert(uid, calendarClient);
        return calendarClient;
    }

    // The caller owns the reference returned. The list is made under the given identifier rather
    // than a generated one, since `client` looks it up by that same identifier later.
    Expected<ESource *, ReminderError> makeTaskList(const QByteArray &uid, const QString &title)
    {
        GError *error = nullptr;
        Object<ESource> local(e_source_registry_ref_source(m_registry, localParent));
        if (!local)
            return Unexpected(
                ReminderError{ReminderError::Code::CalendarFailed,
                              u"The calendar store keeps no lists on this computer"_s});
        Object<ESource> scratch(e_source_new_with_uid(uid.constData(), nullptr, &error));
        if (!scratch)
            return Unexpected(calendarError(error, "The task list cannot be made"));
        e_source_set_parent(scratch.get(), localParent);
        e_source_set_display_name(scratch.get(), utf8(title).constData());
        // Asking for the extension creates it, which is what makes the source a task list. It
        // belongs to the source and must not be released here.
        auto *list = static_cast<ESourceBackend *>(
            e_source_get_extension(scratch.get(), E_SOURCE_EXTENSION_TASK_LIST));
        e_source_backend_set_backend_name(list, "local");
        if (!e_source_registry_commit_source_sync(m_registry, scratch.get(), nullptr, &error))
            return Unexpected(calendarError(error, "The task list cannot be made"));
        // The registry's own copy is the one that speaks for the list from now on.
        ESource *made = e_source_registry_ref_source(m_registry, uid.constData());
        if (!made)
            return Unexpected(ReminderError{ReminderError::Code::CalendarFailed,
                                            u"The task list made is not in the calendar store"_s});
        return made;
    }

    // Reads what the list holds, writes the reminders that are new or differ, then removes those
    // no longer asked for. The first error ends it, and changes made up to then stay.
    Expected<void, ReminderError> perform(const Job &job)
    {
        const auto connected = client(job);
        if (!connected)
            return Unexpected(connected.error());
        ECalClient *calendar = *connected;
        GError *error = nullptr;

        GSList *objects = nullptr;
        // The query "#t" is true for every object, so the user's own to-dos come along and are
        // told apart by identifier below.
        if (!e_cal_client_get_object_list_sync(calendar, "#t", &objects, nullptr, &error))
            return Unexpected(calendarError(error, "The task list cannot be read"));
        std::map<QString, Component> existing;
        for (GSList *each = objects; each; each = each->next) {
            auto *component = static_cast<ICalComponent *>(each->data);
            if (Component todo = parsed(component))
                existing.emplace(QString::fromUtf8(icalcomponent_get_uid(todo.get())),
                                 std::move(todo));
        }
        // Frees the wrappers too; `existing` holds copies of its own.
        g_slist_free_full(objects, g_object_unref);

        const QDateTime stamp = Clock::now();
        QSet<QString> kept;
        for (const Reminder &reminder : job.reminders) {
            // The local day decides: due at 23:30 UTC on 4 May is 5 May in a zone two hours ahead.
            // A new time on the same day therefore changes the to-do in place, while another day
            // gives a new identifier and the old to-do is removed below.
            const QString uid = reminderUid(job.key, reminder.due.toLocalTime().date());
            kept.insert(uid);
            Component todo(reminders::makeTodo(reminder, uid, stamp));
            const auto found = existing.find(uid);
            // Written again when it changed, and when the user ticked it off: the day's
            // payments are still open, so it comes back unticked.
            if (found != existing.end() &&
                icalcomponent_get_status(found->second.get()) != ICAL_STATUS_COMPLETED &&
                sameReminder(reminders::readTodo(found->second.get()), reminder))
                continue;
            Object<ICalComponent> component(toGlib(todo.get()));
            const bool written =
                found != existing.end()
                    ? e_cal_client_modify_object_sync(calendar, component.get(), E_CAL_OBJ_MOD_ALL,
                                                      E_CAL_OPERATION_FLAG_NONE, nullptr, &error)
                    : e_cal_client_create_object_sync(calendar, component.get(),
                                                      E_CAL_OPERATION_FLAG_NONE, nullptr, nullptr,
                                                      &error);
            if (!written)
                return Unexpected(calendarError(error, "A reminder cannot be written"));
        }
        // Only the program's own reminders go: a to-do the user added to the list stays.
        const QString ours = job.key + u'-';
        // The dash ends the key, so the prefix "ab-" does not take in "abc-1" of another list.
        // This counts on `reminderUid` beginning with the key and a dash.
        for (const auto &[uid, todo] : existing) {
            if (!uid.startsWith(ours) || kept.contains(uid))
                continue;
            if (!e_cal_client_remove_object_sync(calendar, utf8(uid).constData(), nullptr,
                                                 E_CAL_OBJ_MOD_ALL, E_CAL_OPERATION_FLAG_NONE,
                                                 nullptr, &error))
                return Unexpected(calendarError(error, "A reminder cannot be removed"));
        }
        return {};
    }

    // Target of the posted completions; it has to outlive the thread.
    CalendarReminderStore *m_owner;
    // Guards `m_jobs` and `m_stopping`, which both threads use.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    bool m_stopping = false;
    std::thread m_thread;

    // Used on the worker thread only.
    GMainContext *m_context = nullptr;
    ESourceRegistry *m_registry = nullptr;
    // By task list identifier, one owned reference each.
    QHash<QByteArray, ECalClient *> m_clients;
};

// Names are matched by prefix because they end in a version. A running registry answers at once;
// otherwise, also when that question fails, one the bus could start is enough.
bool CalendarReminderStore::isAvailable(const QDBusConnection &bus)
{
    if (!bus.isConnected() || !bus.interface())
        return false;
    const auto hasRegistry = [](const QStringList &names) {
        return std::any_of(names.cbegin(), names.cend(),
                           [](const QString &name) { return name.startsWith(registryNamePrefix); });
    };
    const QDBusReply<QStringList> running = bus.interface()->registeredServiceNames();
    if (running.isValid() && hasRegistry(running.value()))
        return true;
    const QDBusReply<QStringList> startable = bus.interface()->activatableServiceNames();
    return startable.isValid() && hasRegistry(startable.value());
}

CalendarReminderStore::CalendarReminderStore(QObject *parent)
    : QObject(parent)
    , m_worker(std::make_unique<Worker>(this))
{}

CalendarReminderStore::~CalendarReminderStore()
{
    // Joins the thread while the QObject part still exists, since the thread posts to it.
    // Completions still undelivered when that part goes are dropped by Qt.
    m_worker.reset();
}

// Returns without waiting for the store; success or failure is told through `done` only, later and
// on this object's thread.
void CalendarReminderStore::replace(const QString &title, const QString &owner,
                                    const QList<Reminder> &reminders, Completion done)
{
    m_worker->enqueue(title, owner, reminders, std::move(done));
}

QString CalendarReminderStore::taskListUid(const QString &title, const QString &owner)
{
    return u"tarnwick-reminders-"_s + listKey(title, owner);
}

} // namespace tarnwick::platform
