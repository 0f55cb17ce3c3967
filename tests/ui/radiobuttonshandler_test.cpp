/*
 * Checks that RadioButtonsHandler leaves at most one button of its group on and reports the chosen
 * button to its callback, whether the choice comes from the mouse, the keyboard or code. Group
 * supplies real radio buttons in a shown window and reads their states back as a list, so one
 * comparison covers the whole group. The last test covers the handlers with a fixed number of
 * buttons, whose list stays empty until the last slot is filled.
 */
#include <ui/radiobuttonshandler.h>

#include <QRadioButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

// The window owns the buttons as its children; the list merely points to them, in the order of
// their indexes.
struct Group {
    QWidget window;
    QList<QAbstractButton *> buttons;

    explicit Group(int count)
    {
        auto *layout = new QVBoxLayout(&window);
        for (int i = 0; i < count; ++i) {
            buttons.append(new QRadioButton(QString::number(i), &window));
            layout->addWidget(buttons.last());
        }
        window.show();
        // This only asks for activation. The test that uses the keyboard waits for it before
        // setting the focus.
        window.activateWindow();
    }
    QList<bool> states() const
    {
        QList<bool> result;
        for (QAbstractButton *button : buttons)
            result.append(button->isChecked());
        return result;
    }
};

TEST(RadioButtonsHandler, KeepsExactlyTheChosenButtonOnAndTellsTheHandlerOnce)
{
    Group group(3);
    RadioButtonsHandler handler;
    handler.setButtons(group.buttons);
    QList<QAbstractButton *> told;
    // Without a handler a click only changes the states.
    QTest::mouseClick(group.buttons.at(0), Qt::LeftButton);
    EXPECT_EQ(group.states(), (QList<bool>{true, false, false}));

    handler.setHandler([&told](QAbstractButton *button) { told.append(button); });
    QTest::mouseClick(group.buttons.at(1), Qt::LeftButton);
    EXPECT_EQ(group.states(), (QList<bool>{false, true, false}));
    EXPECT_EQ(told, QList<QAbstractButton *>{group.buttons.at(1)});
    EXPECT_EQ(handler.selectedIndex(), 1);
    // A click on the button that is on keeps it on and tells the handler again.
    QTest::mouseClick(group.buttons.at(1), Qt::LeftButton);
    EXPECT_TRUE(group.buttons.at(1)->isChecked());
    EXPECT_EQ(told.size(), 2);

    // From the keyboard: the arrows move the choice, Space chooses the focused button.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&group.window));
    group.buttons.at(1)->setFocus();
    QTest::keyClick(group.buttons.at(1), Qt::Key_Down);
    EXPECT_EQ(group.states(), (QList<bool>{false, false, true}));
    // The focus moves with the choice, so the next key has to be sent to button 2.
    EXPECT_TRUE(group.buttons.at(2)->hasFocus());
    QTest::keyClick(group.buttons.at(2), Qt::Key_Down);
    // Down on the last button does not wrap round to the first.
    EXPECT_EQ(handler.selectedIndex(), 2);
    QTest::keyClick(group.buttons.at(2), Qt::Key_Up);
    // The first Up moved from 2 to 1, so this one goes to button 1 and ends at 0.
    QTest::keyClick(group.buttons.at(1), Qt::Key_Up);
    EXPECT_EQ(group.states(), (QList<bool>{true, false, false}));
    group.buttons.at(2)->setFocus();
    QTest::keyClick(group.buttons.at(2), Qt::Key_Space);
    EXPECT_EQ(handler.selectedIndex(), 2);
    EXPECT_EQ(told.last(), group.buttons.at(2));
}

TEST(RadioButtonsHandler, SelectSwitchesTheGroupOffAndTheGivenButtonOn)
{
    Group group(3);
    // Not in the handler's list and without a parent, so nothing but the handler links it to the
    // group.
    QRadioButton outsider(u"x"_s);
    RadioButtonsHandler handler;
    handler.setButtons(group.buttons);
    QList<QAbstractButton *> told;
    handler.setHandler([&told](QAbstractButton *button) { told.append(button); });
    handler.selectIndex(2);
    EXPECT_EQ(group.states(), (QList<bool>{false, false, true}));
    handler.select(&outsider);
    // Qt keeps the checked button of an auto-exclusive group on, so a group that is all off cannot
    // be reached by unchecking alone.
    EXPECT_EQ(group.states(), (QList<bool>{false, false, false}));
    EXPECT_TRUE(outsider.isChecked());
    EXPECT_EQ(told, (QList<QAbstractButton *>{group.buttons.at(2), &outsider}));
    // The chosen button is not in the list, hence -1, although the callback was told of it like
    // the others.
    EXPECT_EQ(handler.selectedIndex(), -1);
}

TEST(RadioButtonsHandler, TheFixedGroupsFillOnceEveryButtonIsSet)
{
    Group group(4);
    TwoButtonsHandler two;
    two.setB1(group.buttons.at(0));
    EXPECT_TRUE(two.buttons().isEmpty());
    two.setB2(group.buttons.at(1));
    EXPECT_EQ(two.buttons(), group.buttons.mid(0, 2));
    two.setB1(group.buttons.at(2));
    // Setting a filled slot again swaps that button in place: slot one now holds button 2, and
    // slot two still holds button 1.
    EXPECT_EQ(two.buttons(), (QList<QAbstractButton *>{group.buttons.at(2), group.buttons.at(1)}));

    ThreeButtonsHandler three;
    three.setB1(group.buttons.at(0));
    // The slots are filled out of order on purpose; the resulting list follows the slot numbers,
    // not the calls.
    three.setB3(group.buttons.at(2));
    EXPECT_TRUE(three.buttons().isEmpty());
    three.setB2(group.buttons.at(1));
    EXPECT_EQ(three.buttons(), group.buttons.mid(0, 3));

    ExecutionDateButtonsHandler dates(group.buttons.at(0), group.buttons.at(1), group.buttons.at(2),
                                      group.buttons.at(3));
    EXPECT_EQ(dates.buttons(), group.buttons);
    // Button 3 belongs to this handler alone, while 0 to 2 are shared with the handlers above.
    QTest::mouseClick(group.buttons.at(3), Qt::LeftButton);
    EXPECT_EQ(dates.selectedIndex(), 3);
}

} // namespace
} // namespace tarnwick
