#include "reminderscreator.h"

#include "notificationscreator.h"

#include <model/dateformatters.h>
#include <model/notificationsettings.h>
#include <model/supportfolder.h>
#include <platform/reminders/reminderstore.h>
#include <resources/localizedstrings.h>

#include <QDir>
#include <QStandardPaths>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

QString describe(platform::ReminderStore::Error error, const QString &folder)
{
    switch (error) {
    case platform::ReminderStore::Error::CannotCreateFolder:
        return u"The folder “%1” cannot be created."_s.arg(folder);
    case platform::ReminderStore::Error::CannotWrite:
        return u"The reminders cannot be written in the folder “%1”."_s.arg(folder);
    case platform::ReminderStore::Error::CannotReplace:
        return u"The reminders list in the folder “%1” cannot be replaced."_s.arg(folder);
    }
    return {};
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
    static platform::ReminderStore s_store(
        QDir(applicationSupportFolderURL().value_or(
                 QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)))
            .filePath(u"Reminders"_s));
    return s_store;
}

void RemindersCreator::createReminders(const QList<ReminderItem> &items)
{
    if (!shouldCreateReminder())
        return;
    const QString title = LocalizedStrings::reminderTitle();
    const qint64 seconds = qint64(std::trunc(notificationTime()));
    QList<platform::Reminder> reminders;
    for (const ReminderItem &item : items) {
        const QDateTime day = item.date.toLocalTime().date().startOfDay();
        platform::Reminder reminder;
        reminder.title = title;
        reminder.notes = LocalizedStrings::reminderNotes(shortDateFormatter().string(day.date()));
        reminder.due = NotificationsCreator::shiftedOnWallClock(day, seconds);
        reminder.alarm = item.alarm;
        reminders.append(reminder);
    }
    const auto replaced = m_store.replace(m_name, m_documentFile, reminders);
    if (!replaced && m_presentAlert)
        m_presentAlert({describe(replaced.error(), m_store.folder()),
                        QString(),
                        AlertDescription::Style::warning,
                        {}});
}

} // namespace tarnwick
