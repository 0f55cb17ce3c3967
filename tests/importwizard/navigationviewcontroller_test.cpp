#include "wizardfixture.h"

#include <ui/navigationviewcontroller.h>

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick::test {
namespace {

using Navigation = NavigationViewController;
constexpr auto keep = Navigation::WindowResize::Keep;
constexpr auto animated = Navigation::Animation::Animated;
constexpr auto immediately = Navigation::Animation::None;

std::unique_ptr<QWidget> step(const QString &name)
{
    auto widget = std::make_unique<QWidget>();
    widget->setObjectName(name);
    return widget;
}

QStringList names(const Navigation &navigation)
{
    QStringList list;
    for (const QWidget *controller : navigation.controllers())
        list.append(controller->objectName());
    return list;
}

void settle(Navigation &navigation)
{
    QSignalSpy finished(&navigation, &Navigation::transitionFinished);
    while (navigation.isTransitioning() && finished.wait(5000)) {
    }
}

struct Frame {
    Frame()
    {
        navigation.setTransitionDuration(0);
        navigation.setRootController(step(u"root"_s));
        navigation.show();
    }
    Navigation navigation;
};

TEST(NavigationViewController, RunsTheCompletionWhenTheNewStepIsShown)
{
    Frame frame;
    bool completed = false;

    frame.navigation.push(step(u"next"_s), keep, animated, [&] {
        completed = true;
        EXPECT_EQ(frame.navigation.currentController()->objectName(), u"next"_s);
        EXPECT_TRUE(frame.navigation.isTransitioning());
    });
    EXPECT_TRUE(frame.navigation.isTransitioning());
    EXPECT_FALSE(completed);
    settle(frame.navigation);

    EXPECT_TRUE(completed);
    EXPECT_FALSE(frame.navigation.isTransitioning());
    EXPECT_EQ(names(frame.navigation), QStringList({u"root"_s, u"next"_s}));
    EXPECT_TRUE(frame.navigation.currentController()->isVisible());
    EXPECT_EQ(Navigation::navigationController(frame.navigation.currentController()),
              &frame.navigation);
}

TEST(NavigationViewController, RefusesEveryChangeWhileATransitionRuns)
{
    Frame frame;
    WarningLog log;
    int refusedCompletions = 0;
    auto refused = [&refusedCompletions] { ++refusedCompletions; };

    frame.navigation.push(step(u"next"_s), keep, animated, [&] {
        frame.navigation.push(step(u"from completion"_s), keep, immediately, refused);
    });
    frame.navigation.push(step(u"second"_s), keep, animated, refused);
    frame.navigation.popController(keep, animated, refused);
    frame.navigation.replaceTopController(step(u"other"_s), keep, animated, refused);
    settle(frame.navigation);

    EXPECT_EQ(log.messages().size(), 4);
    EXPECT_EQ(log.messages().first(),
              u"Cannot display controller because it's on transition state right now"_s);
    EXPECT_EQ(refusedCompletions, 0);
    EXPECT_EQ(names(frame.navigation), QStringList({u"root"_s, u"next"_s}));
}

TEST(NavigationViewController, PopShowsTheStepBelowAndReleasesThePoppedOneLater)
{
    Frame frame;
    frame.navigation.push(step(u"next"_s), keep, immediately);
    QPointer<QWidget> popped = frame.navigation.topController();

    frame.navigation.popController(keep, immediately);

    EXPECT_EQ(names(frame.navigation), QStringList{u"root"_s});
    EXPECT_EQ(frame.navigation.currentController()->objectName(), u"root"_s);
    ASSERT_TRUE(popped);
    EXPECT_EQ(Navigation::navigationController(popped), &frame.navigation);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(popped);
}

TEST(NavigationViewController, PoppingTheLastStepLeavesItOnScreen)
{
    Frame frame;

    frame.navigation.popController(keep, immediately);

    EXPECT_TRUE(frame.navigation.controllers().isEmpty());
    ASSERT_TRUE(frame.navigation.currentController());
    EXPECT_EQ(frame.navigation.currentController()->objectName(), u"root"_s);
}

TEST(NavigationViewController, ReplaceSwapsTheTopStep)
{
    Frame frame;
    frame.navigation.push(step(u"next"_s), keep, immediately);

    frame.navigation.replaceTopController(step(u"other"_s), keep, immediately);

    EXPECT_EQ(names(frame.navigation), QStringList({u"root"_s, u"other"_s}));
    EXPECT_EQ(frame.navigation.currentController()->objectName(), u"other"_s);
}

} // namespace
} // namespace tarnwick::test

namespace tarnwick::test {
namespace {

std::unique_ptr<QWidget> sizedStep(const QString &name, QSize size)
{
    auto widget = step(name);
    widget->setMinimumSize(size);
    return widget;
}

TEST(NavigationViewController, FadesTheStepsAndResizesTheWindowOnlyWhenAskedOrTooSmall)
{
    Navigation navigation;
    navigation.setTransitionDuration(40);
    navigation.setRootController(sizedStep(u"root"_s, {200, 150}));
    navigation.show();
    navigation.resize(400, 300);
    const QRect start = navigation.geometry();

    // The old step fades out first, then the new one fades in.
    navigation.push(sizedStep(u"small"_s, {100, 80}), keep, animated);
    QWidget *root = navigation.currentController();
    ASSERT_TRUE(QTest::qWaitFor([root] { return root->graphicsEffect() != nullptr; }, 1000));
    settle(navigation);
    EXPECT_EQ(navigation.currentController()->graphicsEffect(), nullptr);
    // Smaller in both directions and not asked to fit: the window keeps its frame.
    EXPECT_EQ(navigation.geometry(), start);

    // A step that does not fit makes the window take its size, its top edge in place.
    navigation.push(sizedStep(u"wide"_s, {700, 120}), keep, animated);
    settle(navigation);
    EXPECT_GE(navigation.width(), 700);
    EXPECT_EQ(navigation.geometry().top(), start.top());

    // Asked to fit, the window follows a smaller step too.
    const int wide = navigation.width();
    navigation.replaceTopController(sizedStep(u"narrow"_s, {150, 100}),
                                    Navigation::WindowResize::ToFit, animated);
    settle(navigation);
    EXPECT_LT(navigation.width(), wide);
    EXPECT_EQ(navigation.geometry().top(), start.top());
}

} // namespace
} // namespace tarnwick::test
