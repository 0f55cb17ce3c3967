/*
 * Hands one notification to the desktop as a Notify message and tells the caller whether it could
 * be sent, without waiting for the service's answer. So true from deliver() means sent, not seen
 * by the user; on false, NotificationSchedule goes through putBack() to keep it for a later try.
 */
#include "dbusnotificationsink.h"

#include <QDBusMessage>
#include <QLoggingCategory>
#include <QStringList>
#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace tarnwick::platform {

namespace {
Q_LOGGING_CATEGORY(lcDBusSink, "tarnwick.notifications.dbus")
}

DBusNotificationSink::DBusNotificationSink(const QString &applicationName,
                                           const QDBusConnection &connection)
    : m_applicationName(applicationName)
    , m_connection(connection)
{}

bool DBusNotificationSink::deliver(const ScheduledNotification &notification)
{
    if (!m_connection.isConnected()) {
        qCInfo(lcDBusSink) << "No session bus: notification" << notification.identifier
                           << "not shown";
        return false;
    }
    QDBusMessage message = QDBusMessage::createMethodCall(
        u"org.freedesktop.Notifications"_s, u"/org/freedesktop/Notifications"_s,
        u"org.freedesktop.Notifications"_s, u"Notify"_s);
    // The service expects the urgency as a byte, so the cast matters: a plain 1 would go out as an
    // int.
    QVariantMap hints{
        {u"urgency"_s, QVariant::fromValue(uchar(1))},
        {u"sound-name"_s, u"message-new-instant"_s},
    };
    if (!notification.category.isEmpty())
        hints.insert(u"category"_s, notification.category);
    // The argument types make up the call's signature. 0 replaces no earlier notification, and -1
    // leaves the display time to the service.
    message << m_applicationName << uint(0) << QString() << notification.title << notification.body
            << QStringList() << hints << qint32(-1);
    // Not waited for: the answer (the service's id) is of no use here.
    message.setAutoStartService(true);
    if (!m_connection.send(message)) {
        qCInfo(lcDBusSink) << "Notification" << notification.identifier
                           << "not sent:" << m_connection.lastError().message();
        return false;
    }
    return true;
}

} // namespace tarnwick::platform
