#pragma once

#include "reminderstore.h"

#include <optional>

namespace tarnwick::platform {

/// A reminders list as read back from its file.
struct TARNWICK_PLATFORM_EXPORT ReminderList {
    QString fileName;
    /// The title as the file keeps it: one with control characters keeps them, and its "%",
    /// as "%" and two hex digits.
    QString title;
    /// The file of the document the list belongs to, kept as the title is; empty for a list of
    /// none.
    QString owner;
    QList<Reminder> reminders;
};

/// Reminders lists as iCalendar files, one per document, in one folder: the list's title in
/// X-WR-CALNAME, its document in X-TARNWICK-DOCUMENT, one VTODO per reminder. A calendar program
/// subscribed to a file follows each replacement: the reminders keep their identifiers, and
/// one no longer in the list is gone from the file.
class TARNWICK_PLATFORM_EXPORT ReminderFiles final : public ReminderStore {
public:
    explicit ReminderFiles(const QString &folder);

    Kind kind() const override { return Kind::files; }
    QString folder() const { return m_folder; }

    /// The lists in the folder, in file-name order; files that are no calendar are left out.
    QList<ReminderList> lists() const;

    /// The list of the document file \a owner; with no owner, the first list titled \a title
    /// that belongs to no document.
    std::optional<ReminderList> find(const QString &title, const QString &owner) const;

    /// Replaces that list (or makes it, in a file named after its title, without its control
    /// characters and cut to the file system's limit) in one step: the new
    /// file is written beside the old one and renamed over it, so a failure leaves the old list
    /// as it was. Gives the list's file.
    Expected<QString, ReminderError> write(const QString &title, const QString &owner,
                                           const QList<Reminder> &reminders);

    /// `write`, with \a done called before it returns.
    void replace(const QString &title, const QString &owner, const QList<Reminder> &reminders,
                 Completion done) override;

private:
    QString newFileName(const QString &title) const;

    QString m_folder;
};

} // namespace tarnwick::platform
