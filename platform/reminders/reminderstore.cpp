#include "reminderstore.h"

#include <platform/clock.h>

#include <libical/ical.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QUuid>

#include <cstdio>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace tarnwick::platform {

namespace {

const char *const titleProperty = "X-WR-CALNAME";
const char *const ownerProperty = "X-TARNWICK-DOCUMENT";

struct ComponentDeleter {
    void operator()(icalcomponent *component) const { icalcomponent_free(component); }
};
using Component = std::unique_ptr<icalcomponent, ComponentDeleter>;

icaltimetype utcTime(const QDateTime &date)
{
    const QDateTime utc = date.toUTC();
    icaltimetype time = icaltime_null_time();
    time.year = utc.date().year();
    time.month = utc.date().month();
    time.day = utc.date().day();
    time.hour = utc.time().hour();
    time.minute = utc.time().minute();
    time.second = utc.time().second();
    return icaltime_convert_to_zone(time, icaltimezone_get_utc_timezone());
}

// Without a zone: a floating time, due at that clock time wherever the user is.
icaltimetype floatingTime(const QDateTime &date)
{
    const QDateTime local = date.toLocalTime();
    icaltimetype time = icaltime_null_time();
    time.year = local.date().year();
    time.month = local.date().month();
    time.day = local.date().day();
    time.hour = local.time().hour();
    time.minute = local.time().minute();
    time.second = 0;
    return time;
}

QDateTime toDateTime(icaltimetype time)
{
    if (icaltime_is_null_time(time))
        return {};
    const QDate date(time.year, time.month, time.day);
    const QTime clock(time.hour, time.minute, time.second);
    if (icaltime_is_utc(time))
        return QDateTime(date, clock, Qt::UTC).toLocalTime();
    return QDateTime(date, clock);
}

QString xProperty(icalcomponent *component, const char *name)
{
    for (icalproperty *property = icalcomponent_get_first_property(component, ICAL_X_PROPERTY);
         property; property = icalcomponent_get_next_property(component, ICAL_X_PROPERTY)) {
        if (qstrcmp(icalproperty_get_x_name(property), name) == 0)
            return QString::fromUtf8(icalproperty_get_x(property));
    }
    return {};
}

void addXProperty(icalcomponent *component, const char *name, const QString &value)
{
    icalproperty *property = icalproperty_new_x(value.toUtf8().constData());
    icalproperty_set_x_name(property, name);
    icalcomponent_add_property(component, property);
}

icalcomponent *makeTodo(const Reminder &reminder, const QString &uid, icaltimetype stamp)
{
    icalcomponent *todo = icalcomponent_new(ICAL_VTODO_COMPONENT);
    icalcomponent_add_property(todo, icalproperty_new_uid(uid.toUtf8().constData()));
    icalcomponent_add_property(todo, icalproperty_new_dtstamp(stamp));
    icalcomponent_add_property(todo, icalproperty_new_summary(reminder.title.toUtf8().constData()));
    icalcomponent_add_property(todo,
                               icalproperty_new_description(reminder.notes.toUtf8().constData()));
    icalcomponent_add_property(todo, icalproperty_new_due(floatingTime(reminder.due)));

    icalcomponent *alarm = icalcomponent_new(ICAL_VALARM_COMPONENT);
    icalcomponent_add_property(alarm, icalproperty_new_action(ICAL_ACTION_DISPLAY));
    icalcomponent_add_property(alarm,
                               icalproperty_new_description(reminder.title.toUtf8().constData()));
    icaltriggertype trigger{};
    trigger.time = utcTime(reminder.alarm);
    trigger.duration = icaldurationtype_null_duration();
    icalproperty *triggerProperty = icalproperty_new_trigger(trigger);
    icalproperty_add_parameter(triggerProperty, icalparameter_new_value(ICAL_VALUE_DATETIME));
    icalcomponent_add_property(alarm, triggerProperty);
    icalcomponent_add_component(todo, alarm);
    return todo;
}

std::optional<ReminderList> readList(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    Component calendar(icalparser_parse_string(file.readAll().constData()));
    if (!calendar || icalcomponent_isa(calendar.get()) != ICAL_VCALENDAR_COMPONENT)
        return std::nullopt;
    ReminderList list{fileName,
                      xProperty(calendar.get(), titleProperty),
                      xProperty(calendar.get(), ownerProperty),
                      {}};
    for (icalcomponent *todo =
             icalcomponent_get_first_component(calendar.get(), ICAL_VTODO_COMPONENT);
         todo; todo = icalcomponent_get_next_component(calendar.get(), ICAL_VTODO_COMPONENT)) {
        Reminder reminder;
        reminder.title = QString::fromUtf8(icalcomponent_get_summary(todo));
        reminder.notes = QString::fromUtf8(icalcomponent_get_description(todo));
        if (icalproperty *due = icalcomponent_get_first_property(todo, ICAL_DUE_PROPERTY))
            reminder.due = toDateTime(icalproperty_get_due(due));
        if (icalcomponent *alarm = icalcomponent_get_first_component(todo, ICAL_VALARM_COMPONENT)) {
            if (icalproperty *trigger =
                    icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY))
                reminder.alarm = toDateTime(icalproperty_get_trigger(trigger).time);
        }
        list.reminders.append(reminder);
    }
    return list;
}

} // namespace

ReminderStore::ReminderStore(const QString &folder)
    : m_folder(folder)
{}

QList<ReminderList> ReminderStore::lists() const
{
    QList<ReminderList> found;
    const QDir folder(m_folder);
    for (const QString &name : folder.entryList({u"*.ics"_s}, QDir::Files, QDir::Name)) {
        if (std::optional<ReminderList> list = readList(folder.filePath(name)))
            found.append(std::move(*list));
    }
    return found;
}

std::optional<ReminderList> ReminderStore::find(const QString &title, const QString &owner) const
{
    for (const ReminderList &list : lists()) {
        if (owner.isEmpty() ? (list.owner.isEmpty() && list.title == title) : list.owner == owner)
            return list;
    }
    return std::nullopt;
}

Expected<QString, ReminderStore::Error>
ReminderStore::replace(const QString &title, const QString &owner, const QList<Reminder> &reminders)
{
    if (!QDir().mkpath(m_folder))
        return Unexpected(Error::CannotCreateFolder);
    const std::optional<ReminderList> existing = find(title, owner);
    const QString fileName =
        existing ? existing->fileName
                 : QDir(m_folder).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) +
                                           u".ics"_s);

    Component calendar(icalcomponent_new(ICAL_VCALENDAR_COMPONENT));
    icalcomponent_add_property(calendar.get(), icalproperty_new_version("2.0"));
    icalcomponent_add_property(calendar.get(),
                               icalproperty_new_prodid("-//Brevandor//Tarnwick//EN"));
    addXProperty(calendar.get(), titleProperty, title);
    if (!owner.isEmpty())
        addXProperty(calendar.get(), ownerProperty, owner);
    const icaltimetype stamp = utcTime(Clock::now());
    const QByteArray listKey =
        QCryptographicHash::hash(fileName.toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
    for (const Reminder &reminder : reminders) {
        const QString uid = QString::fromLatin1(listKey) + u'-' +
                            reminder.due.toLocalTime().toString(u"yyyyMMdd"_s) + u'-' +
                            QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
        icalcomponent_add_component(calendar.get(), makeTodo(reminder, uid, stamp));
    }
    char *text = icalcomponent_as_ical_string_r(calendar.get());
    const QByteArray content(text);
    icalmemory_free_buffer(text);

    // Written beside the list and renamed over it: the one step that makes the new list seen.
    const QString temporary = fileName + u".new"_s;
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(content) != content.size() || !file.flush() || ::fsync(file.handle()) != 0) {
        file.close();
        if (QFileInfo(temporary).isFile())
            QFile::remove(temporary);
        return Unexpected(Error::CannotWrite);
    }
    file.close();
    if (std::rename(QFile::encodeName(temporary).constData(),
                    QFile::encodeName(fileName).constData()) != 0) {
        QFile::remove(temporary);
        return Unexpected(Error::CannotReplace);
    }
    return fileName;
}

} // namespace tarnwick::platform
