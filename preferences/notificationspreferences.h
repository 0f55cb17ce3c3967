#pragma once

#include <QWidget>

class QCheckBox;
class QSpinBox;
class QTimeEdit;

namespace tarnwick {

class NotificationsCreator;

/// The notification section of the general pane: reminders and notifications on or off, how
/// many days in advance and at what time of day they come, and the banking-day switch. The
/// switches are stored on each click; days and time only by `saveIfChanged()`, which also
/// moves the notifications already scheduled to the new moment.
class NotificationsPreferences final : public QWidget {
    Q_OBJECT
public:
    explicit NotificationsPreferences(NotificationsCreator &creator, QWidget *parent = nullptr);

    QCheckBox *createReminder() const { return m_createReminder; }
    QCheckBox *createNotification() const { return m_createNotification; }
    QSpinBox *daysInAdvance() const { return m_daysInAdvance; }
    QTimeEdit *timePicker() const { return m_timePicker; }
    QCheckBox *bankingDay() const { return m_bankingDay; }

    /// Stores days and time when either differs from what was stored (the time by a second or
    /// more) and shifts the pending notifications by the difference of the two moments.
    void saveIfChanged();

private:
    void createReminderChanged();
    void createNotificationChanged();
    void bankingDayChanged();

    NotificationsCreator &m_creator;
    QCheckBox *m_createReminder = nullptr;
    QCheckBox *m_createNotification = nullptr;
    QSpinBox *m_daysInAdvance = nullptr;
    QTimeEdit *m_timePicker = nullptr;
    QCheckBox *m_bankingDay = nullptr;
    /// Days and time of day (seconds after midnight) as edited, and as last stored.
    qint64 m_days = 1;
    double m_time = 43200;
    qint64 m_initialDays = 1;
    double m_initialTime = 43200;
};

} // namespace tarnwick
