/*
 * Connects the schedule of a record file to a D-Bus sink and decides when showing may begin. The
 * constructor wires the two together but starts nothing. start claims the bus name first and then
 * starts the schedule, either at once or when the notification service registers.
 */
#include "notificationagent.h"

#include <model/supportfolder.h>
#include <resources/localizedstrings.h>

#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

const char *const notificationService = "org.freedesktop.Notifications";

// A service counts as reachable when it is running or when the bus can launch it on demand. A
// failed bus call yields a default reply value, false or an empty list, and so reads as not
// reachable.
bool isReachable(const QDBusConnection &bus, const QString &service)
{
    QDBusConnectionInterface *names = bus.interface();
    if (!names)
        return false;
    if (names->isServiceRegistered(service).value())
        return true;
    return names->activatableServiceNames().value().contains(service);
}

} // namespace

QString NotificationAgent::serviceName()
{
    return u"org.brevandor.Tarnwick.Notifier"_s;
}

NotificationAgent::NotificationAgent(const QString &recordFile, const QDBusConnection &bus,
                                     QObject *parent)
    : QObject(parent)
    , m_bus(bus)
    , m_sink(programName(), bus)
    , m_schedule(recordFile, &m_sink)
{
    m_schedule.setSummary(&summaryOf);
    // Showing them is all the helper is for: a program stuck with the lock held must not keep
    // the user from what is due.
    m_schedule.setShowsWhileLocked(true);
}

platform::ScheduledNotification
NotificationAgent::summaryOf(const QList<platform::ScheduledNotification> &beyond)
{
    return {u"summary"_s,
            beyond.isEmpty() ? QDateTime() : beyond.last().date,
            LocalizedStrings::reminderTitle(),
            LocalizedStrings::reminderMore(beyond.size()),
            std::nullopt,
            u"alarm"_s};
}

NotificationAgent::Start NotificationAgent::start()
{
    if (!m_bus.isConnected())
        return Start::noBus;
    // Claimed before the schedule starts, so that a second helper leaves here without showing
    // anything twice.
    if (!m_bus.registerService(serviceName()))
        return Start::alreadyRunning;
    const QString service = QString::fromLatin1(notificationService);
    if (isReachable(m_bus, service)) {
        m_schedule.start();
        return Start::running;
    }
    // Shown into nothing, a notification would be lost: it waits for the service instead.
    auto *watcher =
        new QDBusServiceWatcher(service, m_bus, QDBusServiceWatcher::WatchForRegistration, this);
    connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, [this, watcher] {
        // The first registration ends the watch, so a service that restarts later does not start
        // the schedule again. Deletion is deferred because the watcher is still emitting this
        // signal.
        watcher->deleteLater();
        m_schedule.start();
    });
    return Start::running;
}

} // namespace tarnwick
