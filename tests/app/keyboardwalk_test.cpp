/*
 * Goes through the windows that test::everyWindow() yields and checks how each can be used from
 * the keyboard and where it opens. One test follows Tab through a window and compares the
 * resulting chain with reading order; the other opens two instances of the same window and looks
 * at their frames. Both build a window with the factory beside its name, skip a null result and
 * show the window through the fixture's showActive, so that geometry and focus are looked at after
 * pending events have run.
 */
#include "everywindow.h"
#include "tabwalk.h"

#include <mainwindow/mainpagewindowcontroller.h>
#include <ui/documentwindow.h>
#include <ui/mnemonics.h>
#include <ui/screenfit.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

class KeyboardWalk : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::registerEveryScene(); }
    void TearDown() override
    {
        // processEvents() leaves deferred deletions alone, and no event loop runs between tests,
        // so objects handed to deleteLater() would otherwise live on into the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static void showActive(QWidget &window)
    {
        window.show();
        QApplication::setActiveWindow(&window);
        QCoreApplication::processEvents();
    }
};

TEST_F(KeyboardWalk, TabFollowsEveryFormFromTopToBottomAndLeftToRight)
{
    for (const auto &[name, make] : test::everyWindow()) {
        SCOPED_TRACE(name.toStdString());
        const std::unique_ptr<QWidget> window = make();
        if (!window)
            continue;
        showActive(*window);
        QString trap;
        const QList<QWidget *> chain = test::tabChain(*window, trap);
        // A scanner types tabs between the lines of a bill into the one field of its window.
        if (name != u"MainPageHelpers/qr_input") {
            EXPECT_TRUE(trap.isEmpty()) << "Tab stays in " << trap.toStdString();
        }
        const QStringList wrong = test::stepsAgainstReadingOrder(chain, *window);
        EXPECT_TRUE(wrong.isEmpty()) << wrong.join(u"\n"_s).toStdString() << "\nin "
                                     << test::describeChain(chain).toStdString();
        window->close();
    }
}

// Run also on a screen of 1024 × 600 (see the CMake file).
TEST_F(KeyboardWalk, EveryWindowOpensWhollyOnTheScreenAndNeverOnTopOfAnotherOfItsKind)
{
    WindowPlacer placer;
    // A filter sees only events sent after it is installed, so it goes in before the first window
    // is made and shown.
    qApp->installEventFilter(&placer);
    for (const auto &[name, make] : test::everyWindow()) {
        SCOPED_TRACE(name.toStdString());
        const std::unique_ptr<QWidget> first = make();
        // A widget that is no window of its own has no place on the screen to check.
        if (!first || !first->isWindow())
            continue;
        const std::unique_ptr<QWidget> second = make();
        showActive(*first);
        showActive(*second);
        const QRect room = first->screen()->availableGeometry();
        for (const QWidget *window : {first.get(), second.get()}) {
            // The frame includes title bar and borders, and contains() wants all of it inside:
            // with 600 pixels of room from 0, a frame 600 high at y 10 reaches 609 and fails.
            const QRect frame = window->frameGeometry();
            EXPECT_TRUE(room.contains(frame))
                << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                << frame.height() << " on " << room.width() << "x" << room.height();
        }
        // Both windows are still open here; a difference in x or in y is enough.
        EXPECT_NE(first->geometry().topLeft(), second->geometry().topLeft());
        second->close();
        first->close();
    }
    qApp->removeEventFilter(&placer);
}

} // namespace
} // namespace tarnwick
