#pragma once

#include "../expected.h"
#include "tarnwick_platform_export.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

namespace tarnwick::platform {

/// One to-do of a reminders list.
struct TARNWICK_PLATFORM_EXPORT Reminder {
    QString title;
    QString notes;
    /// When it is due, on the local wall clock.
    QDateTime due;
    /// When it rings.
    QDateTime alarm;
    /// Its identifier in the calendar, made by the store from the list and the day it is due;
    /// empty in what is handed to a store.
    QString uid;
};

/// Why a reminders list could not be replaced.
struct TARNWICK_PLATFORM_EXPORT ReminderError {
    enum class Code {
        CannotCreateFolder,
        CannotWrite,
        CannotReplace,
        /// The calendar store could not be reached or refused the change.
        CalendarFailed
    };
    Code code = Code::CannotWrite;
    /// The folder of a list file, or what the calendar store said.
    QString detail;

    friend bool operator==(const ReminderError &, const ReminderError &) = default;
};

/// Where the reminders lists of the documents are kept: one list per document, found by the
/// document's file (by its title for a document without one), each reminder under an identifier
/// made of the list and its day, so that a calendar that reads the list again updates the
/// reminders it has instead of adding them twice, and drops those no longer in the list.
class TARNWICK_PLATFORM_EXPORT ReminderStore {
public:
    enum class Kind {
        /// One iCalendar file per list in a folder, which a calendar program can subscribe to.
        files,
        /// A task list of the program's own in the desktop's calendar store.
        calendar
    };
    using Completion = std::function<void(const Expected<void, ReminderError> &result)>;

    virtual ~ReminderStore();

    virtual Kind kind() const = 0;

    /// Makes the list of \a owner (the document's file, "" for none) hold exactly \a reminders
    /// under the title \a title, and calls \a done on the calling thread once that is done or
    /// has failed; a failed replacement leaves the list as it was. Replacements of one list
    /// apply in the order asked for.
    virtual void replace(const QString &title, const QString &owner,
                         const QList<Reminder> &reminders, Completion done) = 0;

    /// What tells the list of \a owner (or, without one, of \a title) apart from the others.
    static QString listKey(const QString &title, const QString &owner);
    /// The identifier of the list's reminder due on \a day.
    static QString reminderUid(const QString &listKey, QDate day);
};

} // namespace tarnwick::platform
