/*
 * Keeps a list of observers behind a mutex and passes each posted notification to those whose name
 * and sender match. A post copies the matching entries under the lock and calls them after
 * releasing it; shared pointers keep the copied entries alive. Removal, by token or when the
 * context is destroyed, takes the entry off the list and clears its `active` flag, which a running
 * post looks at before each call. Queued posts reach the same path through the event loop.
 */
#include "notificationcenter.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <atomic>

namespace tarnwick::platform {

// All but `active` is assigned before the entry joins the list, so a post may use `observer`
// without the lock.
struct NotificationCenter::Entry {
    quint64 id = 0;
    QString name;
    const void *sender = nullptr;
    // Kept apart from the pointer, because a null `context` alone could mean either that none was
    // given or that it has been destroyed.
    bool hasContext = false;
    QPointer<QObject> context;
    QMetaObject::Connection contextConnection;
    Observer observer;
    std::atomic<bool> active = true;

    bool matches(const QString &postedName, const void *postedSender) const
    {
        // An empty name or null sender matches everything. An entry with a sender does not match a
        // post that names none.
        return (name.isEmpty() || name == postedName) && (!sender || sender == postedSender);
    }
};

NotificationCenter &NotificationCenter::defaultCenter()
{
    static NotificationCenter s_center;
    return s_center;
}

NotificationCenter::NotificationCenter(QObject *parent)
    : QObject(parent)
{
    // The first use may come from a worker thread; queued posts still belong to the main thread.
    const auto *application = QCoreApplication::instance();
    if (!parent && application && thread() != application->thread())
        moveToThread(application->thread());
}

NotificationCenter::~NotificationCenter()
{
    QMutexLocker locker(&m_mutex);
    for (const auto &entry : m_entries) {
        entry->active = false;
        QObject::disconnect(entry->contextConnection);
    }
}

NotificationCenter::Token NotificationCenter::addObserver(const QString &name, const void *sender,
                                                          QObject *context, Observer observer)
{
    auto entry = std::make_shared<Entry>();
    entry->name = name;
    entry->sender = sender;
    entry->hasContext = context != nullptr;
    entry->context = context;
    entry->observer = std::move(observer);

    QMutexLocker locker(&m_mutex);
    // Counts from 1 and is not reused, so 0 can stand for an invalid token.
    entry->id = ++m_lastId;
    if (context) {
        // Direct, so that the observer has ended before the object's memory is gone, whatever
        // thread destroys it.
        entry->contextConnection = connect(
            context, &QObject::destroyed, this, [this, id = entry->id] { removeEntry(id); },
            Qt::DirectConnection);
    }
    m_entries.push_back(std::move(entry));
    // `entry` has been moved from, so the id is taken from `m_lastId`, still under the lock.
    return Token(m_lastId);
}

void NotificationCenter::removeObserver(Token token)
{
    if (token.isValid())
        removeEntry(token.m_id);
}

void NotificationCenter::removeEntry(quint64 id)
{
    // Carried out of the locked block, so that disconnecting, which takes locks of Qt's own,
    // happens once the mutex is free.
    QMetaObject::Connection connection;
    {
        QMutexLocker locker(&m_mutex);
        const auto found = std::find_if(m_entries.begin(), m_entries.end(),
                                        [id](const auto &entry) { return entry->id == id; });
        // Already removed, perhaps with its context; a second removal does nothing.
        if (found == m_entries.end())
            return;
        (*found)->active = false;
        connection = (*found)->contextConnection;
        m_entries.erase(found);
    }
    QObject::disconnect(connection);
}

void NotificationCenter::post(const QString &name, const void *sender, const QVariantMap &info)
{
    // Observers may add or remove observers, or post again: call them outside the lock, from a
    // copy of the list.
    std::vector<std::shared_ptr<Entry>> matching;
    {
        QMutexLocker locker(&m_mutex);
        for (const auto &entry : m_entries) {
            if (entry->matches(name, sender))
                matching.push_back(entry);
        }
    }
    const Notification notification{name, sender, info};
    for (const auto &entry : matching) {
        // Looked at just before each call, so an observer removed by an earlier one in this same
        // post is skipped.
        if (!entry->active || (entry->hasContext && entry->context.isNull()))
            continue;
        entry->observer(notification);
    }
}

void NotificationCenter::postQueued(const QString &name, const void *sender,
                                    const QVariantMap &info)
{
    // The name and info are copied into the call, but the sender stays a bare address whose object
    // may be gone by then. Qt drops the call if the centre is destroyed first.
    QMetaObject::invokeMethod(
        this, [this, name, sender, info] { post(name, sender, info); }, Qt::QueuedConnection);
}

} // namespace tarnwick::platform
