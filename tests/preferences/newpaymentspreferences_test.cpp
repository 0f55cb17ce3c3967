/*
 * Checks a preferences pane for new payments against the shared defaults store, in both
 * directions. Some tests store values first and then see how a newly made pane shows them; others
 * click and type in the pane and read the store after each step. Radio buttons, checkbox, popups
 * and fields all write at once, with no save step. For the payment type and the banking day
 * adjustment, a missing key itself means that the option is off.
 */
#include <support/rules/preferencesfixture.h>
#include "widgetclicks.h"

#include <platform/userdefaults.h>
#include <rules/defaultexecutiondate.h>
#include <model/newpaymentdefaults.h>
#include <preferences/newpaymentspreferencesviewcontroller.h>
#include <resources/localizedstrings.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

using test::click;

namespace dateKeys = executionDateKeys;
namespace keys = newPaymentDefaultKeys;

class NewPaymentsPreferencesTest : public ::testing::Test {
protected:
    // The pane is handed no store, so test and pane meet in this shared instance.
    static platform::UserDefaults &defaults() { return platform::UserDefaults::standard(); }

    // GoogleTest builds a new test object for each test, so this member is set up before each body
    // and torn down after it.
    test::PreferencesFixture fixture;
};

TEST_F(NewPaymentsPreferencesTest, firstOpeningShowsTheFallbacksAndWritesTheRadioGroupsBack)
{
    NewPaymentsPreferencesViewController pane;
    EXPECT_TRUE(pane.lastDebitAccount()->isChecked());
    EXPECT_FALSE(pane.defaultDebitAccount()->isChecked());
    EXPECT_TRUE(pane.lastPaymentType()->isChecked());
    EXPECT_FALSE(pane.paymentType()->isEnabled());
    // "This type" offers the QR bill first and stands on it.
    EXPECT_EQ(pane.paymentType()->currentIndex(), 0);
    EXPECT_EQ(pane.paymentType()->currentText(),
              LocalizedStrings::lookup(u"payment_details.metadata.types.qr"_s));
    EXPECT_EQ(pane.paymentType()->count(), 5);
    EXPECT_TRUE(pane.executionDateButtons().at(0)->isChecked());
    EXPECT_FALSE(pane.todayPlusField()->isEnabled());
    EXPECT_FALSE(pane.dayOfMonthField()->isEnabled());
    EXPECT_FALSE(pane.checkbox()->isChecked());
    EXPECT_FALSE(pane.bankingDayPopUp()->isEnabled());
    EXPECT_EQ(pane.bankingDayPopUp()->currentIndex(), 0);
    EXPECT_EQ(pane.todayPlusField()->text(), u"0"_s);
    EXPECT_EQ(pane.dayOfMonthField()->text(), u"1"_s);
    EXPECT_TRUE(pane.accountingNumber()->text().isEmpty());

    // Opening the pane is enough to store the fallbacks of these two radio groups.
    EXPECT_EQ(defaults().value<bool>(keys::useDefaultDebitAccount), false);
    EXPECT_EQ(defaults().value<qint64>(dateKeys::useExecutionDateIndex), 0);
    // These keys stay absent although the pane shows values for them, such as "0" and "1" in the
    // two number fields. Displaying a fallback must not turn it into a stored choice.
    for (const QString &key : {keys::usePaymentType, dateKeys::bankingDayPreferences,
                               dateKeys::today, dateKeys::dayOfMonth, keys::accountingNumber})
        EXPECT_FALSE(defaults().contains(key)) << key.toStdString();
}

TEST_F(NewPaymentsPreferencesTest, showsStoredValues)
{
    defaults().setValue(keys::useDefaultDebitAccount, true);
    defaults().setValue(keys::usePaymentType, qint32(PaymentViewType::qr));
    defaults().setValue(dateKeys::useExecutionDateIndex, qint64(2));
    defaults().setValue(dateKeys::bankingDayPreferences, qint64(2));
    defaults().setValue(dateKeys::today, qint64(3));
    defaults().setValue(dateKeys::dayOfMonth, qint64(15));
    defaults().setValue(keys::accountingNumber, u"4711"_s);

    NewPaymentsPreferencesViewController pane;
    EXPECT_TRUE(pane.defaultDebitAccount()->isChecked());
    EXPECT_TRUE(pane.thisPaymentType()->isChecked());
    EXPECT_TRUE(pane.paymentType()->isEnabled());
    // The popup position is not the stored number: this type is stored as 5 but stands at position
    // 0.
    EXPECT_EQ(pane.paymentType()->currentIndex(), 0);
    EXPECT_TRUE(pane.executionDateButtons().at(2)->isChecked());
    EXPECT_TRUE(pane.dayOfMonthField()->isEnabled());
    EXPECT_FALSE(pane.todayPlusField()->isEnabled());
    EXPECT_TRUE(pane.checkbox()->isChecked());
    EXPECT_TRUE(pane.bankingDayPopUp()->isEnabled());
    // Stored values start at 1 because a missing key means no adjustment, so the stored 2 is
    // position 1.
    EXPECT_EQ(pane.bankingDayPopUp()->currentIndex(), 1);
    EXPECT_EQ(pane.todayPlusField()->text(), u"3"_s);
    EXPECT_EQ(pane.dayOfMonthField()->text(), u"15"_s);
    EXPECT_EQ(pane.accountingNumber()->text(), u"4711"_s);
    // Selecting the stored type while the pane is being built must not write a different one back.
    EXPECT_EQ(defaults().value<qint32>(keys::usePaymentType), 5);
}

TEST_F(NewPaymentsPreferencesTest, aRuleItDoesNotOfferIsKeptAndNothingFails)
{
    defaults().setValue(dateKeys::useExecutionDateIndex, qint64(7));
    NewPaymentsPreferencesViewController pane;
    // No button stands for rule 7, so none is checked. Unlike a missing value, an unknown one must
    // not be replaced by the fallback 0.
    for (QRadioButton *button : pane.executionDateButtons())
        EXPECT_FALSE(button->isChecked());
    EXPECT_EQ(defaults().value<qint64>(dateKeys::useExecutionDateIndex), 7);
}

TEST_F(NewPaymentsPreferencesTest, theRadioGroupsAndPopupsStoreAtOnce)
{
    NewPaymentsPreferencesViewController pane;
    pane.show();

    click(pane.defaultDebitAccount());
    EXPECT_EQ(defaults().value<bool>(keys::useDefaultDebitAccount), true);

    // The fixed type is the popup's, stored even when the popup was not touched.
    click(pane.thisPaymentType());
    EXPECT_EQ(defaults().value<qint32>(keys::usePaymentType), 5);
    EXPECT_TRUE(pane.paymentType()->isEnabled());
    // The red slip stands last, at position 4, but is type 1.
    QTest::keyClick(pane.paymentType(), Qt::Key_End);
    EXPECT_EQ(defaults().value<qint32>(keys::usePaymentType), 1);
    click(pane.lastPaymentType());
    // Returning to the last used type removes the key instead of storing a special number, and the
    // popup is disabled again.
    EXPECT_FALSE(defaults().contains(keys::usePaymentType));
    EXPECT_FALSE(pane.paymentType()->isEnabled());

    click(pane.executionDateButtons().at(1));
    // The stored rule equals the position of its button, and each choice enables only the field
    // that belongs to it; rule 3 has neither.
    EXPECT_EQ(defaults().value<qint64>(dateKeys::useExecutionDateIndex), 1);
    EXPECT_TRUE(pane.todayPlusField()->isEnabled());
    EXPECT_FALSE(pane.dayOfMonthField()->isEnabled());
    click(pane.executionDateButtons().at(3));
    EXPECT_EQ(defaults().value<qint64>(dateKeys::useExecutionDateIndex), 3);
    EXPECT_FALSE(pane.todayPlusField()->isEnabled());

    // Switching the adjustment on takes the popup as it stands: the previous banking day.
    click(pane.checkbox());
    EXPECT_EQ(defaults().value<qint64>(dateKeys::bankingDayPreferences), 1);
    EXPECT_TRUE(pane.bankingDayPopUp()->isEnabled());
    // Moves the popup from position 0 to 1, which is stored as 2 and read back through the rule
    // function as the next banking day.
    QTest::keyClick(pane.bankingDayPopUp(), Qt::Key_Down);
    EXPECT_EQ(defaults().value<qint64>(dateKeys::bankingDayPreferences), 2);
    EXPECT_EQ(bankingDayPreferences(), BankingDayPreferences::next);
    click(pane.checkbox());
    // Switching the adjustment off removes the key, whatever the popup shows.
    EXPECT_FALSE(defaults().contains(dateKeys::bankingDayPreferences));
    EXPECT_FALSE(pane.bankingDayPopUp()->isEnabled());
}

TEST_F(NewPaymentsPreferencesTest, theFieldsStoreEveryKeystroke)
{
    NewPaymentsPreferencesViewController pane;
    pane.show();
    // Text without a number stores the fallback of its field, 0 for the days to add and 1 for the
    // day of the month. The very large number is cut to 36500.
    const struct {
        int rule;
        QLineEdit *field;
        const char *typed;
        QString key;
        qint64 stored;
    } cases[] = {
        {1, pane.todayPlusField(), "12", dateKeys::today, 12},
        {1, pane.todayPlusField(), "x", dateKeys::today, 0},
        {1, pane.todayPlusField(), "999999999", dateKeys::today, 36500},
        {2, pane.dayOfMonthField(), "28", dateKeys::dayOfMonth, 28},
        {2, pane.dayOfMonthField(), "soon", dateKeys::dayOfMonth, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        // A field is enabled only while its rule is chosen, and a disabled field would take no
        // keystrokes.
        click(pane.executionDateButtons().at(c.rule));
        ASSERT_TRUE(c.field->isEnabled());
        // The field still holds the text of the previous case, so it is emptied first; otherwise
        // the new keys would be added to it.
        c.field->selectAll();
        QTest::keyClick(c.field, Qt::Key_Delete);
        QTest::keyClicks(c.field, QString::fromUtf8(c.typed));
        // Read without leaving the field or pressing Return, so the value must have been stored
        // while typing.
        EXPECT_EQ(defaults().value<qint64>(c.key), c.stored);
    }
    QTest::keyClicks(pane.accountingNumber(), u"6000"_s);
    EXPECT_EQ(defaults().value<QString>(keys::accountingNumber), u"6000"_s);
    // Deleting counts as an edit too: the stored text shrinks from "6000" to "600". It is kept as
    // text, not as a number.
    QTest::keyClick(pane.accountingNumber(), Qt::Key_Backspace);
    EXPECT_EQ(defaults().value<QString>(keys::accountingNumber), u"600"_s);
}

} // namespace
} // namespace tarnwick
