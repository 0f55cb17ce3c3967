/*
 * Drives the welcome window with simulated keys and mouse events and checks what it asks of the
 * program. The fixture gives the window callbacks that take their answers from the fixture's own
 * members and write the requests to a log. A test sets those members, acts on the window, then
 * compares the log and whether the window is still visible. Since the callbacks read the members
 * when called, a test can change an answer while the window exists.
 */
#include <app/welcomechooseview.h>
#include <app/welcomewindow.h>
#include <platform/userdefaults.h>
#include <resources/localizedstrings.h>

#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

class Welcome : public ::testing::Test {
protected:
    // The callbacks capture the fixture by pointer, so the window must not outlive it; a test
    // holds the returned pointer as a local, which goes first.
    std::unique_ptr<WelcomeWindow> make()
    {
        WelcomeWindow::Services services;
        services.recentDocuments = [this] { return recent; };
        services.openDocument = [this](const QString &path, std::function<void(bool)> done) {
            log.append(u"open "_s + path);
            // Answers before openDocument returns, so that a test can check the window's
            // visibility right after the key or click.
            done(opens);
        };
        services.newDocument = [this] { log.append(u"new"_s); };
        services.openExistingDocument = [this] { log.append(u"open existing"_s); };
        services.loadOld = [this] { log.append(u"load old"_s); };
        services.reveal = [this](const QString &path) { log.append(u"reveal "_s + path); };
        auto window = std::make_unique<WelcomeWindow>(defaults, services);
        window->show();
        // EXPECT, since gtest's ASSERT macros return without a value and this function has one to
        // return.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return window;
    }

    // Declared before defaults, whose initializer takes its path from the folder.
    QTemporaryDir folder;
    platform::UserDefaults defaults{folder.filePath(u"defaults.json"_s)};
    QStringList recent;
    QStringList log;
    bool opens = true;
};

TEST_F(Welcome, TheListShowsNamesWithoutTheLastExtensionAndHidesWhenEmpty)
{
    auto window = make();
    EXPECT_TRUE(window->recentArea()->isHidden());
    window->close();

    // The list is filled anew at the next showing. Two dots in "a.b.c" tell cutting at the last
    // one ("a.b") from cutting at the first ("a").
    recent = {u"/data/Payments 2024.tarnwick"_s, u"/data/a.b.c"_s};
    window->show();
    EXPECT_FALSE(window->recentArea()->isHidden());
    ASSERT_EQ(window->recentList()->count(), 2);
    EXPECT_EQ(window->recentList()->item(0)->text(), u"Payments 2024"_s);
    EXPECT_EQ(window->recentList()->item(1)->text(), u"a.b"_s);
}

TEST_F(Welcome, ReturnOrDoubleClickOpensAndClosesOnlyOnSuccess)
{
    recent = {u"/data/a.tarnwick"_s, u"/data/b.tarnwick"_s};
    auto window = make();
    QListWidget *list = window->recentList();

    // Nothing selected: Return does nothing.
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_TRUE(log.isEmpty());

    // A failed opening must leave the window up, with the list still there to choose from.
    opens = false;
    list->setCurrentRow(1);
    QTest::keyClick(list, Qt::Key_Enter);
    EXPECT_EQ(log, QStringList{u"open /data/b.tarnwick"_s});
    EXPECT_TRUE(window->isVisible());

    opens = true;
    const QRect first = list->visualItemRect(list->item(0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first.center());
    // The click before moved the selection from row 1 to row 0, so this opens a.tarnwick; the
    // failed b.tarnwick is still in the log, hence last().
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, first.center());
    EXPECT_EQ(log.last(), u"open /data/a.tarnwick"_s);
    EXPECT_FALSE(window->isVisible());
}

// Tabbed into, the list chooses the row it shows as current, so that Return opens it.
TEST_F(Welcome, ReachedByTabTheListChoosesARowThatReturnOpens)
{
    recent = {u"/data/a.tarnwick"_s, u"/data/b.tarnwick"_s};
    opens = false;
    auto window = make();
    // Qt delivers focus events only in an active window, and the list chooses its row on receiving
    // focus.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QListWidget *list = window->recentList();
    ASSERT_TRUE(list->selectedItems().isEmpty());
    // The reason matters: after the plain setFocus() in the test above, which passes
    // Qt::OtherFocusReason, Return opens nothing.
    list->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(list->selectedItems().size(), 1);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(log, QStringList{u"open /data/a.tarnwick"_s});
}

TEST_F(Welcome, TheMenuOpensAndClosesAtOnceOrRevealsTheFile)
{
    recent = {u"/data/a.tarnwick"_s};
    // Even a failed opening closes the window here, unlike Return in the list: the menu does not
    // wait for the outcome.
    opens = false;
    auto window = make();
    // Row -1 stands for no row and must log nothing; the log below holds row 0 alone.
    window->revealRow(-1);
    window->revealRow(0);
    EXPECT_EQ(log, QStringList{u"reveal /data/a.tarnwick"_s});
    window->openFromMenu(0);
    EXPECT_EQ(log.last(), u"open /data/a.tarnwick"_s);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(Welcome, ATileActsOnlyWhenReleasedOverIt)
{
    auto window = make();
    WelcomeChooseView *tile = window->createNewTile();
    const QPoint inside = tile->rect().center();
    const QPoint outside(tile->width() + 50, inside.y());

    QTest::mousePress(tile, Qt::LeftButton, {}, inside);
    EXPECT_TRUE(tile->isHighlighted());
    // A drag: no button changes with this event, while the left one is still held.
    QMouseEvent moveOut(QEvent::MouseMove, outside, tile->mapToGlobal(outside), Qt::NoButton,
                        Qt::LeftButton, {});
    QApplication::sendEvent(tile, &moveOut);
    EXPECT_FALSE(tile->isHighlighted());
    QTest::mouseRelease(tile, Qt::LeftButton, {}, outside);
    EXPECT_TRUE(log.isEmpty());
    EXPECT_TRUE(window->isVisible());

    QTest::mousePress(tile, Qt::LeftButton, {}, inside);
    QTest::mouseRelease(tile, Qt::LeftButton, {}, inside);
    EXPECT_FALSE(tile->isHighlighted());
    EXPECT_EQ(log, QStringList{u"new"_s});
    EXPECT_FALSE(window->isVisible());

    window->show();
    QTest::mouseClick(window->openExistingTile(), Qt::LeftButton);
    QTest::mouseClick(window->loadOldTile(), Qt::LeftButton);
    // The outer parentheses keep the preprocessor from taking the commas in the braces as
    // separators of macro arguments.
    EXPECT_EQ(log, (QStringList{u"new"_s, u"open existing"_s, u"load old"_s}));
}

TEST_F(Welcome, TheCheckBoxWritesWhetherTheWindowShowsAtStart)
{
    auto window = make();
    // Nothing has been stored yet, so a missing value counts as showing the window.
    EXPECT_TRUE(window->displayThisWindow()->isChecked());
    EXPECT_EQ(window->displayThisWindow()->text(),
              LocalizedStrings::lookup(u"welcome.display_this_window"_s));
    window->displayThisWindow()->click();
    EXPECT_EQ(defaults.value<bool>(u"display_welcome_page"_s), false);
    window->displayThisWindow()->click();
    EXPECT_EQ(defaults.value<bool>(u"display_welcome_page"_s), true);
}

} // namespace
} // namespace tarnwick
