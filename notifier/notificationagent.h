#pragma once

#include <platform/desktopnotifications/dbusnotificationsink.h>
#include <platform/desktopnotifications/notificationschedule.h>

#include <QDBusConnection>
#include <QObject>
#include <QString>

namespace tarnwick {

/// Shows the notifications of the record \a recordFile through the notification service of a
/// session bus when their minute comes, those that came due before it started at once. One per
/// session: it holds a name of its own on the bus.
class NotificationAgent final : public QObject {
    Q_OBJECT
public:
    enum class Start {
        running,
        /// Another helper holds the session's name.
        alreadyRunning,
        /// No bus to show anything on.
        noBus
    };

    /// The helper's name on the session bus.
    static QString serviceName();

    NotificationAgent(const QString &recordFile, const QDBusConnection &bus,
                      QObject *parent = nullptr);

    /// Takes the session's name and starts showing; until the desktop's notification service
    /// is there (a helper started early at login), it waits for it.
    Start start();

    const platform::NotificationSchedule &schedule() const { return m_schedule; }
    platform::NotificationSchedule &schedule() { return m_schedule; }

    /// The one notification that stands for \a beyond, the due ones not shown one by one.
    static platform::ScheduledNotification
    summaryOf(const QList<platform::ScheduledNotification> &beyond);

private:
    QDBusConnection m_bus;
    platform::DBusNotificationSink m_sink;
    platform::NotificationSchedule m_schedule;
};

} // namespace tarnwick
