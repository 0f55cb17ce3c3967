#include <platform/desktopnotifications/dbusnotificationsink.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick::platform {

/// Stands in for the desktop's notification service and records what it is asked to show.
class FakeNotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Call {
        QString application;
        uint replaces = 0;
        QString icon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int timeout = 0;
    };
    QList<Call> calls;

public Q_SLOTS:
    uint Notify(const QString &application, uint replaces, const QString &icon,
                const QString &summary, const QString &body, const QStringList &actions,
                const QVariantMap &hints, int timeout)
    {
        calls.append({application, replaces, icon, summary, body, actions, hints, timeout});
        Q_EMIT notified();
        return uint(calls.size());
    }

Q_SIGNALS:
    void notified();
};

namespace {

/// A private session bus for one test, ended with it.
class PrivateBus {
public:
    PrivateBus()
    {
        const QString daemon = QStandardPaths::findExecutable(u"dbus-daemon"_s);
        if (daemon.isEmpty())
            return;
        m_process.start(daemon, {u"--session"_s, u"--nofork"_s, u"--print-address=1"_s});
        if (!m_process.waitForStarted(10000))
            return;
        while (!m_process.canReadLine() && m_process.waitForReadyRead(10000)) {
        }
        address = QString::fromUtf8(m_process.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        QDBusConnection::disconnectFromBus(u"tarnwick-test-service"_s);
        QDBusConnection::disconnectFromBus(u"tarnwick-test-sender"_s);
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000))
                m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    QString address;

private:
    QProcess m_process;
};

TEST(DBusNotificationSink, callsNotifyOfTheNotificationService)
{
    PrivateBus bus;
    if (bus.address.isEmpty())
        GTEST_SKIP() << "no dbus-daemon to start";
    QDBusConnection service =
        QDBusConnection::connectToBus(bus.address, u"tarnwick-test-service"_s);
    ASSERT_TRUE(service.isConnected());
    FakeNotificationService fake;
    ASSERT_TRUE(service.registerObject(u"/org/freedesktop/Notifications"_s, &fake,
                                       QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService(u"org.freedesktop.Notifications"_s));

    QDBusConnection sender = QDBusConnection::connectToBus(bus.address, u"tarnwick-test-sender"_s);
    ASSERT_TRUE(sender.isConnected());
    DBusNotificationSink sink(u"Tarnwick"_s, sender);
    QSignalSpy notified(&fake, &FakeNotificationService::notified);
    sink.deliver({u"2024-06-05"_s, QDateTime(QDate(2024, 6, 5), QTime(12, 0)), u"Payments due"_s,
                  u"Payments due on 07.06.24"_s, 2, u"alarm"_s});
    ASSERT_TRUE(notified.wait(10000));

    ASSERT_EQ(fake.calls.size(), 1);
    const FakeNotificationService::Call &call = fake.calls.first();
    EXPECT_EQ(call.application, u"Tarnwick"_s);
    EXPECT_EQ(call.replaces, 0u);
    EXPECT_EQ(call.summary, u"Payments due"_s);
    EXPECT_EQ(call.body, u"Payments due on 07.06.24"_s);
    EXPECT_TRUE(call.actions.isEmpty());
    EXPECT_EQ(call.hints.value(u"category"_s).toString(), u"alarm"_s);
    EXPECT_TRUE(call.hints.contains(u"sound-name"_s));
    EXPECT_EQ(call.timeout, -1);
}

TEST(DBusNotificationSink, skipsWithoutABus)
{
    DBusNotificationSink sink(u"Tarnwick"_s, QDBusConnection(u"tarnwick-no-such-bus"_s));
    // Nothing to check but that it returns: the notification is logged and dropped.
    sink.deliver({u"2024-06-05"_s, QDateTime(QDate(2024, 6, 5), QTime(12, 0)), u"T"_s, u"B"_s, 1,
                  u"alarm"_s});
    SUCCEED();
}

} // namespace
} // namespace tarnwick::platform

#include "dbusnotificationsink_test.moc"
