/*
 * Tests the preferences window and the tabbed controller inside it: window size and position when
 * panes switch or grow, the animated change, storing of edits, and reuse of one window. The sizing
 * tests put panes of known size into a plain window, so that the expected geometry follows from
 * their size hints. They wait until the window is exposed before reading its corner, because a
 * window manager may place it while it opens. The remaining tests build the real window from its
 * services.
 */
#include <support/rules/preferencesfixture.h>

#include <model/notificationsettings.h>
#include <notifications/notificationscreator.h>
#include <platform/desktopnotifications/notificationschedule.h>
#include <platform/userdefaults.h>
#include <preferences/notificationspreferences.h>
#include <preferences/preferencesgeneralviewcontroller.h>
#include <preferences/preferenceswindow.h>
#include <resources/localizedstrings.h>

#include <QPointer>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QTabBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace tarnwick {
namespace {

/// A pane that asks for a fixed size.
class SizedPane final : public QWidget {
public:
    explicit SizedPane(QSize size)
        : m_size(size)
    {}
    QSize sizeHint() const override { return m_size; }
    void grow(QSize size)
    {
        m_size = size;
        // Tells the parent layout that the hint has changed; without it nothing would ask for
        // sizeHint() again and no refit would follow.
        updateGeometry();
    }

private:
    QSize m_size;
};

TEST(PreferencesWindow, opensOnTheGeneralPaneWithItsTitles)
{
    PreferencesWindowController window{PreferencesServices{}};
    EXPECT_EQ(window.windowTitle(), LocalizedStrings::preferencesWindowTitle());
    PreferencesViewController *tabs = window.viewController();
    ASSERT_EQ(tabs->paneCount(), 4);
    const QStringList labels = {
        LocalizedStrings::preferencesGeneral(), LocalizedStrings::preferencesUpdates(),
        LocalizedStrings::preferencesExportTitle(), LocalizedStrings::preferencesNewPaymentTitle()};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(tabs->tabBar()->tabText(i), labels.at(i));
    EXPECT_NE(dynamic_cast<PreferencesGeneralViewController *>(tabs->currentPane()), nullptr);

    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.size(), tabs->fittingSize(tabs->currentPane()));
}

TEST(PreferencesWindow, switchingPanesResizesTheWindowAndKeepsItsTopLeftCorner)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *tabs = new PreferencesViewController(&window);
    layout->addWidget(tabs);
    auto *small = new SizedPane(QSize(300, 120));
    auto *tall = new SizedPane(QSize(420, 380));
    tabs->addPane(small, u"small"_s);
    tabs->addPane(tall, u"tall"_s);
    // Without animation the window has its new size as soon as setCurrentIndex() returns, so the
    // checks can follow directly.
    tabs->setAnimationDuration(0ms);
    tabs->setRefitDelay(0ms);
    window.move(120, 80);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.size(), tabs->fittingSize(small));
    // geometry() leaves out the window frame, so the corner compares like with like on each
    // switch.
    const QPoint corner = window.geometry().topLeft();
    const QSize smallSize = window.size();

    tabs->tabBar()->setCurrentIndex(1);
    EXPECT_EQ(tabs->currentPane(), tall);
    EXPECT_EQ(window.geometry().topLeft(), corner);
    EXPECT_EQ(window.size(), tabs->fittingSize(tall));
    // The tab bar adds the same height to both panes and cancels out, leaving the 260 pixels
    // between the hints.
    EXPECT_EQ(window.height() - smallSize.height(), 380 - 120);

    // A pane that grew after it was shown ends at its full size once the refit has run.
    QSignalSpy fitted(tabs, &PreferencesViewController::paneFitted);
    tall->grow(QSize(420, 500));
    ASSERT_TRUE(fitted.wait());
    EXPECT_EQ(window.size(), tabs->fittingSize(tall));
    EXPECT_EQ(window.geometry().topLeft(), corner);

    tabs->tabBar()->setCurrentIndex(0);
    EXPECT_EQ(window.size(), smallSize);
    EXPECT_EQ(window.geometry().topLeft(), corner);
}

// Put at the screen's right edge (where a window manager may place it), the window moves once
// as it opens, to where its widest and tallest panes fit; no switch moves it afterwards.
TEST(PreferencesWindow, opensWhereEveryPaneFitsSoThatNoSwitchMovesIt)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *tabs = new PreferencesViewController(&window);
    layout->addWidget(tabs);
    const QList<SizedPane *> panes = {new SizedPane(QSize(300, 120)),
                                      new SizedPane(QSize(560, 200)),
                                      new SizedPane(QSize(320, 450))};
    for (SizedPane *pane : panes)
        tabs->addPane(pane, u"pane"_s);
    tabs->setAnimationDuration(0ms);
    tabs->setRefitDelay(0ms);
    const QRect available = window.screen()->availableGeometry();
    // The widest pane asks for 560 and the tallest for 450, which leaves 140 and 110 pixels over
    // for the tab bar and the frame.
    ASSERT_GT(available.width(), 700);
    ASSERT_GT(available.height(), 560);
    // Leaves about 320 by 200 pixels to the screen's corner, too little for the 560 wide and the
    // 450 tall pane, so the window has to move when it opens.
    window.move(available.right() - 320, available.bottom() - 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QPoint corner = window.geometry().topLeft();
    // Starting from pane 0, the steps go wider, then narrower but taller, then smaller in both,
    // and jump between the extremes.
    for (int index : {1, 2, 0, 2, 1}) {
        SCOPED_TRACE(index);
        tabs->tabBar()->setCurrentIndex(index);
        EXPECT_EQ(window.size(), tabs->fittingSize(panes.at(index)));
        EXPECT_EQ(window.geometry().topLeft(), corner);
        EXPECT_TRUE(available.contains(window.geometry()));
    }
}

TEST(PreferencesWindow, animatesTheResizeToThePane)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *tabs = new PreferencesViewController(&window);
    layout->addWidget(tabs);
    auto *tall = new SizedPane(QSize(420, 380));
    tabs->addPane(new SizedPane(QSize(300, 120)), u"small"_s);
    tabs->addPane(tall, u"tall"_s);
    tabs->setAnimationDuration(50ms);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    QSignalSpy fitted(tabs, &PreferencesViewController::paneFitted);
    tabs->tabBar()->setCurrentIndex(1);
    ASSERT_TRUE(fitted.wait());
    EXPECT_EQ(fitted.first().first().value<QWidget *>(), tall);
    // The panes fade in once the window has its size, and draw plainly afterwards.
    const QPointer<QWidget> cover = tall->parentWidget()->findChild<QWidget *>(u"paneCover"_s);
    ASSERT_NE(cover, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !cover; }));
    EXPECT_EQ(tall->parentWidget()->graphicsEffect(), nullptr);
    EXPECT_EQ(window.size(), tabs->fittingSize(tall));
}

TEST(PreferencesWindow, leavingTheGeneralPaneOrClosingTheWindowStoresTheNotificationMoment)
{
    test::PreferencesFixture fixture;
    QTemporaryDir folder;
    // Schedule and creator are declared before the window that gets a pointer to the creator, so
    // they are destroyed after it. The file goes into the temporary folder.
    platform::NotificationSchedule schedule(folder.filePath(u"notifications.json"_s), nullptr);
    NotificationsCreator creator(schedule);
    PreferencesServices services;
    services.notificationsCreator = &creator;
    PreferencesWindowController window(services);
    PreferencesViewController *tabs = window.viewController();
    tabs->setAnimationDuration(0ms);
    window.show();
    auto *general = dynamic_cast<PreferencesGeneralViewController *>(tabs->pane(0));
    ASSERT_NE(general, nullptr);
    platform::UserDefaults &defaults = platform::UserDefaults::standard();

    general->notifications()->timePicker()->setTime(QTime(9, 30));
    tabs->tabBar()->setCurrentIndex(3);
    // The time is stored as seconds since midnight: 9 * 3600 + 30 * 60 = 34200.
    EXPECT_EQ(defaults.value<double>(notificationKeys::time), 34200.0);

    tabs->tabBar()->setCurrentIndex(0);
    general->notifications()->daysInAdvance()->setValue(2);
    // The edit is not stored at once: the default still reads 1 until closing the window writes
    // the 2.
    EXPECT_EQ(defaults.value<qint64>(notificationKeys::daysInAdvance), 1);
    window.close();
    EXPECT_EQ(defaults.value<qint64>(notificationKeys::daysInAdvance), 2);
}

TEST(PreferencesWindow, isOneWindowReused)
{
    showPreferencesWindow(PreferencesServices{});
    QWidget *first = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *window = qobject_cast<PreferencesWindowController *>(widget))
            first = window;
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    // Closing only hides the window; the same object must survive, since the second call is
    // expected to show it again and the pointer is used below.
    first->close();
    showPreferencesWindow(PreferencesServices{});
    int windows = 0;
    for (QWidget *widget : QApplication::topLevelWidgets())
        windows += qobject_cast<PreferencesWindowController *>(widget) ? 1 : 0;
    EXPECT_EQ(windows, 1);
    EXPECT_TRUE(first->isVisible());
    first->close();
}

} // namespace
} // namespace tarnwick
