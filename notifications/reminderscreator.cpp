/*
 * Builds platform reminders from a document's items and hands the whole batch to a store, which
 * reports back through a callback. Title, notes and due time come from the localized strings and
 * the notification time read during the call, the alarm from the item itself. An error that comes
 * back is turned by describe into an alert for the presenter given at construction.
 */
#include "reminderscreator.h"

#include "notificationscreator.h"

#include <model/dateformatters.h>
#include <model/notificationsettings.h>
#include <model/supportfolder.h>
#include <platform/reminders/calendarreminderstore.h>
#include <platform/reminders/reminderfiles.h>
#include <resources/localizedstrings.h>

#include <QDir>
#include <QStandardPaths>

#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

// Folder and file errors put the path from error.detail into the text; a calendar error keeps a
// fixed text and passes the detail on unchanged beside it. A new error code needs its own case, or
// the alert goes out with an empty text.
AlertDescription describe(const platform::ReminderError &error)
{
    const QString place = QDir::toNativeSeparators(error.detail);
    QString text;
    switch (error.code) {
    case platform::ReminderError::Code::CannotCreateFolder:
        text = LocalizedStrings::formatValue(u"reminders.error.folder"_s, place);
        break;
    case platform::ReminderError::Code::CannotWrite:
    case platform::ReminderError::Code::CannotReplace:
        text = LocalizedStrings::formatValue(u"reminders.error.file"_s, place);
        break;
    case platform::ReminderError::Code::CalendarFailed:
        return {LocalizedStrings::lookup(u"reminders.error.calendar"_s),
                error.detail,
                AlertDescription::Style::warning,
                {}};
    }
    return {text, QString(), AlertDescription::Style::warning, {}};
}

std::unique_ptr<platform::ReminderStore> makeSharedStore()
{
    if (platform::CalendarReminderStore::isAvailable(QDBusConnection::sessionBus()))
        return std::make_unique<platform::CalendarReminderStore>();
    // With no support folder known, the files go under Qt's writable application data location.
    return std::make_unique<platform::ReminderFiles>(
        QDir(applicationSupportFolderURL().value_or(
                 QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)))
            .filePath(u"Reminders"_s));
}

} // namespace

RemindersCreator::RemindersCreator(const QString &name, const QString &documentFile,
                                   platform::ReminderStore &store, AlertPresenter presentAlert)
    : m_name(name)
    , m_documentFile(documentFile)
    , m_store(store)
    , m_presentAlert(std::move(presentAlert))
{}

platform::ReminderStore &RemindersCreator::sharedStore()
{
    // Set up on the first call and kept until the program ends, so a calendar service that appears
    // later is not picked up before a restart.
    static const std::unique_ptr<platform::ReminderStore> s_store = makeSharedStore();
    return *s_store;
}

void RemindersCreator::createReminders(const QList<ReminderItem> &items)
{
    if (!shouldCreateReminder())
        return;
    const QString title = LocalizedStrings::reminderTitle();
    // Fractions of a second are cut off: 32400.9 gives 32400, nine hours.
    const qint64 seconds = qint64(std::trunc(notificationTime()));
    QList<platform::Reminder> reminders;
    for (const ReminderItem &item : items) {
        // Converted to local time before the date is taken: 23:00 UTC is already the next day at
        // UTC+2.
        const QDateTime day = item.date.toLocalTime().date().startOfDay();
        platform::Reminder reminder;
        reminder.title = title;
        reminder.notes = LocalizedStrings::reminderNotes(shortDateFormatter().string(day.date()));
        reminder.due = NotificationsCreator::shiftedOnWallClock(day, seconds);
        reminder.alarm = item.alarm;
        reminders.append(reminder);
    }
    // Empty items get here too and replace the list with an empty one, so reminders of payments
    // that are gone do not linger.
    m_store.replace(m_name, m_documentFile, reminders,
                    [presentAlert = m_presentAlert](const auto &replaced) {
                        if (!replaced && presentAlert)
                            presentAlert(describe(replaced.error()));
                    });
}

} // namespace tarnwick
