#pragma once

#include "tarnwick_platform_export.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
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
    /// Whether the notification reached the service that shows it; one that did not is kept
    /// for a later try.
    virtual bool deliver(const ScheduledNotification &notification) = 0;
};

/// The pending notifications, kept in a JSON file that outlasts the process and that several
/// processes share: the program, which schedules them, and the notification helper, which shows
/// them while the program is closed. Each reads the file afresh and changes it under a lock, so
/// that no change of one is lost to the other, and whoever delivers a notification takes it out
/// and records it as shown in the same step: however many processes watch the file, each
/// notification is shown once. A notification scheduled under an identifier already pending
/// replaces it.
///
/// The file tells others when payments are due: it is the user's alone (0600, in a folder only
/// the user may enter), and opened without following links, so that a link planted in its place
/// or in place of its lock is refused rather than written through. It is bounded: a file
/// larger than `Limits::recordBytes` is kept aside unread, entries beyond the limits are
/// dropped with a note in the log, and beyond a few at once the due notifications are shown as
/// one summary. The lock is waited for no longer than `Limits::lockWait`; without it nothing
/// is written. A notification that could not be shown stays pending for a later try, and the
/// timer checks the wall clock at least every `Limits::wakeCheck`, so that a notification due
/// while the computer slept is shown soon after it wakes.
class TARNWICK_PLATFORM_EXPORT NotificationSchedule final : public QObject {
    Q_OBJECT
public:
    struct Limits {
        /// The largest file read.
        qint64 recordBytes = 4 * 1024 * 1024;
        /// Notifications kept pending; the latest beyond are dropped.
        qsizetype pending = 1000;
        /// Shown notifications remembered; the oldest beyond are forgotten.
        qsizetype shown = 5000;
        /// Characters kept of a title, body, identifier or category.
        qsizetype text = 2000;
        /// Notifications shown one by one at once; the rest due with them as one summary.
        qsizetype shownAtOnce = 3;
        /// How long the lock of the file is waited for.
        std::chrono::milliseconds lockWait = std::chrono::seconds(2);
        /// The longest the timer waits before it looks at the wall clock again.
        std::chrono::milliseconds wakeCheck = std::chrono::seconds(60);
    };
    /// Makes the one notification that stands for \a beyond, the due notifications not shown
    /// one by one.
    using Summary =
        std::function<ScheduledNotification(const QList<ScheduledNotification> &beyond)>;

    /// Over \a fileName (missing: nothing pending; unreadable: kept aside under the same name
    /// with ".unreadable" added, and nothing pending). The sink must outlive the schedule.
    NotificationSchedule(const QString &fileName, NotificationSink *sink,
                         QObject *parent = nullptr);
    ~NotificationSchedule() override;

    QString fileName() const { return m_fileName; }

    Limits limits() const { return m_limits; }
    void setLimits(const Limits &limits);
    /// Without one, the due notifications beyond the few shown at once are dropped with a note
    /// in the log.
    void setSummary(Summary summary) { m_summary = std::move(summary); }
    /// Whether what is due is shown while another process holds the lock past
    /// `Limits::lockWait`: shown without being taken from the file, and recorded as shown once
    /// the lock is had again. For the notification helper, whose only task is to show them; off
    /// by default, since a process that shows them unrecorded may show one that another shows
    /// too.
    void setShowsWhileLocked(bool shows) { m_showsWhileLocked = shows; }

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
    /// delivers those not yet shown (beyond a few, as one summary); returns how many were
    /// delivered, the summary counting as one. Those the sink could not deliver stay pending.
    int deliverDue();

    /// When the timer is set to fire next; none while nothing is pending or before `start()`.
    std::optional<QDateTime> nextFire() const;
    /// How long the timer waits now; none while it is stopped.
    std::optional<std::chrono::milliseconds> timerInterval() const;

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
    void lock() const;
    void load() const;
    void bound() const;
    void save() const;
    void putBack(const QList<ScheduledNotification> &undelivered);
    /// What is due in the file as read, shown by none and not yet by this one while it is locked.
    QList<ScheduledNotification> dueUnrecorded(const QDateTime &now);
    void recordShownUnrecorded();
    void arm();
    void followChanges();

    QString m_fileName;
    NotificationSink *m_sink = nullptr;
    Limits m_limits;
    Summary m_summary;
    QTimer m_timer;
    /// Set when the sink could not deliver: what is due waits for the next look.
    bool m_deliveryFailed = false;
    bool m_started = false;
    bool m_showsWhileLocked = false;
    /// Shown while the file was locked, by identifier and minute: recorded at the next look
    /// with the lock.
    QList<std::pair<QString, QDateTime>> m_shownUnrecorded;
    QFileSystemWatcher *m_watcher = nullptr;
    // The state of a run of reads and changes: how deep, the lock held, what was read, whether
    // it is to be written.
    mutable int m_depth = 0;
    mutable int m_lock = -1;
    /// Whether this run may write the file: it holds the lock and the file is no link.
    mutable bool m_writable = false;
    mutable std::unique_ptr<Record> m_record;
    mutable bool m_dirty = false;
    /// The pending notifications as last read, which the timer is armed for.
    mutable QList<ScheduledNotification> m_known;
};

} // namespace tarnwick::platform
