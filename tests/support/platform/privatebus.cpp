/*
 * Starts a dbus-daemon for one test, hands out named connections to it and ends it with the
 * processes that joined. The address read from the daemon's output is the state the rest depends
 * on: connections are made to it, and the destructor queries the bus only when it is set. A fake
 * notification service can be put on such a connection to record the calls it gets.
 */
#include "privatebus.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QStandardPaths>

#include <csignal>

#include <sys/types.h>

using namespace Qt::StringLiterals;

namespace tarnwick::test {

PrivateBus::PrivateBus()
{
    const QString daemon = QStandardPaths::findExecutable(u"dbus-daemon"_s);
    if (daemon.isEmpty())
        return;
    // Without --nofork the daemon could leave the process that QProcess watches, and
    // --print-address=1 sends the address to standard output, where it is read below.
    m_daemon.start(daemon, {u"--session"_s, u"--nofork"_s, u"--print-address=1"_s});
    if (!m_daemon.waitForStarted(30000))
        return;
    // Output may arrive in parts, so this waits for a whole line; a timeout or the daemon's end
    // also stops it.
    while (!m_daemon.canReadLine() && m_daemon.waitForReadyRead(30000)) {
    }
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
}

PrivateBus::~PrivateBus()
{
    // The services the bus started outlive it unless told to end: ask the bus who they are.
    QList<uint> joined;
    // This has to come before the daemon is stopped, since only the running bus can map names to
    // processes.
    if (!m_address.isEmpty()) {
        QDBusConnection bus = connect(u"tarnwick-test-bus-end"_s);
        if (QDBusConnectionInterface *names = bus.interface()) {
            const QDBusReply<QStringList> listed = names->registeredServiceNames();
            for (const QString &name : listed.value()) {
                // Every connection has a unique name starting with a colon, so skipping the other
                // names loses no process.
                if (!name.startsWith(u':'))
                    continue;
                const QDBusReply<uint> pid = names->servicePid(name);
                // The test process is on the bus itself and must not be signalled; a process with
                // several connections is listed once.
                if (pid.isValid() && pid.value() != uint(QCoreApplication::applicationPid()) &&
                    !joined.contains(pid.value()))
                    joined.append(pid.value());
            }
        }
    }
    for (const QString &name : std::as_const(m_connections))
        QDBusConnection::disconnectFromBus(name);
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(30000))
            m_daemon.kill();
        m_daemon.waitForFinished(30000);
    }
    for (const uint pid : std::as_const(joined))
        ::kill(pid_t(pid), SIGTERM);
}

QDBusConnection PrivateBus::connect(const QString &name)
{
    if (!m_connections.contains(name))
        m_connections.append(name);
    return QDBusConnection::connectToBus(m_address, name);
}

bool FakeNotificationService::serve(QDBusConnection &bus)
{
    // The object comes before the name, so a client that sees the name finds the object already
    // there.
    return bus.registerObject(u"/org/freedesktop/Notifications"_s, this,
                              QDBusConnection::ExportAllSlots) &&
           bus.registerService(u"org.freedesktop.Notifications"_s);
}

uint FakeNotificationService::Notify(const QString &application, uint replaces, const QString &icon,
                                     const QString &summary, const QString &body,
                                     const QStringList &actions, const QVariantMap &hints,
                                     int timeout)
{
    calls.append({application, replaces, icon, summary, body, actions, hints, timeout});
    Q_EMIT notified();
    // The id is the call's position counted from 1, so the third call returns 3, even when it asks
    // to replace an earlier one.
    return uint(calls.size());
}

} // namespace tarnwick::test
