#pragma once

#include <QUrl>
#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTimeEdit;

namespace tarnwick {

class NotificationsCreator;

namespace platform {
class ReminderStore;
}

/// The notification section of the general pane: reminders and notifications on or off, how
/// many days in advance and at what time of day they come, and the banking-day switch. The
/// switches are stored on each click; days and time only by `saveIfChanged()`, which also
/// moves the notifications already scheduled to the new moment. It says where the reminders
/// lists are written and hands them to the desktop's calendar on request, and that
/// notifications need the program running.
class NotificationsPreferences final : public QWidget {
    Q_OBJECT
public:
    /// Hands a file to the desktop's program for its type; false when none took it.
    using UrlOpener = std::function<bool(const QUrl &url)>;

    explicit NotificationsPreferences(NotificationsCreator &creator, QWidget *parent = nullptr);

    /// The reminders lists and how they are opened: by default the program's store and
    /// `QDesktopServices::openUrl`.
    void setReminderFiles(platform::ReminderStore &store, UrlOpener openUrl);

    QCheckBox *createReminder() const { return m_createReminder; }
    QCheckBox *createNotification() const { return m_createNotification; }
    QSpinBox *daysInAdvance() const { return m_daysInAdvance; }
    QTimeEdit *timePicker() const { return m_timePicker; }
    QCheckBox *bankingDay() const { return m_bankingDay; }
    QPushButton *openReminders() const { return m_openReminders; }
    QLabel *remindersPlace() const { return m_remindersPlace; }

    /// Stores days and time when either differs from what was stored (the time by a second or
    /// more) and shifts the pending notifications by the difference of the two moments.
    void saveIfChanged();

private:
    void createReminderChanged();
    void createNotificationChanged();
    void bankingDayChanged();
    /// Hands every reminders list to the calendar, or says why it cannot.
    void openRemindersInCalendar();

    NotificationsCreator &m_creator;
    QCheckBox *m_createReminder = nullptr;
    QCheckBox *m_createNotification = nullptr;
    QSpinBox *m_daysInAdvance = nullptr;
    QTimeEdit *m_timePicker = nullptr;
    QCheckBox *m_bankingDay = nullptr;
    QPushButton *m_openReminders = nullptr;
    QLabel *m_remindersPlace = nullptr;
    platform::ReminderStore *m_reminderStore = nullptr;
    UrlOpener m_openUrl;
    /// Days and time of day (seconds after midnight) as edited, and as last stored.
    qint64 m_days = 1;
    double m_time = 43200;
    qint64 m_initialDays = 1;
    double m_initialTime = 43200;
};

} // namespace tarnwick
