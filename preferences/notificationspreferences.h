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
class ReminderFiles;
class ReminderStore;
} // namespace platform

/// The notification section of the general pane: reminders and notifications on or off, how
/// many days in advance and at what time of day they come, and the banking-day switch. The
/// switches are stored on each click; days and time only by `saveIfChanged()`, which also
/// moves the notifications already scheduled to the new moment. It says where the reminders
/// lists are kept (the desktop's calendar, or files to subscribe to, whose folder it shows on
/// request) and that notifications also come while the program is closed.
class NotificationsPreferences final : public QWidget {
    Q_OBJECT
public:
    /// Hands a file or folder to the desktop's program for it; false when none took it.
    using UrlOpener = std::function<bool(const QUrl &url)>;

    explicit NotificationsPreferences(NotificationsCreator &creator, QWidget *parent = nullptr);

    /// Where the reminders lists are kept and how their folder is shown: by default the
    /// program's store and `QDesktopServices::openUrl`.
    void setReminderStore(platform::ReminderStore &store, UrlOpener openUrl);

    QCheckBox *createReminder() const { return m_createReminder; }
    QCheckBox *createNotification() const { return m_createNotification; }
    QSpinBox *daysInAdvance() const { return m_daysInAdvance; }
    QTimeEdit *timePicker() const { return m_timePicker; }
    QCheckBox *bankingDay() const { return m_bankingDay; }
    QPushButton *reminderFilesButton() const { return m_showReminderFiles; }
    QLabel *remindersPlace() const { return m_remindersPlace; }

    /// Stores days and time when either differs from what was stored (the time by a second or
    /// more) and shifts the pending notifications by the difference of the two moments.
    void saveIfChanged();

private:
    void createReminderChanged();
    void createNotificationChanged();
    void bankingDayChanged();
    /// Shows the folder of the reminders files, or says where it is when nothing can show it.
    void showReminderFolder();

    NotificationsCreator &m_creator;
    QCheckBox *m_createReminder = nullptr;
    QCheckBox *m_createNotification = nullptr;
    QSpinBox *m_daysInAdvance = nullptr;
    QTimeEdit *m_timePicker = nullptr;
    QCheckBox *m_bankingDay = nullptr;
    QPushButton *m_showReminderFiles = nullptr;
    QLabel *m_remindersPlace = nullptr;
    platform::ReminderFiles *m_reminderFiles = nullptr;
    UrlOpener m_openUrl;
    /// Days and time of day (seconds after midnight) as edited, and as last stored.
    qint64 m_days = 1;
    double m_time = 43200;
    qint64 m_initialDays = 1;
    double m_initialTime = 43200;
};

} // namespace tarnwick
