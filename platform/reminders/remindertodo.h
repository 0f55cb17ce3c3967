#pragma once

#include "reminderstore.h"

#include <libical/ical.h>

namespace tarnwick::platform::reminders {

/// A reminder as a VTODO: its summary and description, due at a floating local time (the same
/// clock time wherever the user is), with one display alarm at an absolute UTC time. The caller
/// owns the component.
icalcomponent *makeTodo(const Reminder &reminder, const QString &uid, const QDateTime &stamp);

/// A VTODO read back as a reminder.
Reminder readTodo(icalcomponent *todo);

} // namespace tarnwick::platform::reminders
