/*
 * Drives the notifications section of the preferences through its widgets and checks what reaches
 * the user defaults, the pending notifications and the reminder folder. A shared setup plants one
 * pending notification, so a test can see whether a change moved it. The switches write on a
 * click, whereas days and time are written by saveIfChanged or when the surrounding pane is
 * hidden, and a real change then shifts what is pending as well. Values absent from the defaults
 * show as fallbacks: the three switches off, one day in advance, at 12:00.
 */
#include <support/rules/preferencesfixture.h>
#include "widgetclicks.h"

#include <model/notificationsettings.h>
#include <notifications/notificationscreator.h>
#include <platform/desktopnotifications/notificationschedule.h>
#include <platform/reminders/reminderfiles.h>
#include <platform/userdefaults.h>
#include <preferences/notificationspreferences.h>
#include <preferences/preferencesgeneralviewcontroller.h>
#include <resources/localizedstrings.h>
#include <ui/mnemonics.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

using test::click;

namespace keys = notificationKeys;

// The year is fixed at 2024 because the tests count on its calendar.
QDateTime at(int month, int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2024, month, day), QTime(hour, minute));
}

class NotificationsPreferencesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The moment passed here, 20 May at 10:00, lies before both dates of the notification
        // added below.
        test::PreferencesFixture::pin(at(5, 20, 10));
        defaults().setValue(keys::shouldCreateNotification, true);
        // A payment of Monday 3 June announced on Friday 31 May at 12:00.
        creator.addNotification(at(6, 3, 0), at(5, 31, 12));
    }
    static platform::UserDefaults &defaults() { return platform::UserDefaults::standard(); }
    // Reduces the pending notifications to their dates, so a comparison with a one-element list
    // proves both the new moment and that nothing was added or lost.
    QList<QDateTime> pendingDates() const
    {
        QList<QDateTime> dates;
        for (const auto &notification : schedule.pending())
            dates.append(notification.date);
        return dates;
    }

    test::PreferencesFixture fixture;
    // The order of these members matters: the schedule's file lies in the temporary folder and the
    // creator works on the schedule. They are destroyed in reverse, so the folder is still there
    // when the schedule goes.
    QTemporaryDir folder;
    platform::NotificationSchedule schedule{folder.filePath(u"notifications.json"_s), nullptr};
    NotificationsCreator creator{schedule};
};

TEST_F(NotificationsPreferencesTest, showsTheFallbacksAndStoresTheSwitchesAtOnce)
{
    // SetUp has switched notifications on; the key must go for the fallback to show.
    defaults().remove(keys::shouldCreateNotification);
    NotificationsPreferences section(creator);
    EXPECT_FALSE(section.createReminder()->isChecked());
    EXPECT_FALSE(section.createNotification()->isChecked());
    EXPECT_FALSE(section.bankingDay()->isChecked());
    EXPECT_EQ(section.daysInAdvance()->value(), 1);
    EXPECT_EQ(section.timePicker()->time(), QTime(12, 0));

    section.show();
    // The three boxes start unchecked, so one click each stores true. The second click on the
    // banking day box then shows that switching off is stored too.
    for (QCheckBox *box :
         {section.createReminder(), section.createNotification(), section.bankingDay()})
        click(box);
    EXPECT_EQ(defaults().value<bool>(keys::shouldCreateReminder), true);
    EXPECT_EQ(defaults().value<bool>(keys::shouldCreateNotification), true);
    EXPECT_EQ(defaults().value<bool>(keys::usePrevDayIfBankingDay), true);
    click(section.bankingDay());
    EXPECT_EQ(defaults().value<bool>(keys::usePrevDayIfBankingDay), false);
    // Days and time wait for the pane to be left.
    EXPECT_FALSE(defaults().contains(keys::daysInAdvance));
    EXPECT_FALSE(defaults().contains(keys::time));

    // The time is kept as seconds since midnight: 30600 is 8 * 3600 + 30 * 60, which the picker
    // shows as 8:30. A new section is built because the stored values are read on construction.
    defaults().setValue(keys::daysInAdvance, qint64(4));
    defaults().setValue(keys::time, 30600.0);
    NotificationsPreferences stored(creator);
    EXPECT_EQ(stored.daysInAdvance()->value(), 4);
    EXPECT_EQ(stored.timePicker()->time(), QTime(8, 30));
    EXPECT_TRUE(stored.createNotification()->isChecked());
}

TEST_F(NotificationsPreferencesTest, eachLabelStandsBesideItsOwnFieldAndItsAltLetterLeadsThere)
{
    // The window owns the layout and the section, so both go with it at the end of the test.
    QWidget window;
    auto *section = new NotificationsPreferences(creator, &window);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(section);
    window.show();
    window.activateWindow();
    // Key presses and focus changes are only dependable in an active window, so the test stops
    // here if the window does not become one.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    assignMnemonics(&window);

    const struct {
        QWidget *field;
        QString text;
    } fields[] = {
        {section->daysInAdvance(),
         LocalizedStrings::preferencesGeneralNotificationsDaysInAdvance()},
        {section->timePicker(), LocalizedStrings::preferencesGeneralNotificationsDateTimeTitle()},
    };
    for (const auto &expected : fields) {
        SCOPED_TRACE(expected.text.toStdString());
        QLabel *label = nullptr;
        // The label is looked up by its buddy, not by its text, because the buddy is the widget Qt
        // leads to when the label's Alt letter is pressed.
        for (QLabel *candidate : section->findChildren<QLabel *>())
            if (candidate->buddy() == expected.field)
                label = candidate;
        ASSERT_NE(label, nullptr);
        // The mnemonic marker is taken out of a copy, since remove changes the string it is called
        // on.
        EXPECT_EQ(QString(label->text()).remove(u'&'), expected.text);
        // On the field's line, to its left.
        const QRect labelBox = label->geometry();
        // Both rectangles are relative to the parent widget, so they can be compared as long as
        // label and field share one. The second check asks that the label's middle falls within
        // the field's height.
        const QRect fieldBox = expected.field->geometry();
        EXPECT_LT(labelBox.right(), fieldBox.left());
        EXPECT_TRUE(fieldBox.contains(fieldBox.left(), labelBox.center().y()));

        const QChar letter = mnemonicOf(label->text());
        ASSERT_FALSE(letter.isNull());
        // Focus is parked on another widget first; otherwise a field that already had it would
        // pass without the shortcut doing anything.
        section->createReminder()->setFocus();
        // Qt's key codes for the letters A to Z equal the upper-case character codes, hence the
        // cast. The focus may land on a widget inside the field, so an ancestor counts as well.
        QTest::keyClick(&window, Qt::Key(letter.toUpper().unicode()), Qt::AltModifier);
        EXPECT_TRUE(expected.field->hasFocus() ||
                    expected.field->isAncestorOf(QApplication::focusWidget()));
    }
}

// Pending notifications move by the difference in days and take over the new time; they are not
// worked out again from the payment date. Going from 1 to 3 days takes 31 May back by two days to
// 29 May, although three days before the payment of 3 June would be 31 May again. Going from 1 to
// 0 moves it on by one day to 1 June.
TEST_F(NotificationsPreferencesTest, leavingThePaneStoresANewMomentAndShiftsThePendingNotifications)
{
    const struct {
        const char *name;
        int days;
        QTime time;
        qint64 storedDays;
        double storedTime;
        QDateTime moved;
    } cases[] = {
        {"earlier time", 1, QTime(9, 30), 1, 34200.0, at(5, 31, 9, 30)},
        {"more days", 3, QTime(12, 0), 3, 43200.0, at(5, 29, 12)},
        {"fewer days, later time", 0, QTime(17, 15), 0, 62100.0, at(6, 1, 17, 15)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A case must start from the fallback of one day at 12:00. With the 3 days of the second
        // case still stored, the third would shift by three days instead of one.
        test::PreferencesFixture::clearDefaults();
        defaults().setValue(keys::shouldCreateNotification, true);
        schedule.removeAll();
        creator.addNotification(at(6, 3, 0), at(5, 31, 12));

        PreferencesGeneralViewController pane{[this] {
            PreferencesServices services;
            services.notificationsCreator = &creator;
            return services;
        }()};
        pane.show();
        NotificationsPreferences *section = pane.notifications();
        section->daysInAdvance()->setValue(c.days);
        section->timePicker()->setTime(c.time);
        // Editing the fields alone must not store anything; hiding the pane is what does it.
        EXPECT_FALSE(defaults().contains(keys::time));
        pane.hide();

        // Both values are written even if one of them is unchanged: the first case alters the time
        // only and still finds 1 stored for the days.
        EXPECT_EQ(defaults().value<qint64>(keys::daysInAdvance), c.storedDays);
        EXPECT_EQ(defaults().value<double>(keys::time), c.storedTime);
        EXPECT_EQ(pendingDates(), QList<QDateTime>{c.moved});

        // Leaving once more without a change stores and shifts nothing.
        defaults().remove(keys::time);
        pane.show();
        pane.hide();
        EXPECT_FALSE(defaults().contains(keys::time));
        EXPECT_EQ(pendingDates(), QList<QDateTime>{c.moved});
    }
}

TEST_F(NotificationsPreferencesTest, aChangeOfLessThanASecondStoresNothing)
{
    // The stored time is half a second past 9:30 and the picker is set to 9:30:01, so they differ
    // by 0.5 seconds. That is below the threshold, and the notification from SetUp stays at 12:00.
    defaults().setValue(keys::time, 34200.5);
    NotificationsPreferences section(creator);
    section.timePicker()->setTime(QTime(9, 30, 1));
    section.saveIfChanged();
    EXPECT_EQ(defaults().value<double>(keys::time), 34200.5);
    EXPECT_FALSE(defaults().contains(keys::daysInAdvance));
    EXPECT_EQ(pendingDates(), QList<QDateTime>{at(5, 31, 12)});
}

TEST_F(NotificationsPreferencesTest, saysWhereTheReminderFilesAreAndShowsTheirFolder)
{
    platform::ReminderFiles store(folder.filePath(u"Reminders"_s));
    NotificationsPreferences section(creator);
    QList<QUrl> opened;
    bool handled = true;
    // The opener's result tells the section whether a program took the folder. The lambda refers
    // to handled, so changing the variable later changes the answer without setting the store
    // again.
    section.setReminderStore(store, [&](const QUrl &url) {
        opened.append(url);
        return handled;
    });
    const QString place = QDir::toNativeSeparators(store.folder());
    EXPECT_EQ(
        section.remindersPlace()->text(),
        LocalizedStrings::format(u"preferences.general.notifications.reminders_files"_s, {place}));
    EXPECT_FALSE(section.reminderFilesButton()->isHidden());

    // Shown before the first list is written, the folder is there all the same.
    click(section.reminderFilesButton());
    // The opener has been called once, with a file URL. The folder must exist by then, or there
    // would be nothing to show.
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(store.folder())});
    EXPECT_TRUE(QDir(store.folder()).exists());

    // Without a program that shows folders the user is told where the files are.
    handled = false;
    click(section.reminderFilesButton());
    EXPECT_EQ(section.remindersPlace()->text(),
              LocalizedStrings::format(
                  u"preferences.general.notifications.reminders_no_file_manager"_s, {place}));
}

TEST_F(NotificationsPreferencesTest, listsInTheDesktopsCalendarNeedNoButton)
{
    // A store that reports the calendar kind has no folder of files to open. Its replace does
    // nothing because this test looks at the button and the text only.
    struct CalendarStore final : platform::ReminderStore {
        Kind kind() const override { return Kind::calendar; }
        void replace(const QString &, const QString &, const QList<platform::Reminder> &,
                     Completion) override
        {}
    } store;
    NotificationsPreferences section(creator);
    section.setReminderStore(store, [](const QUrl &) { return true; });
    EXPECT_TRUE(section.reminderFilesButton()->isHidden());
    EXPECT_EQ(section.remindersPlace()->text(),
              LocalizedStrings::lookup(u"preferences.general.notifications.reminders_calendar"_s));
}

} // namespace
} // namespace tarnwick
