#include <support/testenvironment.h>
#include "mainwindowfixture.h"

#include <support/datetyping.h>

#include <mainwindow/choosedateviewcontroller.h>
#include <mainwindow/mainpagealertfactory.h>
#include <mainwindow/mainpagewindowcontroller.h>
#include <mainwindow/paymentslistviewcontroller.h>
#include <mainwindow/paymentstablemodel.h>
#include <mainwindow/printer.h>
#include <model/basepayment.h>
#include <model/debitaccount.h>
#include <model/documentmodel.h>
#include <model/newpaymentdefaults.h>
#include <model/paymentinstructions.h>
#include <model/paymentsgroup.h>
#include <platform/clock.h>
#include <platform/decimal.h>
#include <platform/store/objectcontext.h>
#include <platform/store/persistentstore.h>
#include <platform/undomanager.h>
#include <platform/userdefaults.h>
#include <resources/localizedstrings.h>

#include <QAction>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFile>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

/// A shown main window over an in-memory document on Thursday 28 March 2024; its sheets and the
/// alerts of the date sheet are recorded, the former answered with the first button.
class ChangeDateTest : public test::MainPageTest {
protected:
    void SetUp() override
    {
        platform::Clock::pinNow(QDateTime(QDate(2024, 3, 28), QTime(8, 15), QTimeZone::utc()));
        ASSERT_NO_FATAL_FAILURE(openDocument());
        account = debitAccount(u"Hauptkonto"_s);
    }

    Payment *payment(const QString &title) { return duePayment(title, account); }

    void openWindow()
    {
        window = std::make_unique<MainPageWindowController>();
        window->setAlertPresenter(
            [this](const AlertDescription &alert, MainPageAlertFactory::Completion completion) {
                alerts.append(alert);
                if (completion)
                    completion();
            });
        show(*window);
    }

    /// The open date sheet, its alerts recorded and answered with \a button.
    ChooseDateViewController *sheet(int button = 0)
    {
        ChooseDateViewController *shown = window->changeDateSheet();
        if (shown)
            shown->setAlertPresenter(
                [this, button](const AlertDescription &alert, std::function<void(int)> answered) {
                    sheetAlerts.append(alert);
                    answered(button);
                });
        return shown;
    }

    static void choose(ChooseDateViewController &sheet, QDate day)
    {
        test::typeDate(sheet.dateField(), day);
        sheet.doneButton()->click();
    }

    static QDate day(const Payment *payment)
    {
        return payment->executionDate() ? payment->executionDate()->toLocalTime().date() : QDate();
    }

    DebitAccount *account = nullptr;
    QList<AlertDescription> alerts;
    QList<AlertDescription> sheetAlerts;
};

TEST_F(ChangeDateTest, OpenPaymentsTakeTheChosenDateInOneUndoStep)
{
    Payment *rent = payment(u"Miete"_s);
    Payment *power = payment(u"Strom"_s);
    Payment *trashed = payment(u"Alt"_s);
    trashed->setIsActive(false);
    openWindow();
    select({rent, power});
    QAction *changeDate = window->toolbarAction(u"changeDate"_s);
    ASSERT_TRUE(changeDate->isEnabled());
    EXPECT_EQ(window->validate(u"changeDate"_s, 0), true);
    changeDate->trigger();

    ChooseDateViewController *shown = sheet();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(alerts.isEmpty()) << "open payments need no confirmation";
    EXPECT_FALSE(shown->isAllowDateInPast());
    EXPECT_EQ(shown->payments().size(), 2);
    // Later on the same day counts as today, not as the past. Return in the date takes it.
    test::typeDate(shown->dateField(), QDate(2024, 3, 28));
    QTest::keyClick(shown->dateField(), Qt::Key_Return);
    ASSERT_TRUE(sheetAlerts.isEmpty());
    settle();
    EXPECT_EQ(day(rent), QDate(2024, 3, 28));
    EXPECT_EQ(day(power), QDate(2024, 3, 28));
    EXPECT_EQ(platform::UserDefaults::standard()
                  .value<QDateTime>(newPaymentDefaultKeys::lastExecutionDate)
                  ->date(),
              QDate(2024, 3, 28));
    EXPECT_EQ(window->changeDateSheet(), nullptr) << "the sheet closed";
    EXPECT_EQ(undo.undoActionName(), LocalizedStrings::lookup(u"changing_date.title"_s));

    undo.undo();
    settle();
    EXPECT_EQ(day(rent), QDate(2024, 4, 2));
    EXPECT_EQ(day(power), QDate(2024, 4, 2));

    // Trash payments have no date to change.
    select({trashed});
    EXPECT_FALSE(changeDate->isEnabled());
    window->changeDate({trashed});
    EXPECT_EQ(window->changeDateSheet(), nullptr);
}

TEST_F(ChangeDateTest, PastAndWeekendDatesAreRefusedAndTheSheetStays)
{
    Payment *rent = payment(u"Miete"_s);
    openWindow();
    window->changeDate({rent});
    ChooseDateViewController *shown = sheet();
    ASSERT_NE(shown, nullptr);

    const struct {
        QDate day;
        const char *message;
    } cases[] = {
        {QDate(2024, 3, 27), "main_window.change_date.invalid_date.title"},
        {QDate(2024, 4, 6), "main_window.change_date.weekend.title"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        sheetAlerts.clear();
        choose(*shown, c.day);
        ASSERT_EQ(sheetAlerts.size(), 1);
        EXPECT_EQ(sheetAlerts.first().messageText, text(c.message));
        EXPECT_EQ(sheetAlerts.first().style, AlertDescription::Style::critical);
        EXPECT_EQ(window->changeDateSheet(), shown);
    }
    EXPECT_EQ(day(rent), QDate(2024, 4, 2));

    // Cancelling, here with Escape, changes nothing.
    QTest::keyClick(shown, Qt::Key_Escape);
    settle();
    EXPECT_EQ(window->changeDateSheet(), nullptr);
    EXPECT_EQ(day(rent), QDate(2024, 4, 2));
}

TEST_F(ChangeDateTest, ABankHolidayWarnsAndIgnoringItKeepsTheDate)
{
    Payment *rent = payment(u"Miete"_s);
    Payment *power = payment(u"Strom"_s);
    openWindow();
    for (const int button : {0, 1}) {
        SCOPED_TRACE(button);
        sheetAlerts.clear();
        window->changeDate({rent, power});
        ChooseDateViewController *shown = sheet(button);
        ASSERT_NE(shown, nullptr);
        QStringList asked;
        shown->setHolidayCheck([&asked](const QDateTime &, const QString &iid, PaymentViewType) {
            asked.append(iid);
            return std::optional<QString>(u"easter_monday"_s);
        });
        choose(*shown, QDate(2024, 4, 1));
        ASSERT_EQ(sheetAlerts.size(), 1);
        EXPECT_EQ(sheetAlerts.first().messageText,
                  text("main_window.change_date.bank_holiday.title"));
        EXPECT_EQ(sheetAlerts.first().informativeText,
                  LocalizedStrings::mainWindowChangeDateBankHolidayDescription(
                      text("holiday.easter_monday")));
        EXPECT_EQ(asked.size(), 1) << "the first holiday found is named";
        settle();
        if (button == 0) {
            // "Change": the user stays in the sheet.
            EXPECT_EQ(window->changeDateSheet(), shown);
            EXPECT_EQ(day(rent), QDate(2024, 4, 2));
            shown->close();
            settle();
        } else {
            EXPECT_EQ(window->changeDateSheet(), nullptr);
            EXPECT_EQ(day(rent), QDate(2024, 4, 1));
            EXPECT_EQ(day(power), QDate(2024, 4, 1));
        }
    }
}

TEST_F(ChangeDateTest, PaymentsInAnOrderAreAskedForMayGoBackAndAreRegrouped)
{
    Payment *rent = payment(u"Miete"_s);
    Payment *power = payment(u"Strom"_s);
    const QList<PaymentInstruction *> orders =
        makePaymentInstructions({rent, power}, *context, false);
    ASSERT_EQ(orders.size(), 1);
    ASSERT_EQ(rent->paymentGroup(), power->paymentGroup());
    PaymentsGroup *before = rent->paymentGroup();
    openWindow();

    window->changeDate({rent});
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.first(), MainPageAlertFactory::editPreparedAlert());
    ChooseDateViewController *shown = sheet();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isAllowDateInPast());
    // A weekend stays refused even here.
    choose(*shown, QDate(2024, 3, 30));
    ASSERT_EQ(sheetAlerts.size(), 1);
    EXPECT_EQ(sheetAlerts.first().messageText, text("main_window.change_date.weekend.title"));
    choose(*shown, QDate(2024, 3, 26));
    EXPECT_EQ(sheetAlerts.size(), 1) << "a past date is accepted for orders";
    settle();

    EXPECT_EQ(day(rent), QDate(2024, 3, 26));
    ASSERT_NE(rent->paymentGroup(), nullptr);
    EXPECT_NE(rent->paymentGroup(), power->paymentGroup());
    EXPECT_EQ(rent->paymentGroup()->executionDate()->toLocalTime().date(), QDate(2024, 3, 26));
    EXPECT_EQ(power->paymentGroup(), before);

    undo.undo();
    settle();
    EXPECT_EQ(day(rent), QDate(2024, 4, 2));
    EXPECT_EQ(rent->paymentGroup(), power->paymentGroup());
}

TEST_F(ChangeDateTest, PrintingSendsTheSelectionOrTheWholeListToTheOutput)
{
    Payment *rent = payment(u"Miete"_s);
    payment(u"Strom"_s);
    openWindow();
    QStringList documents;
    test::printInto(*window->printer(), documents);

    EXPECT_EQ(window->validate(u"print"_s, 0), false);
    window->perform(u"print"_s);
    select({rent});
    EXPECT_TRUE(window->toolbarAction(u"printAction"_s)->isEnabled());
    window->toolbarAction(u"printAction"_s)->trigger();

    ASSERT_TRUE(alerts.isEmpty()) << alerts.value(0).informativeText.toStdString();
    ASSERT_EQ(documents.size(), 2);
    for (const QString &path : std::as_const(documents)) {
        QFile pdf(path);
        ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
        EXPECT_TRUE(pdf.readAll().startsWith("%PDF"));
    }

    // Without a template the user is told, and nothing is printed.
    window->printer()->setPlaces({});
    window->print({rent});
    EXPECT_EQ(documents.size(), 2);
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.first().messageText, text("errors.unexpected"));
}

} // namespace
} // namespace tarnwick
