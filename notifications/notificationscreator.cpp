#include "notificationscreator.h"

#include "notificationdate.h"

#include <model/dateformatters.h>
#include <model/notificationsettings.h>
#include <model/supportfolder.h>
#include <platform/desktopnotifications/dbusnotificationsink.h>
#include <platform/desktopnotifications/notificationschedule.h>
#include <resources/localizedstrings.h>

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace tarnwick {

NotificationsCreator::NotificationsCreator(platform::NotificationSchedule &schedule)
    : m_center(schedule)
{}

platform::NotificationSchedule &NotificationsCreator::sharedSchedule()
{
    static platform::DBusNotificationSink s_sink(QCoreApplication::applicationName());
    static platform::NotificationSchedule s_schedule(
        notificationRecordFile().value_or(
            QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
                .filePath(u"notifications.json"_s)),
        &s_sink);
    static const bool s_summarised = [] {
        s_schedule.setSummary([](const QList<platform::ScheduledNotification> &beyond) {
            return platform::ScheduledNotification{u"summary"_s,
                                                   beyond.isEmpty() ? QDateTime()
                                                                    : beyond.last().date,
                                                   LocalizedStrings::reminderTitle(),
                                                   LocalizedStrings::reminderMore(beyond.size()),
                                                   std::nullopt,
                                                   u"alarm"_s};
        });
        return true;
    }();
    Q_UNUSED(s_summarised);
    return s_schedule;
}

NotificationsCreator::Batch::Batch(const NotificationsCreator &creator)
    : m_batch(creator.m_center.schedule())
{}

NotificationsCreator &NotificationsCreator::shared()
{
    static NotificationsCreator s_creator(sharedSchedule());
    return s_creator;
}

void NotificationsCreator::fetchPendingNotifications(
    const std::function<void(const QList<LocalNotification> &)> &completion)
{
    if (!shouldCreateNotification())
        return;
    completion(m_center.pending());
}

QDateTime NotificationsCreator::shiftedOnWallClock(const QDateTime &date, qint64 seconds)
{
    const QDateTime local = date.toLocalTime();
    const qint64 clock = qint64(local.time().msecsSinceStartOfDay() / 1000) + seconds % 86400;
    const qint64 days = seconds / 86400 + (clock < 0 ? -1 : clock >= 86400 ? 1 : 0);
    const qint64 time = ((clock % 86400) + 86400) % 86400;
    return wallClockDateTime(local.date().addDays(days),
                             QTime::fromMSecsSinceStartOfDay(int(time * 1000)));
}

void NotificationsCreator::shiftNotifications(qint64 seconds)
{
    if (!shouldCreateNotification())
        return;
    struct Kept {
        QDateTime date;
        qint64 count;
        QString body;
    };
    // The notification helper may show one meanwhile: the move is one step of the schedule.
    const platform::NotificationSchedule::Batch batch(m_center.schedule());
    QList<Kept> kept;
    for (const LocalNotification &pending : m_center.pending()) {
        if (pending.date && pending.referenceCount)
            kept.append({shiftedOnWallClock(*pending.date, seconds), *pending.referenceCount,
                         pending.body});
    }
    m_center.removeAll();
    for (const Kept &notification : std::as_const(kept))
        m_center.schedule(notification.date, notification.count, notification.body);
}

QString NotificationsCreator::body(const QDateTime &executionDate)
{
    return LocalizedStrings::reminderNotes(
        shortDateFormatter().string(executionDate.toLocalTime().date()));
}

void NotificationsCreator::addNotification(const QDateTime &executionDate,
                                           const QDateTime &alarmDate)
{
    if (!shouldCreateNotification())
        return;
    updateNotification(alarmDate, 1, body(executionDate));
}

void NotificationsCreator::addNotifications(const QDateTime &executionDate,
                                            const QDateTime &alarmDate, qint64 count)
{
    if (!shouldCreateNotification() || count <= 0)
        return;
    updateNotification(alarmDate, count, body(executionDate));
}

void NotificationsCreator::removeNotification(const QDateTime &executionDate,
                                              const QDateTime &alarmDate)
{
    if (!shouldCreateNotification())
        return;
    updateNotification(alarmDate, -1, body(executionDate));
}

void NotificationsCreator::updateNotification(const QDateTime &alarmDate, qint64 delta,
                                              const QString &body)
{
    const QString identifier = LocalNotificationCenter::notificationIdentifier(alarmDate);
    // Found, changed and scheduled again as one step of the schedule, which the notification
    // helper shares.
    const platform::NotificationSchedule::Batch batch(m_center.schedule());
    const std::optional<LocalNotification> found = m_center.notification(identifier);
    if (found && found->referenceCount) {
        const qint64 count = *found->referenceCount + delta;
        m_center.remove(identifier);
        if (count > 0)
            m_center.schedule(alarmDate, count, delta < 0 ? found->body : body);
        return;
    }
    if (delta > 0)
        m_center.schedule(alarmDate, delta, body);
}

} // namespace tarnwick
