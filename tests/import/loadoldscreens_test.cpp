/*
 * Checks the texts of the import wizard's instruction and progress screens and the way a window
 * title is put together. Each test sets up its own Wizard, takes a screen from the storyboard or
 * builds one directly, and reads the titles and widgets back. A shown screen's window title is the
 * prefix, a spaced en dash and the screen's own title.
 */
#include "wizardfixture.h"

#include <import/loadoldinstructionsview.h>
#include <import/loadoldinstructionsviewcontroller.h>
#include <import/loadoldprogressviewcontroller.h>
#include <ui/localizedstrings.h>
#include <ui/storyboardscene.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick::test {
namespace {

TEST(LoadOldInstructionsViewController, ShowsItsTextsUnderTheRoutersTitleAndContinues)
{
    Wizard wizard;
    auto screen =
        StoryboardScene::instantiateController(StoryboardScene::LoadOld::loadOldInstructions());
    // Taken before the move below, because the unique_ptr is empty once the router has the screen.
    LoadOldInstructionsViewController *instructions = screen.get();
    instructions->setStrings({u"Before you start"_s, u"Export your data."_s});
    instructions->updateTexts();
    int continued = 0;
    instructions->setCompletion([&continued] { ++continued; });

    wizard.router->show(std::move(screen), Replacing::No);
    wizard.settle();

    EXPECT_EQ(wizard.navigation->window()->windowTitle(),
              u"Prefix \u2013 "_s + LocalizedStrings::loadOldInstructionsWindowTitle());
    EXPECT_EQ(instructions->titleLabel()->text(), u"Before you start"_s);
    EXPECT_EQ(instructions->instructions()->instructions(), u"Export your data."_s);
    QTest::mouseClick(instructions->continueButton(), Qt::LeftButton);
    EXPECT_EQ(continued, 1);
}

TEST(LoadOldProgressViewController, IsTitledAndRunsWithoutAnEnd)
{
    Wizard wizard;
    auto screen = StoryboardScene::instantiateController(StoryboardScene::LoadOld::oldProgress());

    // This screen is never pushed, so its own title is compared, with neither prefix nor
    // separator.
    EXPECT_EQ(screen->windowTitle(), LocalizedStrings::loadOldProgressWindowTitle());
    // A QProgressBar whose minimum and maximum are both 0 shows a busy indicator instead of a
    // percentage.
    EXPECT_EQ(screen->progressIndicator()->minimum(), 0);
    EXPECT_EQ(screen->progressIndicator()->maximum(), 0);
}

TEST(LoadOldBaseViewController, TitleGivenBeforeTheScreenIsShownAppearsWithIt)
{
    Wizard wizard;
    auto screen = std::make_unique<StandInScreen>(u"screen"_s);
    StandInScreen *shown = screen.get();
    shown->setWindowTitle(u"Later"_s);
    // Naming a screen that is not yet pushed must leave the window with the title of the current
    // one.
    EXPECT_EQ(wizard.navigation->window()->windowTitle(), u" \u2013 files"_s);

    wizard.navigation->push(std::move(screen), NavigationViewController::WindowResize::Keep,
                            NavigationViewController::Animation::None);

    // Without a prefix the title still starts with the separator.
    EXPECT_EQ(wizard.navigation->window()->windowTitle(), u" \u2013 Later"_s);
    // A new prefix reaches the window at once, without another push.
    shown->setWindowPrefix(u"Source"_s);
    EXPECT_EQ(wizard.navigation->window()->windowTitle(), u"Source \u2013 Later"_s);
    EXPECT_TRUE(shown->shouldGoBack());
}

} // namespace
} // namespace tarnwick::test
