#include "notificationschedule.h"

#include <platform/clock.h>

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
#include <limits>

#include <fcntl.h>
#include <sys/file.h>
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

std::optional<ScheduledNotification> fromJson(const QJsonObject &object)
{
    ScheduledNotification notification;
    notification.identifier = object.value(u"identifier"_s).toString();
    notification.date = QDateTime::fromString(object.value(u"date"_s).toString(), Qt::ISODate);
    if (notification.identifier.isEmpty() || !notification.date.isValid())
        return std::nullopt;
    notification.date = notification.date.toLocalTime();
    notification.title = object.value(u"title"_s).toString();
    notification.body = object.value(u"body"_s).toString();
    notification.category = object.value(u"category"_s).toString();
    const QJsonValue count = object.value(u"reference_count"_s);
    if (count.isDouble() && count.toDouble() == double(count.toInteger()))
        notification.referenceCount = count.toInteger();
    return notification;
}

bool earlier(const ScheduledNotification &a, const ScheduledNotification &b)
{
    return a.date < b.date;
}

} // namespace

/// What the file holds: the notifications waiting for their minute, and those shown, each by
/// its identifier and minute.
struct NotificationSchedule::Record {
    QList<ScheduledNotification> pending;
    QList<std::pair<QString, QDateTime>> shown;

    bool wasShown(const ScheduledNotification &notification) const
    {
        return shown.contains(std::pair(notification.identifier, minuteOf(notification.date)));
    }
};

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
    connect(&m_timer, &QTimer::timeout, this, [this] {
        deliverDue();
        arm();
    });
    // Read once, so that a file that cannot be read is set aside at once.
    const Batch read(*this);
}

NotificationSchedule::~NotificationSchedule() = default;

void NotificationSchedule::start()
{
    m_started = true;
    followChanges();
    deliverDue();
    arm();
}

QList<ScheduledNotification> NotificationSchedule::pending() const
{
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
    pending.insert(std::upper_bound(pending.begin(), pending.end(), added, earlier), added);
    changed();
}

void NotificationSchedule::remove(const QString &identifier)
{
    const Batch change(*this);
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

int NotificationSchedule::deliverDue()
{
    const QDateTime now = minuteOf(Clock::now());
    QList<ScheduledNotification> due;
    {
        const Batch take(*this);
        const qsizetype taken =
            m_record->pending.removeIf([&](const ScheduledNotification &pending) {
                if (minuteOf(pending.date) > now)
                    return false;
                // One already shown (scheduled again by a process that had not seen it go) is
                // dropped unshown.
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
    // Written before they are shown, so that a crash while showing them shows none twice.
    for (const ScheduledNotification &notification : std::as_const(due)) {
        if (m_sink)
            m_sink->deliver(notification);
    }
    return int(due.size());
}

std::optional<QDateTime> NotificationSchedule::nextFire() const
{
    if (!m_started || m_known.isEmpty())
        return std::nullopt;
    return minuteOf(m_known.first().date).toLocalTime();
}

void NotificationSchedule::begin() const
{
    if (m_depth++ > 0)
        return;
    QDir().mkpath(QFileInfo(m_fileName).absolutePath());
    m_lock = ::open(QFile::encodeName(m_fileName + u".lock"_s).constData(),
                    O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_lock < 0) {
        qCWarning(lcSchedule) << "Cannot lock the notification schedule" << m_fileName;
    } else {
        while (::flock(m_lock, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    m_dirty = false;
    load();
}

void NotificationSchedule::end() const
{
    if (--m_depth > 0)
        return;
    if (m_dirty)
        save();
    m_dirty = false;
    if (m_lock >= 0)
        ::close(m_lock);
    m_lock = -1;
    const bool moved = m_known != m_record->pending;
    m_known = m_record->pending;
    if (moved && m_started)
        const_cast<NotificationSchedule *>(this)->arm();
}

void NotificationSchedule::changed() const
{
    m_dirty = true;
}

void NotificationSchedule::load() const
{
    *m_record = {};
    QFile file(m_fileName);
    if (!file.exists())
        return;
    QJsonParseError error{};
    QJsonDocument document;
    if (file.open(QIODevice::ReadOnly))
        document = QJsonDocument::fromJson(file.readAll(), &error);
    file.close();
    if (!document.isObject() || error.error != QJsonParseError::NoError) {
        const QString aside = m_fileName + u".unreadable"_s;
        QFile::remove(aside);
        QFile::rename(m_fileName, aside);
        qCWarning(lcSchedule) << "Unreadable notification schedule kept as" << aside;
        return;
    }
    const QJsonObject root = document.object();
    for (const QJsonValue &entry : root.value(u"notifications"_s).toArray()) {
        if (const std::optional<ScheduledNotification> read = fromJson(entry.toObject()))
            m_record->pending.append(*read);
    }
    std::stable_sort(m_record->pending.begin(), m_record->pending.end(), earlier);
    for (const QJsonValue &entry : root.value(u"shown"_s).toArray()) {
        const QJsonObject shown = entry.toObject();
        const QDateTime minute =
            QDateTime::fromString(shown.value(u"date"_s).toString(), Qt::ISODate);
        if (minute.isValid())
            m_record->shown.append({shown.value(u"identifier"_s).toString(), minuteOf(minute)});
    }
}

void NotificationSchedule::save() const
{
    QJsonArray pending;
    for (const ScheduledNotification &notification : std::as_const(m_record->pending))
        pending.append(toJson(notification));
    QJsonArray shown;
    for (const auto &[identifier, minute] : std::as_const(m_record->shown))
        shown.append(
            QJsonObject{{u"identifier"_s, identifier}, {u"date"_s, minute.toString(Qt::ISODate)}});
    QSaveFile file(m_fileName);
    const QByteArray content =
        QJsonDocument(QJsonObject{{u"notifications"_s, pending}, {u"shown"_s, shown}}).toJson();
    if (!file.open(QIODevice::WriteOnly) || file.write(content) < 0 || !file.commit())
        qCWarning(lcSchedule) << "Cannot write the notification schedule" << m_fileName << ":"
                              << file.errorString();
}

void NotificationSchedule::arm()
{
    m_timer.stop();
    const std::optional<QDateTime> next = nextFire();
    if (!next)
        return;
    // Long waits are cut into pieces a timer can hold; each piece re-arms.
    const qint64 wait =
        std::clamp<qint64>(Clock::now().msecsTo(*next), 0, std::numeric_limits<int>::max() / 2);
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
        if (m_depth == 0) {
            const Batch reread(*this);
        }
    });
}

} // namespace tarnwick::platform
