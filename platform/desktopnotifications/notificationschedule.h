#pragma once

#include "tarnwick_platform_export.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>

namespace tarnwick::platform {

/// A notification waiting for its minute.
struct TARNWICK_PLATFORM_EXPORT ScheduledNotification {
    QString identifier;
    QDateTime date;
    QString title;
    QString body;
    /// The count kept with the notification; none when it carries none.
    std::optional<qint64> referenceCount;
    QString category;

    friend bool operator==(const ScheduledNotification &, const ScheduledNotification &) = default;
};

/// Shows a notification that has come due.
class TARNWICK_PLATFORM_EXPORT NotificationSink {
public:
    virtual ~NotificationSink() = default;
    virtual void deliver(const ScheduledNotification &notification) = 0;
};

/// The program's pending notifications, kept in a JSON file so that they outlast the process,
/// and delivered to a sink when their minute comes. Notifications that came due while the
/// program was not running are delivered once by `start()`. A notification scheduled under an
/// identifier already pending replaces it.
class TARNWICK_PLATFORM_EXPORT NotificationSchedule final : public QObject {
    Q_OBJECT
public:
    /// Reads \a fileName (missing: nothing pending; unreadable: kept aside under the same name
    /// with ".unreadable" added, and nothing pending). The sink must outlive the schedule.
    NotificationSchedule(const QString &fileName, NotificationSink *sink,
                         QObject *parent = nullptr);
    ~NotificationSchedule() override;

    QString fileName() const { return m_fileName; }

    /// Delivers what is due and arms the timer for the earliest notification.
    void start();

    /// The pending notifications, earliest first.
    QList<ScheduledNotification> pending() const { return m_pending; }
    std::optional<ScheduledNotification> notification(const QString &identifier) const;

    void schedule(const ScheduledNotification &notification);
    void remove(const QString &identifier);
    void removeAll();

    /// Delivers every notification whose minute has come (by `Clock::now()`) and drops it from
    /// the schedule; returns how many were delivered.
    int deliverDue();

    /// When the timer is set to fire next; none while nothing is pending or before `start()`.
    std::optional<QDateTime> nextFire() const;

private:
    void load();
    void save();
    void arm();

    QString m_fileName;
    NotificationSink *m_sink = nullptr;
    QList<ScheduledNotification> m_pending;
    QTimer m_timer;
    bool m_started = false;
};

} // namespace tarnwick::platform
