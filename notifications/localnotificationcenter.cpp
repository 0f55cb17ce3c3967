#include "localnotificationcenter.h"

#include <model/dateformatters.h>
#include <platform/desktopnotifications/notificationschedule.h>
#include <resources/localizedstrings.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

LocalNotification fromScheduled(const platform::ScheduledNotification &scheduled)
{
    return {scheduled.identifier,
            scheduled.date.isValid() ? std::optional(scheduled.date) : std::nullopt,
            scheduled.referenceCount, scheduled.body};
}

} // namespace

LocalNotificationCenter::LocalNotificationCenter(platform::NotificationSchedule &schedule)
    : m_schedule(schedule)
{}

QString LocalNotificationCenter::notificationIdentifier(const QDateTime &date)
{
    return isoDateFormatter().string(date.toLocalTime());
}

void LocalNotificationCenter::schedule(const QDateTime &date, qint64 referenceCount,
                                       const QString &body)
{
    const QDateTime local = date.toLocalTime();
    m_schedule.schedule({notificationIdentifier(local),
                         QDateTime(local.date(), QTime(local.time().hour(), local.time().minute())),
                         LocalizedStrings::reminderTitle(), body, referenceCount, u"alarm"_s});
}

std::optional<LocalNotification>
LocalNotificationCenter::notification(const QString &identifier) const
{
    if (const std::optional<platform::ScheduledNotification> found =
            m_schedule.notification(identifier))
        return fromScheduled(*found);
    return std::nullopt;
}

QList<LocalNotification> LocalNotificationCenter::pending() const
{
    QList<LocalNotification> found;
    for (const platform::ScheduledNotification &scheduled : m_schedule.pending())
        found.append(fromScheduled(scheduled));
    return found;
}

void LocalNotificationCenter::remove(const QString &identifier)
{
    m_schedule.remove(identifier);
}

void LocalNotificationCenter::removeAll()
{
    m_schedule.removeAll();
}

} // namespace tarnwick
