#pragma once

#include <model/alertdescription.h>

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

namespace tarnwick::platform {
class ReminderStore;
}

namespace tarnwick {

/// The two dates of one reminder: the execution day of its payments and when it rings.
struct ReminderItem {
    QDateTime date;
    QDateTime alarm;
};

/// Keeps a document's reminders list: one reminder per item, the list made to hold exactly those.
/// The list belongs to the document's file, so another document of the same name keeps its
/// own; a document without a file finds its list by title.
class RemindersCreator {
public:
    using AlertPresenter = std::function<void(const AlertDescription &alert)>;

    /// \a name is the list's title, \a documentFile the document's file ("" for none). A failed
    /// replacement is shown through \a presentAlert (a modal alert in the program), which may
    /// come after the creator is gone.
    RemindersCreator(const QString &name, const QString &documentFile,
                     platform::ReminderStore &store, AlertPresenter presentAlert);

    /// The store of the program: the desktop's calendar store where the session has one, else
    /// the folder "Reminders" in the support folder.
    static platform::ReminderStore &sharedStore();
    /// Access to reminders needs no asking here.
    static void requestAccessIfNeeded() {}

    QString name() const { return m_name; }

    /// Replaces the list with reminders for \a items, in that order; does nothing while
    /// "QZ_shouldCreateReminder" is off.
    void createReminders(const QList<ReminderItem> &items);

private:
    QString m_name;
    QString m_documentFile;
    platform::ReminderStore &m_store;
    AlertPresenter m_presentAlert;
};

} // namespace tarnwick
