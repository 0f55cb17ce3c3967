#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace tarnwick::platform {
class NotificationSchedule;
}

namespace tarnwick {

/// A pending notification as the notification code reads it.
struct LocalNotification {
    QString identifier;
    std::optional<QDateTime> date;
    /// The count under "reference_count"; none when it carries none.
    std::optional<qint64> referenceCount;
    QString body;
};

/// The program's pending notifications, one per identifier: the day of the notification date.
class LocalNotificationCenter {
public:
    explicit LocalNotificationCenter(platform::NotificationSchedule &schedule);

    /// The day of \a date as "yyyy-MM-dd" in the local time zone: the identifier of every
    /// notification of that day, whatever its time.
    static QString notificationIdentifier(const QDateTime &date);

    /// Schedules the notification of \a date's day ("reminder.title", \a body, category
    /// "alarm") to the minute of \a date, replacing the one of that day.
    void schedule(const QDateTime &date, qint64 referenceCount, const QString &body);
    std::optional<LocalNotification> notification(const QString &identifier) const;
    QList<LocalNotification> pending() const;
    void remove(const QString &identifier);
    void removeAll();

    /// The schedule underneath, for a run of calls that another process must not come between
    /// (`platform::NotificationSchedule::Batch`).
    const platform::NotificationSchedule &schedule() const { return m_schedule; }

private:
    platform::NotificationSchedule &m_schedule;
};

} // namespace tarnwick
