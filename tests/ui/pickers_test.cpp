/*
 * Drives three controls for choosing something, a calendar popover, a list serving a text field
 * and a folder button, with synthetic clicks and keys. Callbacks and signals append to lists, so a
 * check covers both what was reported and how often. Several keys go to whatever widget has the
 * focus, which is why Window::add activates the window before a test goes on. The clock pinned in
 * the first test is shared state and has to be released at its end.
 */
#include "shownwindow.h"

#include <platform/clock.h>
#include <ui/chooselocationbutton.h>
#include <ui/datepickerpopover.h>
#include <ui/listpopupview.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

// Hides the base class's add to enlarge the window and wait for it to become active, which focus
// and key events depend on. The control comes back with its own type, so a test can create and
// keep it in one line.
struct Window : test::ShownWindow {
    template<class Control>
    Control *add(Control *control)
    {
        ShownWindow::add(control);
        window.resize(320, 200);
        activate();
        return control;
    }
};

/// The calendar cell of \a date in the month shown.
QPoint cellOf(QCalendarWidget *picker, const QDate &date)
{
    auto *grid = picker->findChild<QAbstractItemView *>();
    for (int row = 0; row < grid->model()->rowCount(); ++row) {
        for (int column = 0; column < grid->model()->columnCount(); ++column) {
            const QModelIndex index = grid->model()->index(row, column);
            // The grid also shows days of the neighbouring months, so a number can occur twice.
            // The row limits pick the right one: 20 is accepted from row 2 down, which skips a 20
            // in the top rows, and 3 is accepted up to row 4, which skips the 3rd of the next
            // month at the bottom. The 15th has to meet both limits.
            if (index.data().toInt() == date.day() && index.flags() & Qt::ItemIsEnabled &&
                (row > 1 || date.day() < 15) && (row < 5 || date.day() > 15))
                return grid->visualRect(index).center();
        }
    }
    // A date that is not found gives the point 0,0, which a click would still accept as a
    // position.
    return {};
}

TEST(DatePickerPopover, ShowsTheDateOrTodayAndReportsTheClickedDayOnce)
{
    Window window;
    QWidget *anchor = window.add(new QWidget);
    // Pinned before the popover is shown, because without a given date it selects today, and today
    // has to be 12 March 2026 for the check below.
    platform::Clock::pinNow(QDateTime(QDate(2026, 3, 12), QTime(9, 0)));
    QList<QDate> picked;
    auto *popover = new DatePickerPopover(anchor);
    popover->setDidSelectDate([&picked](const QDate &date) { picked.append(date); });
    popover->show(anchor, std::nullopt);
    EXPECT_EQ(popover->picker()->selectedDate(), QDate(2026, 3, 12));
    EXPECT_TRUE(popover->isVisible());

    auto *grid = popover->picker()->findChild<QAbstractItemView *>();
    ASSERT_TRUE(grid);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      cellOf(popover->picker(), QDate(2026, 3, 20)));
    EXPECT_EQ(picked, QList<QDate>{QDate(2026, 3, 20)});
    // The pin is static and would otherwise stay in force for the tests that follow.
    platform::Clock::pinNow(std::nullopt);
}

TEST(DatePickerPopover, WorksFromTheKeyboardAndEscapeReportsNothing)
{
    Window window;
    QWidget *anchor = window.add(new QWidget);
    QList<QDate> picked;
    // A QPointer turns null when its object is deleted, so the test can still ask about the
    // popover after it has closed.
    QPointer<DatePickerPopover> popover = new DatePickerPopover(anchor);
    popover->setDidSelectDate([&picked](const QDate &date) { picked.append(date); });
    popover->show(anchor, QDate(2026, 1, 30));
    // Moving with the arrows keeps the calendar open; Return picks.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_TRUE(picked.isEmpty());
    ASSERT_TRUE(popover);
    EXPECT_TRUE(popover->isVisible());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Right goes from 30 to 31 January and Down adds a week, which crosses the end of the month to
    // 7 February.
    EXPECT_EQ(picked, QList<QDate>{QDate(2026, 2, 7)});

    picked.clear();
    QPointer<DatePickerPopover> dismissed = new DatePickerPopover(anchor);
    dismissed->setDidSelectDate([&picked](const QDate &date) { picked.append(date); });
    dismissed->show(anchor, QDate(2026, 1, 30));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(picked.isEmpty());
    // Both ways of closing are accepted: the popover may be deleted already or merely hidden.
    EXPECT_TRUE(!dismissed || !dismissed->isVisible());
}

TEST(ListPopupView, IsWorkedFromTheKeyboardOfTheFieldItServes)
{
    Window window;
    auto *field = window.add(new QLineEdit);
    // A child of the window but not in its layout, so the list lies over the field instead of
    // taking room beside it.
    auto *list = new ListPopupView(&window.window);
    list->setRows({u"Bern"_s, u"Biel"_s, u"Burgdorf"_s});
    list->show();
    EXPECT_EQ(list->selectedRow(), 0);
    EXPECT_GT(list->fittingHeight(), 0);
    QList<int> moved;
    QList<int> activated;
    QObject::connect(list, &ListPopupView::selectionMoved, list,
                     [&moved](int row) { moved.append(row); });
    QObject::connect(list, &ListPopupView::rowActivated, list,
                     [&activated](int row) { activated.append(row); });

    // Hands the key to the list the way the field would pass it on. The result tells whether the
    // list used it; on false the key is left to the field.
    const auto key = [list](Qt::Key code) {
        const QKeyEvent event(QEvent::KeyPress, code, Qt::NoModifier);
        return list->handleKey(&event);
    };
    EXPECT_TRUE(key(Qt::Key_Down));
    EXPECT_TRUE(key(Qt::Key_Down));
    EXPECT_TRUE(key(Qt::Key_Down));
    EXPECT_TRUE(key(Qt::Key_Up));
    // From row 0, Down gives 1 and then 2. The third Down stays on the last row but still reports
    // 2, and Up goes back to 1.
    EXPECT_EQ(moved, (QList<int>{1, 2, 2, 1}));
    EXPECT_FALSE(key(Qt::Key_A));
    EXPECT_TRUE(key(Qt::Key_Return));
    EXPECT_EQ(activated, QList<int>{1});
    // The focus never left the field.
    EXPECT_FALSE(list->tableView()->hasFocus());

    QTest::mouseClick(
        list->tableView()->viewport(), Qt::LeftButton, {},
        list->tableView()->visualRect(list->tableView()->model()->index(2, 0)).center());
    EXPECT_EQ(activated, (QList<int>{1, 2}));
    EXPECT_TRUE(key(Qt::Key_Escape));
    EXPECT_FALSE(list->isVisible());
    // A hidden list takes no keys, so the arrows belong to the field again.
    EXPECT_FALSE(key(Qt::Key_Down));
    Q_UNUSED(field)
}

TEST(ChooseLocationButton, ShowsTheFolderAndChooseAndReportsAChosenFolderOnce)
{
    QTemporaryDir first;
    QTemporaryDir second;
    Window window;
    auto *button = window.add(new ChooseLocationButton);
    EXPECT_EQ(button->count(), 0);
    button->setPath(first.path());
    // The same path a second time must replace the entries, not add to them: the count stays at
    // three, with the folder first and the choose item at index 2.
    button->setPath(first.path());
    ASSERT_EQ(button->count(), 3);
    EXPECT_EQ(button->currentIndex(), 0);
    EXPECT_EQ(button->itemText(0), QFileInfo(first.path()).fileName());
    EXPECT_FALSE(button->itemIcon(0).isNull());
    EXPECT_EQ(button->itemData(2), QVariant(ChooseLocationButton::chooseTag));

    // An empty optional plays a cancelled panel. The panel reads this variable by reference, so a
    // later assignment changes its next answer.
    std::optional<QString> answer;
    QString offered;
    button->setFolderPanel(
        ChooseLocationButton::ModalFolderPanel([&](QWidget *, const QString &folder) {
            offered = folder;
            return answer;
        }));
    QStringList reported;
    button->setActionHandler([&reported](const QString &path) { reported.append(path); });

    // From the keyboard: End picks "Choose…"; a cancelled panel shows the folder again.
    button->setFocus();
    QTest::keyClick(button, Qt::Key_End);
    EXPECT_EQ(offered, first.path());
    EXPECT_TRUE(reported.isEmpty());
    // Going back to index 0 also matters for what follows: the next End key is again a move to the
    // choose item.
    EXPECT_EQ(button->currentIndex(), 0);
    EXPECT_EQ(button->path(), first.path());

    answer = second.path();
    QTest::keyClick(button, Qt::Key_End);
    EXPECT_EQ(reported, QStringList{second.path()});
    EXPECT_EQ(button->path(), second.path());
    // The chosen folder takes the place of the old one in the list.
    EXPECT_EQ(button->count(), 3);
    EXPECT_EQ(button->currentText(), QFileInfo(second.path()).fileName());

    // Choosing the shown folder again reports nothing.
    QTest::keyClick(button, Qt::Key_Home);
    EXPECT_EQ(reported.size(), 1);
}

TEST(ChooseLocationButton, ShowsTheDefaultFolderWhileThePathIsEmptyAndNeedsAWindow)
{
    ChooseLocationButton button;
    button.setDefaultPath(QDir::homePath());
    button.setPath(QString());
    // The default folder is for display alone; path() stays empty, as checked at the end.
    EXPECT_EQ(button.itemText(0), QFileInfo(QDir::homePath()).fileName());
    bool asked = false;
    button.setFolderPanel(
        ChooseLocationButton::ModalFolderPanel([&asked](QWidget *, const QString &) {
            asked = true;
            return std::optional<QString>(u"/tmp"_s);
        }));
    // Not placed in a window: the choose item does nothing.
    button.setCurrentIndex(2);
    // Setting the index in code is not a choice by the user, so the handler is called directly.
    button.handleSelection();
    EXPECT_FALSE(asked);
    EXPECT_TRUE(button.path().isEmpty());
}

} // namespace
} // namespace tarnwick
