#pragma once

#include "notificationschedule.h"

#include "tarnwick_platform_export.h"

#include <QDBusConnection>
#include <QString>

namespace tarnwick::platform {

/// Shows notifications through the desktop's notification service
/// (org.freedesktop.Notifications) on a D-Bus connection, the session bus by default. Without a
/// connection (the session ended) a notification is not delivered, and stays pending.
class TARNWICK_PLATFORM_EXPORT DBusNotificationSink final : public NotificationSink {
public:
    explicit DBusNotificationSink(
        const QString &applicationName,
        const QDBusConnection &connection = QDBusConnection::sessionBus());

    bool deliver(const ScheduledNotification &notification) override;

private:
    QString m_applicationName;
    QDBusConnection m_connection;
};

} // namespace tarnwick::platform
