#pragma once

#include "tarnwick_platform_export.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>

class QFileSystemWatcher;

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

/// The pending notifications, kept in a JSON file that outlasts the process and that several
/// processes share: the program, which schedules them, and the notification helper, which shows
/// them while the program is closed. Each reads the file afresh and changes it under a lock, so
/// that no change of one is lost to the other, and whoever delivers a notification takes it out
/// and records it as shown in the same step: however many processes watch the file, each
/// notification is shown once. A notification scheduled under an identifier already pending
/// replaces it.
class TARNWICK_PLATFORM_EXPORT NotificationSchedule final : public QObject {
    Q_OBJECT
public:
    /// Over \a fileName (missing: nothing pending; unreadable: kept aside under the same name
    /// with ".unreadable" added, and nothing pending). The sink must outlive the schedule.
    NotificationSchedule(const QString &fileName, NotificationSink *sink,
                         QObject *parent = nullptr);
    ~NotificationSchedule() override;

    QString fileName() const { return m_fileName; }

    /// Delivers what is due, arms the timer for the earliest notification and from then on
    /// follows the changes other processes make to the file.
    void start();

    /// The pending notifications, earliest first.
    QList<ScheduledNotification> pending() const;
    std::optional<ScheduledNotification> notification(const QString &identifier) const;

    void schedule(const ScheduledNotification &notification);
    void remove(const QString &identifier);
    void removeAll();

    /// Takes every notification whose minute has come (by `Clock::now()`) from the file and
    /// delivers those not yet shown; returns how many were delivered.
    int deliverDue();

    /// When the timer is set to fire next; none while nothing is pending or before `start()`.
    std::optional<QDateTime> nextFire() const;

    /// Holds the file for a run of reads and changes that another process must not come
    /// between (find a day's notification, change its count, schedule it anew): the file is
    /// read once at the start and written once at the end.
    class TARNWICK_PLATFORM_EXPORT Batch {
    public:
        explicit Batch(const NotificationSchedule &schedule);
        ~Batch();
        Batch(const Batch &) = delete;
        Batch &operator=(const Batch &) = delete;

    private:
        const NotificationSchedule &m_schedule;
    };

private:
    struct Record;

    void begin() const;
    void end() const;
    void changed() const;
    void load() const;
    void save() const;
    void arm();
    void followChanges();

    QString m_fileName;
    NotificationSink *m_sink = nullptr;
    QTimer m_timer;
    bool m_started = false;
    QFileSystemWatcher *m_watcher = nullptr;
    // The state of a run of reads and changes: how deep, the lock held, what was read, whether
    // it is to be written.
    mutable int m_depth = 0;
    mutable int m_lock = -1;
    mutable std::unique_ptr<Record> m_record;
    mutable bool m_dirty = false;
    /// The pending notifications as last read, which the timer is armed for.
    mutable QList<ScheduledNotification> m_known;
};

} // namespace tarnwick::platform
