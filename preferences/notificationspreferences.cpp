#include "notificationspreferences.h"

#include <model/notificationsettings.h>
#include <notifications/notificationscreator.h>
#include <notifications/reminderscreator.h>
#include <platform/reminders/reminderfiles.h>
#include <platform/userdefaults.h>
#include <resources/localizedstrings.h>

#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QTimeEdit>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace keys = notificationKeys;

namespace {

constexpr qint64 secondsPerDay = 86400;

QTime timeOfDay(double seconds)
{
    const double withinDay = std::fmod(std::fmod(seconds, 86400.0) + 86400.0, 86400.0);
    return QTime::fromMSecsSinceStartOfDay(int(std::llround(withinDay * 1000.0)) % 86400000);
}

} // namespace

NotificationsPreferences::NotificationsPreferences(NotificationsCreator &creator, QWidget *parent)
    : QWidget(parent)
    , m_creator(creator)
    , m_createReminder(
          new QCheckBox(LocalizedStrings::preferencesGeneralNotificationsCreateReminder(), this))
    , m_createNotification(new QCheckBox(
          LocalizedStrings::preferencesGeneralNotificationsCreateNotification(), this))
    , m_daysInAdvance(new QSpinBox(this))
    , m_timePicker(new QTimeEdit(this))
    , m_bankingDay(
          new QCheckBox(LocalizedStrings::preferencesGeneralNotificationsBankingDay(), this))
    , m_initialDays(notificationDaysInAdvance())
    , m_initialTime(notificationTime())
{
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_createReminder, 0, 0, 1, 2);
    layout->addWidget(m_createNotification, 1, 0, 1, 2);
    // Each label stands left of its own field and leads to it, so that its Alt letter does.
    const auto addField = [&](const QString &text, QWidget *field, int row) {
        auto *label = new QLabel(text, this);
        label->setBuddy(field);
        layout->addWidget(label, row, 0);
        layout->addWidget(field, row, 1, Qt::AlignLeft);
    };
    addField(LocalizedStrings::preferencesGeneralNotificationsDaysInAdvance(), m_daysInAdvance, 2);
    addField(LocalizedStrings::preferencesGeneralNotificationsDateTimeTitle(), m_timePicker, 3);
    layout->addWidget(m_bankingDay, 4, 1);
    layout->setColumnStretch(1, 1);

    m_showReminderFiles = new QPushButton(
        LocalizedStrings::lookup(u"preferences.general.notifications.show_reminder_files"_s), this);
    m_remindersPlace = new QLabel(this);
    m_remindersPlace->setWordWrap(true);
    m_remindersPlace->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *whenClosed = new QLabel(
        LocalizedStrings::lookup(u"preferences.general.notifications.notifications_when_closed"_s),
        this);
    whenClosed->setWordWrap(true);
    layout->addWidget(m_remindersPlace, 5, 0, 1, 2);
    layout->addWidget(m_showReminderFiles, 6, 0, 1, 2, Qt::AlignLeft);
    layout->addWidget(whenClosed, 7, 0, 1, 2);
    connect(m_showReminderFiles, &QPushButton::clicked, this,
            &NotificationsPreferences::showReminderFolder);
    setReminderStore(RemindersCreator::sharedStore(),
                     [](const QUrl &url) { return QDesktopServices::openUrl(url); });

    const platform::UserDefaults &defaults = platform::UserDefaults::standard();
    m_createReminder->setChecked(defaults.value<bool>(keys::shouldCreateReminder).value_or(false));
    m_createNotification->setChecked(
        defaults.value<bool>(keys::shouldCreateNotification).value_or(false));
    m_bankingDay->setChecked(defaults.value<bool>(keys::usePrevDayIfBankingDay).value_or(false));

    // The edited values start as the stored ones, also where the controls cannot show them
    // exactly (a fraction of a second, days beyond the field's range), so that merely opening
    // the pane changes nothing.
    m_days = m_initialDays;
    m_time = m_initialTime;
    m_daysInAdvance->setRange(0, int(maximumDayOffset));
    m_daysInAdvance->setValue(int(m_days));
    m_timePicker->setDisplayFormat(QLocale().timeFormat(QLocale::ShortFormat));
    m_timePicker->setTime(timeOfDay(m_time));

    connect(m_daysInAdvance, &QSpinBox::valueChanged, this, [this](int days) { m_days = days; });
    connect(m_timePicker, &QTimeEdit::timeChanged, this,
            [this](QTime time) { m_time = time.msecsSinceStartOfDay() / 1000.0; });
    connect(m_createReminder, &QCheckBox::clicked, this,
            &NotificationsPreferences::createReminderChanged);
    connect(m_createNotification, &QCheckBox::clicked, this,
            &NotificationsPreferences::createNotificationChanged);
    connect(m_bankingDay, &QCheckBox::clicked, this, &NotificationsPreferences::bankingDayChanged);
}

void NotificationsPreferences::createReminderChanged()
{
    const bool on = m_createReminder->isChecked();
    platform::UserDefaults::standard().setValue(keys::shouldCreateReminder, on);
    if (on)
        RemindersCreator::requestAccessIfNeeded();
}

void NotificationsPreferences::createNotificationChanged()
{
    // Desktop notifications need no permission here, so switching them on asks for none.
    platform::UserDefaults::standard().setValue(keys::shouldCreateNotification,
                                                m_createNotification->isChecked());
}

void NotificationsPreferences::bankingDayChanged()
{
    platform::UserDefaults::standard().setValue(keys::usePrevDayIfBankingDay,
                                                m_bankingDay->isChecked());
}

void NotificationsPreferences::setReminderStore(platform::ReminderStore &store, UrlOpener openUrl)
{
    m_reminderFiles = store.kind() == platform::ReminderStore::Kind::files
                          ? static_cast<platform::ReminderFiles *>(&store)
                          : nullptr;
    m_openUrl = std::move(openUrl);
    // Lists in the calendar store show in the desktop's calendar without the user's doing.
    m_showReminderFiles->setVisible(m_reminderFiles != nullptr);
    m_remindersPlace->setText(
        m_reminderFiles
            ? LocalizedStrings::format(u"preferences.general.notifications.reminders_files"_s,
                                       {QDir::toNativeSeparators(m_reminderFiles->folder())})
            : LocalizedStrings::lookup(u"preferences.general.notifications.reminders_calendar"_s));
}

void NotificationsPreferences::showReminderFolder()
{
    if (!m_reminderFiles)
        return;
    const QString folder = m_reminderFiles->folder();
    // The folder is made on the first write; shown before, it is there all the same.
    const bool shown = QDir().mkpath(folder) && m_openUrl && m_openUrl(QUrl::fromLocalFile(folder));
    m_remindersPlace->setText(LocalizedStrings::format(
        shown ? u"preferences.general.notifications.reminders_files"_s
              : u"preferences.general.notifications.reminders_no_file_manager"_s,
        {QDir::toNativeSeparators(folder)}));
}

void NotificationsPreferences::saveIfChanged()
{
    const double time = m_time;
    if (std::abs(m_initialTime - time) < 1.0 && m_days == m_initialDays)
        return;
    // The moment of an announcement is its execution day at the time, the days earlier; every
    // pending one moves by how much that moment moved.
    const double shift =
        (time - m_initialTime) - double(m_days - m_initialDays) * double(secondsPerDay);
    platform::UserDefaults &defaults = platform::UserDefaults::standard();
    defaults.setValue(keys::daysInAdvance, m_days);
    defaults.setValue(keys::time, time);
    m_creator.shiftNotifications(std::llround(shift));
    m_initialDays = m_days;
    m_initialTime = time;
}

} // namespace tarnwick
