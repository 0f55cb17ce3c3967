#include "notificationschedule.h"

#include <platform/clock.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSaveFile>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace tarnwick::platform {

namespace {

Q_LOGGING_CATEGORY(lcSchedule, "tarnwick.notifications")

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

} // namespace

NotificationSchedule::NotificationSchedule(const QString &fileName, NotificationSink *sink,
                                           QObject *parent)
    : QObject(parent)
    , m_fileName(fileName)
    , m_sink(sink)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        deliverDue();
        arm();
    });
    load();
}

NotificationSchedule::~NotificationSchedule() = default;

void NotificationSchedule::start()
{
    m_started = true;
    deliverDue();
    arm();
}

std::optional<ScheduledNotification>
NotificationSchedule::notification(const QString &identifier) const
{
    for (const ScheduledNotification &pending : m_pending) {
        if (pending.identifier == identifier)
            return pending;
    }
    return std::nullopt;
}

void NotificationSchedule::schedule(const ScheduledNotification &notification)
{
    m_pending.removeIf([&](const ScheduledNotification &pending) {
        return pending.identifier == notification.identifier;
    });
    ScheduledNotification added = notification;
    added.date = added.date.toLocalTime();
    const auto at =
        std::upper_bound(m_pending.begin(), m_pending.end(), added,
                         [](const ScheduledNotification &a, const ScheduledNotification &b) {
                             return a.date < b.date;
                         });
    m_pending.insert(at, added);
    save();
    arm();
}

void NotificationSchedule::remove(const QString &identifier)
{
    if (m_pending.removeIf([&](const ScheduledNotification &pending) {
            return pending.identifier == identifier;
        }) == 0)
        return;
    save();
    arm();
}

void NotificationSchedule::removeAll()
{
    if (m_pending.isEmpty())
        return;
    m_pending.clear();
    save();
    arm();
}

int NotificationSchedule::deliverDue()
{
    const QDateTime now = minuteOf(Clock::now());
    QList<ScheduledNotification> due;
    m_pending.removeIf([&](const ScheduledNotification &pending) {
        if (minuteOf(pending.date) > now)
            return false;
        due.append(pending);
        return true;
    });
    if (due.isEmpty())
        return 0;
    // Dropped from the file first, so that a crash while showing them shows none of them twice.
    save();
    for (const ScheduledNotification &notification : std::as_const(due)) {
        if (m_sink)
            m_sink->deliver(notification);
    }
    return int(due.size());
}

std::optional<QDateTime> NotificationSchedule::nextFire() const
{
    if (!m_started || m_pending.isEmpty())
        return std::nullopt;
    return minuteOf(m_pending.first().date).toLocalTime();
}

void NotificationSchedule::load()
{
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
    const QJsonArray entries = document.object().value(u"notifications"_s).toArray();
    for (const QJsonValue &entry : entries) {
        if (const std::optional<ScheduledNotification> read = fromJson(entry.toObject()))
            m_pending.append(*read);
    }
    std::stable_sort(m_pending.begin(), m_pending.end(),
                     [](const ScheduledNotification &a, const ScheduledNotification &b) {
                         return a.date < b.date;
                     });
}

void NotificationSchedule::save()
{
    QJsonArray entries;
    for (const ScheduledNotification &pending : std::as_const(m_pending))
        entries.append(toJson(pending));
    QDir().mkpath(QFileInfo(m_fileName).absolutePath());
    QSaveFile file(m_fileName);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(QJsonDocument(QJsonObject{{u"notifications"_s, entries}}).toJson()) < 0 ||
        !file.commit())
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

} // namespace tarnwick::platform
