#pragma once

#include "localnotificationcenter.h"

#include <platform/desktopnotifications/notificationschedule.h>

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

namespace tarnwick {

/// Keeps one notification per day on which open payments are announced, counting the payments
/// of all open documents whose notification date falls on that day. Everything does nothing
/// while "QZ_shouldCreateNotification" is off. Changes apply at once, one at a time, in the
/// order they are asked for.
class NotificationsCreator {
public:
    explicit NotificationsCreator(platform::NotificationSchedule &schedule);

    /// The program's one creator, over the schedule in the program's support folder (the
    /// application starts that schedule at launch).
    static NotificationsCreator &shared();
    /// The schedule the shared creator uses.
    static platform::NotificationSchedule &sharedSchedule();

    void fetchPendingNotifications(
        const std::function<void(const QList<LocalNotification> &)> &completion);
    /// Moves every pending notification by \a seconds on the local wall clock: whole days as
    /// calendar days, the rest as clock time. Notifications without date or count are dropped.
    void shiftNotifications(qint64 seconds);
    /// One payment more for the day of \a alarmDate.
    void addNotification(const QDateTime &executionDate, const QDateTime &alarmDate);
    /// \a count payments more for the day of \a alarmDate, the last of them executing on
    /// \a executionDate: where \a count calls of `addNotification` would end, in one step.
    void addNotifications(const QDateTime &executionDate, const QDateTime &alarmDate, qint64 count);
    /// One payment less for the day of \a alarmDate.
    void removeNotification(const QDateTime &executionDate, const QDateTime &alarmDate);

    /// Changes the count of \a alarmDate's day by \a delta; a day reaching 0 loses its
    /// notification. An addition sets the body; a removal keeps the one there, which names a
    /// payment still announced.
    void updateNotification(const QDateTime &alarmDate, qint64 delta, const QString &body);

    /// \a date moved by \a seconds on the local wall clock.
    static QDateTime shiftedOnWallClock(const QDateTime &date, qint64 seconds);

    /// Holds the schedule for a run of changes as one step: read at its start, written once at
    /// its end, another process kept from coming between.
    class Batch {
    public:
        explicit Batch(const NotificationsCreator &creator);

    private:
        platform::NotificationSchedule::Batch m_batch;
    };

private:
    static QString body(const QDateTime &executionDate);

    LocalNotificationCenter m_center;
};

} // namespace tarnwick
