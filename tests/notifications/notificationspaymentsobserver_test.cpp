#include <support/rules/preferencesfixture.h>

#include <model/basepayment.h>
#include <model/debitaccount.h>
#include <model/notificationsettings.h>
#include <notifications/notificationscreator.h>
#include <notifications/notificationspaymentsobserver.h>
#include <platform/decimal.h>
#include <platform/desktopnotifications/notificationschedule.h>
#include <platform/reminders/reminderfiles.h>
#include <platform/userdefaults.h>
#include <rules/bankholidaytest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

QDateTime at(int month, int day, int hour = 0, int minute = 0)
{
    return QDateTime(QDate(2024, month, day), QTime(hour, minute));
}

const QString documentFile = u"/home/user/Rent.tarnwick"_s;

QByteArray fileContents(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ObserverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::PreferencesFixture::pin(at(5, 27, 10));
        platform::UserDefaults &defaults = platform::UserDefaults::standard();
        defaults.setValue(notificationKeys::shouldCreateNotification, true);
        defaults.setValue(notificationKeys::shouldCreateReminder, true);
        bank = account(test::ibanOfBank762);
        noBank = account(u"123"_s);
    }

    std::unique_ptr<NotificationsPaymentsObserver> observe(
        NotificationsPaymentsObserver::Start start = NotificationsPaymentsObserver::Start::atOnce)
    {
        settle();
        return std::make_unique<NotificationsPaymentsObserver>(
            u"Tarnwick 2 - Rent"_s, documentFile, fixture.context.get(), creator, store,
            [this](const AlertDescription &alert) { alerts.append(alert); }, nullptr, start);
    }
    DebitAccount *account(const QString &number)
    {
        auto *made = fixture.context->insert<DebitAccount>(u"DebitAccount"_s);
        made->setNumber(number);
        return made;
    }
    Payment *payment(const QString &id, const QDateTime &execution, DebitAccount *debit)
    {
        Payment *made = Payment::insertNew(*fixture.context);
        made->setId(id);
        made->setExecutionDate(execution);
        made->setDebitAccount(debit);
        made->setRawViewType(qint32(PaymentViewType::national));
        return made;
    }
    // Saved as the document does, so that the next change knows the values before it.
    void settle()
    {
        fixture.context->processPendingChanges();
        EXPECT_TRUE(fixture.context->save().has_value());
        fixture.context->processPendingChanges();
    }
    std::optional<qint64> count(const QString &day)
    {
        const std::optional<LocalNotification> found =
            LocalNotificationCenter(schedule).notification(day);
        return found ? found->referenceCount : std::nullopt;
    }
    std::optional<platform::ReminderList> reminders() const
    {
        return store.find(QString(), documentFile);
    }

    test::PreferencesFixture fixture;
    QTemporaryDir folder;
    platform::NotificationSchedule schedule{folder.filePath(u"notifications.json"_s), nullptr};
    NotificationsCreator creator{schedule};
    platform::ReminderFiles store{folder.filePath(u"Reminders"_s)};
    QList<AlertDescription> alerts;
    DebitAccount *bank = nullptr;
    DebitAccount *noBank = nullptr;
};

TEST(NotificationsPaymentsObserver, namesTheRemindersListAfterTheDocument)
{
    EXPECT_EQ(NotificationsPaymentsObserver::remindersListName(u"/home/u/Rent 2024.tarnwick"_s),
              u"Tarnwick 2 - Rent 2024"_s);
    EXPECT_EQ(NotificationsPaymentsObserver::remindersListName(QString()),
              u"Tarnwick 2 - Unknown"_s);
}

TEST_F(ObserverTest, openingSchedulesNothingTheFirstChangeCoversAllOpenPayments)
{
    payment(u"1"_s, at(6, 3, 9), bank);
    const auto observer = observe();
    settle();
    EXPECT_TRUE(schedule.pending().isEmpty());
    EXPECT_FALSE(reminders().has_value());

    payment(u"2"_s, at(6, 3, 9), nullptr);
    settle();
    // The Monday payment with a bank is announced on Friday, the one without on Sunday.
    EXPECT_EQ(count(u"2024-05-31"_s), std::nullopt);
    EXPECT_EQ(count(u"2024-06-02"_s), 1);
    ASSERT_TRUE(reminders().has_value());
    ASSERT_EQ(reminders()->reminders.size(), 1);
    EXPECT_EQ(reminders()->reminders[0].due, at(6, 3, 12));
    EXPECT_EQ(reminders()->reminders[0].alarm, at(5, 31, 12));
}

TEST_F(ObserverTest, leavingAndJoiningTheOpenPaymentsCountDownAndUp)
{
    const auto observer = observe();
    Payment *first = payment(u"1"_s, at(6, 3, 9), bank);
    Payment *second = payment(u"2"_s, at(6, 3, 15), bank);
    settle();
    EXPECT_EQ(count(u"2024-05-31"_s), 2);

    first->setInArchive(true);
    settle();
    EXPECT_EQ(count(u"2024-05-31"_s), 1);
    second->setIsActive(false);
    settle();
    EXPECT_EQ(count(u"2024-05-31"_s), std::nullopt);
    EXPECT_TRUE(reminders()->reminders.isEmpty());

    first->setInArchive(false);
    settle();
    EXPECT_EQ(count(u"2024-05-31"_s), 1);
    fixture.context->deleteObject(first);
    settle();
    EXPECT_EQ(count(u"2024-05-31"_s), std::nullopt);
}

TEST_F(ObserverTest, aNewExecutionDateMovesTheNotificationAmountsMoveNothing)
{
    const auto observer = observe();
    Payment *moved = payment(u"1"_s, at(6, 3, 9), bank);
    payment(u"2"_s, at(6, 3, 9), bank);
    settle();
    ASSERT_EQ(count(u"2024-05-31"_s), 2);
    const QByteArray list = fileContents(reminders()->fileName);

    moved->setAmount(*platform::Decimal::fromString(u"12.50"_s));
    settle();
    EXPECT_EQ(count(u"2024-05-31"_s), 2);
    EXPECT_EQ(fileContents(reminders()->fileName), list);

    moved->setExecutionDate(at(6, 10, 9));
    settle();
    // Monday 10 June is announced on the Friday before.
    EXPECT_EQ(count(u"2024-05-31"_s), 1);
    EXPECT_EQ(count(u"2024-06-07"_s), 1);
    EXPECT_EQ(reminders()->reminders.size(), 2);
}

// A calendar that reads the list again finds each day's reminder under the identifier it had,
// so it updates rather than adds it, and the day of a payment that went is gone.
TEST_F(ObserverTest, eachDayKeepsItsReminderAcrossWritesAndAPaidPaymentsDayGoes)
{
    const auto observer = observe();
    Payment *rent = payment(u"1"_s, at(6, 4, 9), bank);
    Payment *power = payment(u"2"_s, at(6, 10, 9), bank);
    settle();
    const QList<platform::Reminder> first = reminders()->reminders;
    ASSERT_EQ(first.size(), 2);
    EXPECT_NE(first[0].uid, first[1].uid);

    test::PreferencesFixture::pin(at(5, 28, 16));
    power->setExecutionDate(at(6, 10, 14));
    settle();
    const QList<platform::Reminder> second = reminders()->reminders;
    ASSERT_EQ(second.size(), 2);
    EXPECT_EQ(second[0].uid, first[0].uid);
    EXPECT_EQ(second[1].uid, first[1].uid);

    rent->setInArchive(true);
    settle();
    const QList<platform::Reminder> paid = reminders()->reminders;
    ASSERT_EQ(paid.size(), 1);
    EXPECT_EQ(paid[0].uid, first[1].uid);
    EXPECT_EQ(paid[0].due, at(6, 10, 12));
}

TEST_F(ObserverTest, accountChangesMoveNotificationsOnlyWithTheBankingDaySwitch)
{
    const auto observer = observe();
    Payment *changed = payment(u"1"_s, at(6, 3, 9), bank);
    settle();
    ASSERT_EQ(count(u"2024-05-31"_s), 1);

    changed->setDebitAccount(noBank);
    settle();
    EXPECT_EQ(count(u"2024-05-31"_s), 1);
    EXPECT_EQ(count(u"2024-06-02"_s), std::nullopt);

    Payment *other = payment(u"2"_s, at(6, 10, 9), bank);
    settle();
    ASSERT_EQ(count(u"2024-06-07"_s), 1);
    platform::UserDefaults::standard().setValue(notificationKeys::usePrevDayIfBankingDay, true);
    other->setDebitAccount(noBank);
    settle();
    EXPECT_EQ(count(u"2024-06-07"_s), std::nullopt);
    EXPECT_EQ(count(u"2024-06-09"_s), 1);
}

TEST_F(ObserverTest, dateAndAccountChangedTogetherLeaveNoStaleCount)
{
    // A payment keeps a day: another time of the same day changes nothing, another day does.
    Payment *changed = payment(u"1"_s, at(6, 10, 9), bank);
    const auto observer = observe();
    changed->setExecutionDate(at(6, 3, 10));
    settle();
    ASSERT_EQ(count(u"2024-05-31"_s), 1);

    changed->setExecutionDate(at(6, 4, 9));
    changed->setDebitAccount(noBank);
    settle();
    EXPECT_EQ(count(u"2024-05-31"_s), std::nullopt);
    EXPECT_EQ(count(u"2024-06-03"_s), 1);
}

TEST_F(ObserverTest, accountNumberChangesMoveOnlyWithTheBankingDaySwitch)
{
    DebitAccount *second = account(test::ibanOfBank762);
    const auto observer = observe();
    payment(u"1"_s, at(6, 3, 9), bank);
    payment(u"2"_s, at(6, 10, 9), second);
    settle();
    bank->setNumber(u"456"_s);
    settle();
    EXPECT_EQ(count(u"2024-05-31"_s), 1);
    EXPECT_EQ(count(u"2024-06-02"_s), std::nullopt);

    platform::UserDefaults::standard().setValue(notificationKeys::usePrevDayIfBankingDay, true);
    second->setNumber(u"789"_s);
    settle();
    EXPECT_EQ(count(u"2024-06-07"_s), std::nullopt);
    EXPECT_EQ(count(u"2024-06-09"_s), 1);
}

TEST_F(ObserverTest, oneReminderPerDayFirstByIdBothDatesAhead)
{
    platform::UserDefaults::standard().setValue(notificationKeys::daysInAdvance, qint64(2));
    const auto observer = observe();
    payment(u"b"_s, at(6, 10, 9), bank);
    payment(u"a"_s, at(6, 10, 15), nullptr);
    payment(u"c"_s, at(5, 28, 9), nullptr);
    payment(u"d"_s, at(5, 26, 9), nullptr);
    settle();
    ASSERT_TRUE(reminders().has_value());
    const QList<platform::Reminder> list = reminders()->reminders;
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].due, at(6, 10, 12));
    EXPECT_EQ(list[0].alarm, at(6, 8, 12));
    // Tomorrow's payment is announced too late: no notification either.
    EXPECT_EQ(count(u"2024-05-26"_s), std::nullopt);
}

TEST_F(ObserverTest, threePaymentsOnTwoDaysGiveTwoReminders)
{
    platform::UserDefaults::standard().setValue(notificationKeys::time, 30600.0);
    const auto observer = observe();
    payment(u"1"_s, at(6, 4, 9), bank);
    payment(u"2"_s, at(6, 4, 17), nullptr);
    payment(u"3"_s, at(6, 10, 9), bank);
    settle();
    const QList<platform::Reminder> list = reminders()->reminders;
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].due, at(6, 4, 8, 30));
    EXPECT_EQ(list[0].alarm, at(6, 3, 8, 30));
    EXPECT_EQ(list[1].due, at(6, 10, 8, 30));
    EXPECT_EQ(list[1].alarm, at(6, 7, 8, 30));
    EXPECT_EQ(reminders()->title, u"Tarnwick 2 - Rent"_s);
    EXPECT_EQ(count(u"2024-06-03"_s), 2);
}

TEST_F(ObserverTest, remindersSwitchedOffChangeNothingAndAFailedWriteShowsOneAlert)
{
    platform::UserDefaults::standard().setValue(notificationKeys::shouldCreateReminder, false);
    const auto observer = observe();
    Payment *open = payment(u"1"_s, at(6, 3, 9), bank);
    settle();
    EXPECT_TRUE(store.lists().isEmpty());

    platform::UserDefaults::standard().setValue(notificationKeys::shouldCreateReminder, true);
    open->setExecutionDate(at(6, 4, 9));
    settle();
    ASSERT_TRUE(reminders().has_value());
    const QString fileName = reminders()->fileName;
    ASSERT_TRUE(QDir().mkpath(fileName + u".new/blocked"_s));
    open->setExecutionDate(at(6, 5, 9));
    settle();
    EXPECT_EQ(alerts.size(), 1);
    EXPECT_EQ(reminders()->reminders.first().due, at(6, 4, 12));
}

TEST_F(ObserverTest, startedAfterOpeningItEndsWhereOneStartedAtOnceEnds)
{
    using Start = NotificationsPaymentsObserver::Start;
    // Gone before the loop turned: its late start must not run.
    observe(Start::afterOpening).reset();
    QCoreApplication::processEvents();

    payment(u"1"_s, at(6, 3, 9), bank);
    const auto observer = observe(Start::afterOpening);
    QCoreApplication::processEvents();
    EXPECT_TRUE(schedule.pending().isEmpty());
    EXPECT_FALSE(reminders().has_value());

    payment(u"2"_s, at(6, 3, 9), nullptr);
    settle();
    EXPECT_EQ(count(u"2024-05-31"_s), std::nullopt);
    EXPECT_EQ(count(u"2024-06-02"_s), 1);
    // The reminder's alarm is the first payment's: the observer has read it.
    ASSERT_TRUE(reminders().has_value());
    ASSERT_EQ(reminders()->reminders.size(), 1);
    EXPECT_EQ(reminders()->reminders[0].alarm, at(5, 31, 12));
}

/// Hands every replacement on to the files, counting them.
class CountingReminderStore : public platform::ReminderStore {
public:
    explicit CountingReminderStore(platform::ReminderStore &files)
        : m_files(files)
    {}
    Kind kind() const override { return m_files.kind(); }
    void replace(const QString &title, const QString &owner,
                 const QList<platform::Reminder> &reminders, Completion done) override
    {
        ++replacements;
        m_files.replace(title, owner, reminders, std::move(done));
    }
    int replacements = 0;

private:
    platform::ReminderStore &m_files;
};

TEST_F(ObserverTest, manyPaymentsSavedTogetherRebuildTheRemindersOnce)
{
    CountingReminderStore counting(store);
    settle();
    const NotificationsPaymentsObserver observer(
        u"Tarnwick 2 - Rent"_s, documentFile, fixture.context.get(), creator, counting,
        [this](const AlertDescription &alert) { alerts.append(alert); });
    const int before = counting.replacements;
    // Hundreds of payments on five days, as an import makes them: one list of five reminders.
    QList<Payment *> made;
    for (int i = 0; i < 300; ++i)
        made.append(payment(QString::number(i), at(6, 3 + i % 5, 9), i % 2 ? bank : noBank));
    settle();
    EXPECT_EQ(counting.replacements - before, 1);
    ASSERT_TRUE(reminders().has_value());
    EXPECT_EQ(reminders()->reminders.size(), 5);
    // Monday's payments through a bank are announced on the Friday before.
    EXPECT_EQ(count(u"2024-05-31"_s), 30);
    EXPECT_EQ(count(u"2024-06-02"_s), 30);

    // Moving them all and deleting some is one rebuild too, and leaves the days they are on.
    for (int i = 0; i < 300; ++i) {
        if (i % 5 == 4)
            fixture.context->deleteObject(made[i]);
        else
            made[i]->setExecutionDate(at(6, 12 + i % 5, 9));
    }
    settle();
    EXPECT_EQ(counting.replacements - before, 2);
    EXPECT_EQ(reminders()->reminders.size(), 4);
    EXPECT_TRUE(alerts.isEmpty());
}

// An import brings thousands of payments on a few days: each day, bank and form is asked for its
// holidays once per change, and payments that share the day but not the bank or the form keep
// their own alarms.
TEST_F(ObserverTest, aChangeAsksEachDayBankAndFormOnceAndKeepsTheirAlarmsApart)
{
    int lookUps = 0;
    // Friday 31 May is a holiday of bank 762 for national payments only.
    setBankHolidayTest([&lookUps](QDate day, const QString &iid, PaymentViewType type) {
        ++lookUps;
        return day == QDate(2024, 5, 31) && iid == u"00762"_s && type == PaymentViewType::national;
    });
    DebitAccount *other = account(u"CH9300999011623852957"_s);
    const auto observer = observe();
    for (int i = 0; i < 120; ++i) {
        const int kind = i % 4;
        Payment *made =
            payment(u"%1"_s.arg(i, 3, 10, QChar(u'0')), at(6, i % 8 < 4 ? 3 : 10, 9 + i % 7),
                    kind == 2   ? other
                    : kind == 3 ? noBank
                                : bank);
        if (kind == 1)
            made->setRawViewType(qint32(PaymentViewType::international));
    }
    settle();
    // Monday 3 June: through bank 762 at home on Thursday, abroad and through bank 999 on the
    // Friday, without a bank on the Sunday; Monday 10 June has no holiday before it.
    EXPECT_EQ(count(u"2024-05-30"_s), 15);
    EXPECT_EQ(count(u"2024-05-31"_s), 30);
    EXPECT_EQ(count(u"2024-06-02"_s), 15);
    EXPECT_EQ(count(u"2024-06-07"_s), 45);
    EXPECT_EQ(count(u"2024-06-09"_s), 15);
    ASSERT_TRUE(reminders().has_value());
    ASSERT_EQ(reminders()->reminders.size(), 2);
    EXPECT_EQ(reminders()->reminders[0].alarm, at(5, 30, 12));
    EXPECT_EQ(reminders()->reminders[1].alarm, at(6, 7, 12));
    // Three kinds through a bank on two days: each asks its Friday, bank 762 at home its Thursday
    // too.
    EXPECT_EQ(lookUps, 7);

    // Switched off, neither is worked out.
    platform::UserDefaults &defaults = platform::UserDefaults::standard();
    defaults.setValue(notificationKeys::shouldCreateNotification, false);
    defaults.setValue(notificationKeys::shouldCreateReminder, false);
    lookUps = 0;
    for (int i = 0; i < 20; ++i)
        payment(u"1%1"_s.arg(i), at(6, 3, 9), bank);
    settle();
    EXPECT_EQ(lookUps, 0);
}

// The account of a payment that goes together with it is gone when the change is reported: the
// day it was counted on is the one its account gave when it came.
TEST_F(ObserverTest, aPaymentDeletedWithItsAccountCountsDownTheDayItWasCountedOn)
{
    const auto observer = observe();
    DebitAccount *closed = account(test::ibanOfBank762);
    Payment *paid = payment(u"1"_s, at(6, 3, 9), closed);
    settle();
    ASSERT_EQ(count(u"2024-05-31"_s), 1);

    fixture.context->deleteObject(paid);
    fixture.context->deleteObject(closed);
    settle();
    EXPECT_EQ(count(u"2024-05-31"_s), std::nullopt);
    EXPECT_EQ(count(u"2024-06-02"_s), std::nullopt);
}

// The reminders stand for each day's first payment by identifier whose alarm is still ahead,
// listed in the order of those identifiers, whichever order the payments were read or made in.
TEST_F(ObserverTest, eachDaysReminderIsItsFirstPaymentByIdentifierWithAnAlarmAhead)
{
    // Monday 27 May is a holiday of bank 762: its Tuesday payments are announced on the Friday
    // before, which is past.
    fixture.addHoliday(QDate(2024, 5, 27), u"00762"_s);
    payment(u"m"_s, at(6, 3, 9), bank);
    const auto observer = observe();
    payment(u"e"_s, at(6, 3, 15), nullptr);
    payment(u"p"_s, at(5, 28, 9), bank);
    payment(u"q"_s, at(5, 28, 16), nullptr);
    payment(u"a"_s, at(6, 10, 9), bank);
    settle();
    ASSERT_TRUE(reminders().has_value());
    const QList<platform::Reminder> list = reminders()->reminders;
    ASSERT_EQ(list.size(), 3);
    // "a" on 10 June, "e" (made after opening, without bank) before "m" on 3 June, and "q"
    // because "p"'s alarm has passed.
    EXPECT_EQ(list[0].due, at(6, 10, 12));
    EXPECT_EQ(list[0].alarm, at(6, 7, 12));
    EXPECT_EQ(list[1].due, at(6, 3, 12));
    EXPECT_EQ(list[1].alarm, at(6, 2, 12));
    EXPECT_EQ(list[2].due, at(5, 28, 12));
    EXPECT_EQ(list[2].alarm, at(5, 27, 12));
}

// Switched off, the observer reads nothing; switched on, it follows every open payment, those
// of the opening and those made while it was off.
TEST_F(ObserverTest, switchedOnLaterItFollowsEveryOpenPayment)
{
    platform::UserDefaults &defaults = platform::UserDefaults::standard();
    defaults.setValue(notificationKeys::shouldCreateNotification, false);
    defaults.setValue(notificationKeys::shouldCreateReminder, false);
    Payment *opened = payment(u"1"_s, at(6, 3, 9), bank);
    // A change before the late start starts it, while the change is being told.
    const auto observer = observe(NotificationsPaymentsObserver::Start::afterOpening);
    Payment *whileOff = payment(u"2"_s, at(6, 10, 9), bank);
    settle();
    QCoreApplication::processEvents();
    EXPECT_TRUE(schedule.pending().isEmpty());
    EXPECT_TRUE(store.lists().isEmpty());

    defaults.setValue(notificationKeys::shouldCreateNotification, true);
    defaults.setValue(notificationKeys::shouldCreateReminder, true);
    opened->setExecutionDate(at(6, 4, 9));
    settle();
    EXPECT_EQ(count(u"2024-06-03"_s), 1);
    ASSERT_TRUE(reminders().has_value());
    ASSERT_EQ(reminders()->reminders.size(), 2);
    EXPECT_EQ(reminders()->reminders[1].due, at(6, 10, 12));

    // Known as open, both count down as they go.
    fixture.context->deleteObject(opened);
    whileOff->setExecutionDate(at(6, 11, 9));
    settle();
    EXPECT_EQ(count(u"2024-06-03"_s), std::nullopt);
    EXPECT_EQ(count(u"2024-06-10"_s), 1);
    ASSERT_EQ(reminders()->reminders.size(), 1);
    EXPECT_EQ(reminders()->reminders[0].due, at(6, 11, 12));
}

} // namespace
} // namespace tarnwick
