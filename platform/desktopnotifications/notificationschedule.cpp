/*
 * Keeps notifications in a JSON file shared between processes and hands them to a sink when their
 * minute comes. Work on the record runs inside a Batch: the outermost one takes the lock and reads
 * the file, and its end writes changes, frees the lock and re-arms the timer if the waiting list
 * moved. The timer runs deliverDue(), which normally records what is due as shown and frees the
 * file before it calls the sink; what the sink refuses goes through putBack(). m_known keeps the
 * waiting list as last read, so the timer can be set without reading the file.
 */
#include "notificationschedule.h"

#include <platform/clock.h>
#include <platform/filereplacement.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace tarnwick::platform {

namespace {

Q_LOGGING_CATEGORY(lcSchedule, "tarnwick.notifications")

// How long a shown notification is remembered: longer than any program or helper can have
// been kept from the file.
constexpr qint64 shownKeptDays = 40;

// Notifications fire to the minute.
QDateTime minuteOf(const QDateTime &date)
{
    // Seconds are cut, not rounded: 10:15:42 becomes 10:15:00. Delivery cuts both the clock and
    // the due date, so that notification is due from 10:15:00 on.
    const QDateTime utc = date.toUTC();
    return QDateTime(utc.date(), QTime(utc.time().hour(), utc.time().minute()), Qt::UTC);
}

QJsonObject toJson(const ScheduledNotification &notification)
{
    QJsonObject object{
        {u"identifier"_s, notification.identifier},
        {u"date"_s, notification.date.toUTC().toString(Qt::ISODate)},
        {u"title"_s, notification.title},
        {u"body"_s, notification.body},
        {u"category"_s, notification.category},
    };
    if (notification.referenceCount)
        object.insert(u"reference_count"_s, *notification.referenceCount);
    return object;
}

std::optional<ScheduledNotification> fromJson(const QJsonObject &object, qsizetype textLimit)
{
    const auto text = [&](const QString &key) {
        return object.value(key).toString().left(textLimit);
    };
    ScheduledNotification notification;
    notification.identifier = text(u"identifier"_s);
    notification.date = QDateTime::fromString(object.value(u"date"_s).toString(), Qt::ISODate);
    if (notification.identifier.isEmpty() || !notification.date.isValid())
        return std::nullopt;
    notification.date = notification.date.toLocalTime();
    notification.title = text(u"title"_s);
    notification.body = text(u"body"_s);
    notification.category = text(u"category"_s);
    const QJsonValue count = object.value(u"reference_count"_s);
    // Whole numbers only: for 2.5 toInteger() falls back to 0, the two differ and the count stays
    // unset.
    if (count.isDouble() && count.toDouble() == double(count.toInteger()))
        notification.referenceCount = count.toInteger();
    return notification;
}

bool earlier(const ScheduledNotification &a, const ScheduledNotification &b)
{
    return a.date < b.date;
}

QByteArray nativePath(const QString &path)
{
    return QFile::encodeName(path);
}

/// Whether the open file \a descriptor is a plain file of this user.
bool isOwnFile(int descriptor)
{
    // Asked of the open descriptor, not of the path, so the file checked is the one then used,
    // even if the name is replaced meanwhile.
    struct stat status {};
    return ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) &&
           status.st_uid == ::geteuid();
}

/// Makes \a folder, or closes one of this user that others may enter.
void makePrivateFolder(const QString &folder)
{
    QDir().mkpath(folder);
    struct stat status {};
    // The mask picks the rights of group and others: 0755 & 077 is 055, so that folder becomes
    // 0700.
    if (::stat(nativePath(folder).constData(), &status) == 0 && status.st_uid == ::geteuid() &&
        (status.st_mode & 077) != 0)
        ::chmod(nativePath(folder).constData(), 0700);
}

} // namespace

/// What the file holds: the notifications waiting for their minute, and those shown, each by
/// its identifier and minute.
struct NotificationSchedule::Record {
    // Soonest first. nextFire() takes the first and bound() cuts from the end, so an insertion
    // must keep the order.
    QList<ScheduledNotification> pending;
    // In the order they were added, so bound() drops the oldest entries from the front.
    QList<std::pair<QString, QDateTime>> shown;

    bool wasShown(const ScheduledNotification &notification) const
    {
        // The minute is part of the key: the same identifier scheduled for another minute fires
        // again.
        return shown.contains(std::pair(notification.identifier, minuteOf(notification.date)));
    }
};

// Batches nest, and only the outermost locks, reads and writes. Changes made under one Batch
// therefore cost one write, and inner calls see what is not yet written.
NotificationSchedule::Batch::Batch(const NotificationSchedule &schedule)
    : m_schedule(schedule)
{
    m_schedule.begin();
}

NotificationSchedule::Batch::~Batch()
{
    m_schedule.end();
}

NotificationSchedule::NotificationSchedule(const QString &fileName, NotificationSink *sink,
                                           QObject *parent)
    : QObject(parent)
    , m_fileName(fileName)
    , m_sink(sink)
    , m_record(std::make_unique<Record>())
{
    m_timer.setSingleShot(true);
    // arm() is needed even when nothing was due: the timer is single-shot, and the end of a Batch
    // arms it only if the waiting list changed.
    connect(&m_timer, &QTimer::timeout, this, [this] {
        deliverDue();
        arm();
    });
    // Read once, so that a file that cannot be read is set aside at once.
    const Batch read(*this);
}

NotificationSchedule::~NotificationSchedule() = default;

void NotificationSchedule::setLimits(const Limits &limits)
{
    m_limits = limits;
    if (m_started)
        arm();
}

void NotificationSchedule::start()
{
    // Set first: until then nextFire() gives nothing and the end of a Batch leaves the timer
    // alone.
    m_started = true;
    followChanges();
    deliverDue();
    arm();
}

QList<ScheduledNotification> NotificationSchedule::pending() const
{
    // Reads the file again unless a Batch is already open, so changes by other processes show. If
    // the lock is not free within lockWait, the file is still read.
    const Batch read(*this);
    return m_record->pending;
}

std::optional<ScheduledNotification>
NotificationSchedule::notification(const QString &identifier) const
{
    const Batch read(*this);
    for (const ScheduledNotification &pending : std::as_const(m_record->pending)) {
        if (pending.identifier == identifier)
            return pending;
    }
    return std::nullopt;
}

void NotificationSchedule::schedule(const ScheduledNotification &notification)
{
    const Batch change(*this);
    QList<ScheduledNotification> &pending = m_record->pending;
    pending.removeIf([&](const ScheduledNotification &each) {
        return each.identifier == notification.identifier;
    });
    ScheduledNotification added = notification;
    added.date = added.date.toLocalTime();
    for (QString *text : {&added.identifier, &added.title, &added.body, &added.category})
        text->truncate(m_limits.text);
    // upper_bound places it after those with the same date, so equal dates fire in the order they
    // were scheduled.
    pending.insert(std::upper_bound(pending.begin(), pending.end(), added, earlier), added);
    changed();
}

void NotificationSchedule::remove(const QString &identifier)
{
    const Batch change(*this);
    // Nothing removed, nothing written: a write changes the folder, and each process following it
    // would read the file again.
    if (m_record->pending.removeIf([&](const ScheduledNotification &pending) {
            return pending.identifier == identifier;
        }) > 0)
        changed();
}

void NotificationSchedule::removeAll()
{
    const Batch change(*this);
    if (m_record->pending.isEmpty())
        return;
    m_record->pending.clear();
    changed();
}

// Returns how many messages were shown, a summary counting as one. With shownAtOnce at 5 and 12
// due, five are shown singly and seven go into one summary, which gives 6; without m_summary those
// seven are dropped and the result is 5. Without a sink, due notifications are taken and counted
// just the same.
int NotificationSchedule::deliverDue()
{
    const QDateTime now = minuteOf(Clock::now());
    QList<ScheduledNotification> due;
    bool locked = false;
    {
        const Batch take(*this);
        // Taken only when the taking can be written: else another process shows them too.
        if (!m_writable) {
            m_deliveryFailed = true;
            locked = true;
            if (!m_showsWhileLocked)
                return 0;
            // A process that keeps the lock must not keep the user from what is due.
            due = dueUnrecorded(now);
        } else {
            // Comes before the search below: those shown while the lock was missed are still
            // pending in the file and would be shown a second time.
            recordShownUnrecorded();
            const qsizetype taken =
                m_record->pending.removeIf([&](const ScheduledNotification &pending) {
                    if (minuteOf(pending.date) > now)
                        return false;
                    // One already shown (scheduled again by a process that had not seen it go)
                    // is dropped unshown.
                    if (!m_record->wasShown(pending)) {
                        due.append(pending);
                        m_record->shown.append({pending.identifier, minuteOf(pending.date)});
                    }
                    return true;
                });
            const qsizetype forgotten = m_record->shown.removeIf(
                [&now](const auto &shown) { return shown.second.daysTo(now) > shownKeptDays; });
            if (taken > 0 || forgotten > 0)
                changed();
        }
    }
    // Written before they are shown, so that a crash while showing them shows none twice.
    int delivered = 0;
    const qsizetype few = std::max<qsizetype>(m_limits.shownAtOnce, 1);
    // With five due and the third refused, two count as delivered and the last three go back, any
    // past the limit included.
    for (qsizetype index = 0; index < due.size() && index < few; ++index) {
        if (m_sink && !m_sink->deliver(due.at(index))) {
            putBack(due.mid(index));
            return delivered;
        }
        ++delivered;
    }
    const QList<ScheduledNotification> beyond = due.mid(few);
    if (!beyond.isEmpty()) {
        // Thousands at once (a record someone filled) would bury the desktop.
        if (!m_summary) {
            qCWarning(lcSchedule) << beyond.size() << "due notifications beyond the first" << few
                                  << "dropped";
        } else if (m_sink && !m_sink->deliver(m_summary(beyond))) {
            putBack(beyond);
            return delivered;
        } else {
            ++delivered;
        }
    }
    // Shown unrecorded, the file still holds them as due: the next look comes after a pause,
    // to record them once the lock is free.
    m_deliveryFailed = locked;
    return delivered;
}

// Used when the lock was missed and nothing can be taken out of the file. m_shownUnrecorded
// remembers in memory what was handed out, so the next look, which finds the same entries still
// pending, does not show them twice.
QList<ScheduledNotification> NotificationSchedule::dueUnrecorded(const QDateTime &now)
{
    QList<ScheduledNotification> due;
    for (const ScheduledNotification &pending : std::as_const(m_record->pending)) {
        const std::pair<QString, QDateTime> key(pending.identifier, minuteOf(pending.date));
        if (key.second > now || m_record->wasShown(pending) || m_shownUnrecorded.contains(key))
            continue;
        due.append(pending);
        m_shownUnrecorded.append(key);
    }
    if (!due.isEmpty())
        qCInfo(lcSchedule) << "The notification schedule" << m_fileName << "stayed locked;"
                           << due.size() << "due notifications are shown and recorded later";
    return due;
}

// Needs an open Batch that may write. Identifier and minute must both match, so a notification
// since moved to another minute stays pending.
void NotificationSchedule::recordShownUnrecorded()
{
    if (m_shownUnrecorded.isEmpty())
        return;
    for (const auto &key : std::as_const(m_shownUnrecorded)) {
        m_record->pending.removeIf([&key](const ScheduledNotification &pending) {
            return pending.identifier == key.first && minuteOf(pending.date) == key.second;
        });
        if (!m_record->shown.contains(key))
            m_record->shown.append(key);
    }
    m_shownUnrecorded.clear();
    changed();
}

void NotificationSchedule::putBack(const QList<ScheduledNotification> &undelivered)
{
    // Kept for a later try, in this session or the next: the service is gone for now.
    m_deliveryFailed = true;
    qCInfo(lcSchedule) << undelivered.size() << "notifications not shown are kept for later";
    // What was taken without the lock is still pending in the file, so forgetting its key is
    // enough to make it due again.
    for (const ScheduledNotification &notification : undelivered)
        m_shownUnrecorded.removeOne(
            std::pair(notification.identifier, minuteOf(notification.date)));
    const Batch change(*this);
    if (!m_writable)
        return;
    QList<ScheduledNotification> &pending = m_record->pending;
    for (const ScheduledNotification &notification : undelivered) {
        // The shown mark has to go as well, or deliverDue() would drop the notification as already
        // shown.
        m_record->shown.removeOne(std::pair(notification.identifier, minuteOf(notification.date)));
        // Scheduled anew in the meantime: the newer one stands and the undelivered one is let go.
        if (std::any_of(pending.cbegin(), pending.cend(), [&](const auto &each) {
                return each.identifier == notification.identifier;
            }))
            continue;
        pending.insert(std::upper_bound(pending.begin(), pending.end(), notification, earlier),
                       notification);
    }
    changed();
}

std::optional<QDateTime> NotificationSchedule::nextFire() const
{
    if (!m_started || m_known.isEmpty())
        return std::nullopt;
    // May lie in the past, for instance after a failed delivery; arm() then decides how long to
    // wait.
    return minuteOf(m_known.first().date).toLocalTime();
}

std::optional<std::chrono::milliseconds> NotificationSchedule::timerInterval() const
{
    if (!m_timer.isActive())
        return std::nullopt;
    return std::chrono::milliseconds(m_timer.interval());
}

void NotificationSchedule::begin() const
{
    if (m_depth++ > 0)
        return;
    makePrivateFolder(QFileInfo(m_fileName).absolutePath());
    lock();
    // Cleared before load(), not after: load() may cut an oversized record and mark it for
    // writing.
    m_dirty = false;
    load();
}

// The lock is a file of its own, because the schedule is replaced on each write and a lock on it
// would stay with the replaced file. On failure m_writable stays false and begin() still reads the
// schedule.
void NotificationSchedule::lock() const
{
    m_lock = -1;
    m_writable = false;
    // A link in place of the lock is refused: opened through it, it would make its target.
    const int descriptor = ::open(nativePath(m_fileName + u".lock"_s).constData(),
                                  O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0 || !isOwnFile(descriptor)) {
        qCWarning(lcSchedule) << "Cannot lock the notification schedule" << m_fileName
                              << "; nothing is written to it";
        if (descriptor >= 0)
            ::close(descriptor);
        return;
    }
    // Another process holds it only while it reads and writes the file; one that holds it
    // longer (stopped, or not ours) must not hold this one with it.
    const auto deadline = std::chrono::steady_clock::now() + m_limits.lockWait;
    for (;;) {
        // flock has no time limit of its own, so it is tried without blocking: with a lockWait of
        // 25 ms at about 0, 10, 20 and 25 ms, then given up. A wait of zero still gets one try.
        if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0) {
            m_lock = descriptor;
            m_writable = true;
            return;
        }
        if (errno == EINTR)
            continue;
        const auto now = std::chrono::steady_clock::now();
        if (errno != EWOULDBLOCK || now >= deadline)
            break;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            std::chrono::milliseconds(10), deadline - now));
    }
    ::close(descriptor);
    qCWarning(lcSchedule) << "The notification schedule" << m_fileName
                          << "stayed locked; this change is not written";
}

void NotificationSchedule::end() const
{
    if (--m_depth > 0)
        return;
    // Saved while the lock is held: were it freed first, another process could write in between
    // and lose its change to this one.
    if (m_dirty)
        save();
    m_dirty = false;
    if (m_lock >= 0)
        ::close(m_lock);
    m_lock = -1;
    m_writable = false;
    // Reading ends here too, so a change by another process found by a mere pending() also re-arms
    // the timer; hence the const_cast.
    const bool moved = m_known != m_record->pending;
    m_known = m_record->pending;
    if (moved && m_started)
        const_cast<NotificationSchedule *>(this)->arm();
}

void NotificationSchedule::changed() const
{
    // Only a mark: the outermost end() does the writing. Outside a Batch it has no effect, since
    // the next begin() clears it.
    m_dirty = true;
}

void NotificationSchedule::load() const
{
    *m_record = {};
    // O_NONBLOCK keeps open() from waiting on a pipe that stands in the file's place; isOwnFile()
    // then refuses it.
    const int descriptor =
        ::open(nativePath(m_fileName).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        // A missing file is an empty schedule, and the first save makes it. After other errors
        // writing is barred, or the empty record would replace a file that could not be read.
        if (errno != ENOENT) {
            qCWarning(lcSchedule) << "The notification schedule" << m_fileName
                                  << "is refused (a link, or not readable)";
            m_writable = false;
        }
        return;
    }
    QFile file;
    if (!isOwnFile(descriptor) ||
        !file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        qCWarning(lcSchedule) << "The notification schedule" << m_fileName
                              << "is refused (not a file of this user)";
        m_writable = false;
        return;
    }
    // Read no further than the limit: a record someone filled must not fill the memory.
    const QByteArray content =
        file.size() > m_limits.recordBytes ? QByteArray() : file.read(m_limits.recordBytes + 1);
    file.close();
    QJsonParseError error{};
    // The file may grow after its size was asked, so one byte more than the limit is read: with a
    // limit of 1000, 1001 bytes mean too large. An empty file counts as unreadable too.
    const QJsonDocument document = content.size() > m_limits.recordBytes || content.isEmpty()
                                       ? QJsonDocument()
                                       : QJsonDocument::fromJson(content, &error);
    if (!document.isObject() || error.error != QJsonParseError::NoError) {
        // Without the lock the file stays where it is: it may be one another process has just
        // written.
        if (!m_writable)
            return;
        const QString aside = m_fileName + u".unreadable"_s;
        // QFile::rename() does not overwrite, so an older copy goes first. The record stays empty,
        // and the next save starts a new file.
        QFile::remove(aside);
        QFile::rename(m_fileName, aside);
        qCWarning(lcSchedule) << "Unreadable or too large notification schedule kept as" << aside;
        return;
    }
    const QJsonObject root = document.object();
    for (const QJsonValue &entry : root.value(u"notifications"_s).toArray()) {
        if (const std::optional<ScheduledNotification> read =
                fromJson(entry.toObject(), m_limits.text))
            m_record->pending.append(*read);
    }
    // The order in the file is not relied on. Sorting comes before bound(), which would otherwise
    // cut the wrong notifications.
    std::stable_sort(m_record->pending.begin(), m_record->pending.end(), earlier);
    for (const QJsonValue &entry : root.value(u"shown"_s).toArray()) {
        const QJsonObject shown = entry.toObject();
        const QDateTime minute =
            QDateTime::fromString(shown.value(u"date"_s).toString(), Qt::ISODate);
        if (minute.isValid())
            m_record->shown.append(
                {shown.value(u"identifier"_s).toString().left(m_limits.text), minuteOf(minute)});
    }
    bound();
}

void NotificationSchedule::bound() const
{
    if (m_record->pending.size() > m_limits.pending) {
        qCWarning(lcSchedule) << m_record->pending.size() - m_limits.pending
                              << "notifications beyond the" << m_limits.pending
                              << "the schedule keeps were dropped, the latest first";
        m_record->pending.resize(m_limits.pending);
        changed();
    }
    if (m_record->shown.size() > m_limits.shown) {
        m_record->shown.remove(0, m_record->shown.size() - m_limits.shown);
        changed();
    }
}

void NotificationSchedule::save() const
{
    if (!m_writable) {
        qCWarning(lcSchedule) << "The notification schedule" << m_fileName << "is not written";
        return;
    }
    // load() has already cut the record, but changes made in this Batch may have taken it past the
    // limits again.
    bound();
    QJsonArray pending;
    for (const ScheduledNotification &notification : std::as_const(m_record->pending))
        pending.append(toJson(notification));
    QJsonArray shown;
    for (const auto &[identifier, minute] : std::as_const(m_record->shown))
        shown.append(
            QJsonObject{{u"identifier"_s, identifier}, {u"date"_s, minute.toString(Qt::ISODate)}});
    const QByteArray content =
        QJsonDocument(QJsonObject{{u"notifications"_s, pending}, {u"shown"_s, shown}}).toJson();
    if (const std::optional<QString> failure = replaceFileWith(m_fileName, content))
        qCWarning(lcSchedule) << "Cannot write the notification schedule" << m_fileName << *failure;
}

void NotificationSchedule::arm()
{
    m_timer.stop();
    const std::optional<QDateTime> next = nextFire();
    if (!next)
        return;
    // Long waits are cut into pieces, each of which looks at the wall clock again: the timer's
    // own clock stands still while the computer sleeps. What could not be shown waits a whole
    // piece.
    const qint64 piece =
        std::clamp<qint64>(m_limits.wakeCheck.count(), 1, std::numeric_limits<int>::max() / 2);
    // With a piece of 60000 ms and the next one due in 150000 ms, the timer runs for 60000, 60000
    // and 30000 ms; the first two wake-ups find nothing due and arm again. An overdue date gives a
    // negative distance, raised to 0, and fires at once.
    qint64 wait = std::clamp<qint64>(Clock::now().msecsTo(*next), 0, piece);
    // Without this a refused notification, still due, would be tried again without a pause. The
    // lower bound of 1 on the piece keeps the wait above zero.
    if (m_deliveryFailed && wait == 0)
        wait = piece;
    m_timer.start(int(wait));
}

void NotificationSchedule::followChanges()
{
    if (m_watcher)
        return;
    // The file is replaced whole on each write, so its folder is watched: a change by another
    // process re-reads the file and re-arms the timer.
    m_watcher = new QFileSystemWatcher(this);
    m_watcher->addPath(QFileInfo(m_fileName).absolutePath());
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] {
        // An open Batch has read its record already. This object's own writes arrive here as well,
        // but the reread leaves nothing to write, so it does not set itself off again.
        if (m_depth == 0) {
            const Batch reread(*this);
        }
    });
}

} // namespace tarnwick::platform
