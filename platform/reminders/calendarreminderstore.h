#pragma once

#include "reminderstore.h"

#include <QDBusConnection>
#include <QObject>

#include <memory>

namespace tarnwick::platform {

/// Reminders lists as task lists of the program's own in the desktop's calendar store
/// (Evolution Data Server, which GNOME Calendar, Evolution and others show): one task list per
/// document, kept in step with each replacement. A reminder still in the list is changed in
/// place under the same identifier (one the user ticked off comes back unticked, since its
/// payments are still open), one no longer in it is removed, and
/// to-dos the user added to the list are left alone. The store is spoken to on a thread of
/// its own, so that a slow or starting calendar service never holds up the window; a
/// replacement asked for while an earlier one of the same list still waits takes its place.
class TARNWICK_PLATFORM_EXPORT CalendarReminderStore final : public QObject, public ReminderStore {
    Q_OBJECT
public:
    /// Whether \a bus has the desktop's calendar store, running or ready to be started.
    static bool isAvailable(const QDBusConnection &bus);

    explicit CalendarReminderStore(QObject *parent = nullptr);
    /// Finishes the replacements already asked for.
    ~CalendarReminderStore() override;

    Kind kind() const override { return Kind::calendar; }

    void replace(const QString &title, const QString &owner, const QList<Reminder> &reminders,
                 Completion done) override;

    /// The identifier of the task list of \a owner (of \a title without one) in the store.
    static QString taskListUid(const QString &title, const QString &owner);

private:
    class Worker;
    std::unique_ptr<Worker> m_worker;
};

} // namespace tarnwick::platform
