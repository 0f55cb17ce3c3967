/*
 * Converts reminders to libical VTODO components and back. On the way out the due time goes
 * through floatingTime() and the alarm through utcTime(); on the way back toDateTime() tells the
 * two forms apart by their zone and gives local time for both. Nothing is kept between calls, and
 * readTodo() leaves the component to its caller.
 */
#include "remindertodo.h"

namespace tarnwick::platform::reminders {

namespace {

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
    // The fields hold UTC already but name no zone; libical does not shift a floating time, so
    // this only marks it as UTC.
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
    // Seconds are dropped: a reminder due at 09:30:45 is written as due at 09:30:00.
    time.second = 0;
    return time;
}

QDateTime toDateTime(icaltimetype time)
{
    if (icaltime_is_null_time(time))
        return {};
    const QDate date(time.year, time.month, time.day);
    const QTime clock(time.hour, time.minute, time.second);
    // A time without the UTC mark is taken as clock time here, which undoes floatingTime().
    if (icaltime_is_utc(time))
        return QDateTime(date, clock, Qt::UTC).toLocalTime();
    return QDateTime(date, clock);
}

} // namespace

icalcomponent *makeTodo(const Reminder &reminder, const QString &uid, const QDateTime &stamp)
{
    icalcomponent *todo = icalcomponent_new(ICAL_VTODO_COMPONENT);
    icalcomponent_add_property(todo, icalproperty_new_uid(uid.toUtf8().constData()));
    icalcomponent_add_property(todo, icalproperty_new_dtstamp(utcTime(stamp)));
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
    // A trigger counts as a duration unless its value type says otherwise, so the absolute time
    // needs this parameter.
    icalproperty_add_parameter(triggerProperty, icalparameter_new_value(ICAL_VALUE_DATETIME));
    icalcomponent_add_property(alarm, triggerProperty);
    // The alarm now belongs to the to-do, so freeing the to-do frees both.
    icalcomponent_add_component(todo, alarm);
    return todo;
}

Reminder readTodo(icalcomponent *todo)
{
    Reminder reminder;
    // For a property the component lacks libical gives a null pointer, which fromUtf8() turns into
    // a null string.
    reminder.uid = QString::fromUtf8(icalcomponent_get_uid(todo));
    reminder.title = QString::fromUtf8(icalcomponent_get_summary(todo));
    reminder.notes = QString::fromUtf8(icalcomponent_get_description(todo));
    if (icalproperty *due = icalcomponent_get_first_property(todo, ICAL_DUE_PROPERTY))
        reminder.due = toDateTime(icalproperty_get_due(due));
    // Only the first alarm is read. A trigger given as a duration has a null time, so the
    // reminder's alarm stays invalid.
    if (icalcomponent *alarm = icalcomponent_get_first_component(todo, ICAL_VALARM_COMPONENT)) {
        if (icalproperty *trigger = icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY))
            reminder.alarm = toDateTime(icalproperty_get_trigger(trigger).time);
    }
    return reminder;
}

} // namespace tarnwick::platform::reminders
