#pragma once

#include "../expected.h"
#include "tarnwick_platform_export.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace tarnwick::platform {

/// One to-do of a reminders list.
struct TARNWICK_PLATFORM_EXPORT Reminder {
    QString title;
    QString notes;
    /// When it is due, on the local wall clock.
    QDateTime due;
    /// When it rings.
    QDateTime alarm;
};

/// A reminders list as read back from its file.
struct TARNWICK_PLATFORM_EXPORT ReminderList {
    QString fileName;
    QString title;
    /// The file of the document the list belongs to; empty for a list of none.
    QString owner;
    QList<Reminder> reminders;
};

/// Reminders lists as iCalendar files, one per list, in one folder a desktop calendar can
/// subscribe to: the list's title in X-WR-CALNAME, its owner in X-TARNWICK-DOCUMENT, one VTODO
/// per reminder.
class TARNWICK_PLATFORM_EXPORT ReminderStore {
public:
    enum class Error { CannotCreateFolder, CannotWrite, CannotReplace };

    explicit ReminderStore(const QString &folder);

    QString folder() const { return m_folder; }

    /// The lists in the folder, in file-name order; files that are no calendar are left out.
    QList<ReminderList> lists() const;

    /// The list of the document file \a owner; with no owner, the first list titled \a title
    /// that belongs to no document.
    std::optional<ReminderList> find(const QString &title, const QString &owner) const;

    /// Replaces that list (or makes it) with \a title and \a reminders in one step: the new
    /// file is written beside the old one and renamed over it, so a failure leaves the old list
    /// as it was. Gives the list's file.
    Expected<QString, Error> replace(const QString &title, const QString &owner,
                                     const QList<Reminder> &reminders);

private:
    QString m_folder;
};

} // namespace tarnwick::platform
