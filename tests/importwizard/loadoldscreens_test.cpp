#include "wizardfixture.h"

#include <importwizard/loadoldbackbutton.h>
#include <importwizard/loadoldinstructionsview.h>
#include <importwizard/loadoldinstructionsviewcontroller.h>
#include <importwizard/loadoldnavigationviewcontroller.h>
#include <importwizard/loadoldprogressviewcontroller.h>
#include <resources/localizedstrings.h>
#include <ui/storyboardscene.h>

#include <QCoreApplication>
#include <QFontMetrics>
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
    // However short the screen's texts, the window is wide enough for its whole title.
    instructions->setWindowPrefix(u"Take Over Data from the Windows Version"_s);
    QCoreApplication::processEvents();
    QFont bold = wizard.navigation->window()->font();
    bold.setBold(true);
    EXPECT_GT(wizard.navigation->window()->width(),
              QFontMetrics(bold).horizontalAdvance(wizard.navigation->window()->windowTitle()) +
                  100);
    QTest::mouseClick(instructions->continueButton(), Qt::LeftButton);
    EXPECT_EQ(continued, 1);
}

TEST(LoadOldProgressViewController, IsTitledAndRunsWithoutAnEnd)
{
    Wizard wizard;
    auto screen = StoryboardScene::instantiateController(StoryboardScene::LoadOld::oldProgress());

    EXPECT_EQ(screen->windowTitle(), LocalizedStrings::loadOldProgressWindowTitle());
    EXPECT_EQ(screen->progressIndicator()->minimum(), 0);
    EXPECT_EQ(screen->progressIndicator()->maximum(), 0);
}

TEST(LoadOldInstructionsView, NumbersTheStepsOfItsText)
{
    LoadOldInstructionsView view;
    const struct {
        const char16_t *text;
        QStringList steps;
    } cases[] = {
        {u"Export your data.", {u"Export your data."_s}},
        {u"${number} Open the program.\n${number}${number}  \n${number}Choose\nExport.",
         {u"Open the program."_s, u"Choose\nExport."_s}},
        {u"  \n ", {}},
        {u"", {}},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        view.setInstructions(text);
        EXPECT_EQ(view.instructions(), text);
        ASSERT_EQ(view.views().size(), c.steps.size());
        for (qsizetype i = 0; i < c.steps.size(); ++i) {
            EXPECT_EQ(view.views().at(i).first->text(), QString::number(i + 1) + u'.');
            EXPECT_EQ(view.views().at(i).second->text(), c.steps.at(i));
        }
    }
    // The texts of all steps start at one column.
    view.setInstructions(u"${number}a${number}b${number}c${number}d${number}e${number}f${number}g"
                         u"${number}h${number}i${number}j"_s);
    view.show();
    EXPECT_EQ(view.views().at(0).second->x(), view.views().at(9).second->x());
}

TEST(LoadOldNavigationViewController, TheBackButtonIsHiddenWhileAnImportRuns)
{
    registerLoadOldScenes();
    LoadOldNavigationViewController navigation;
    navigation.setTransitionDuration(0);
    navigation.setRootController(std::make_unique<StandInScreen>(u"files"_s));
    navigation.show();
    navigation.push(std::make_unique<StandInScreen>(u"accounts"_s),
                    NavigationViewController::WindowResize::Keep,
                    NavigationViewController::Animation::None);
    EXPECT_TRUE(navigation.backButton()->isVisible());

    navigation.push(StoryboardScene::instantiateController(StoryboardScene::LoadOld::oldProgress()),
                    NavigationViewController::WindowResize::Keep,
                    NavigationViewController::Animation::None);
    EXPECT_FALSE(navigation.backButton()->isVisible());
    // Not even the keyboard's way back leaves the running import.
    navigation.backAction();
    EXPECT_EQ(navigation.controllers().size(), 3);
}

TEST(LoadOldBaseViewController, TitleGivenBeforeTheScreenIsShownAppearsWithIt)
{
    Wizard wizard;
    auto screen = std::make_unique<StandInScreen>(u"screen"_s);
    StandInScreen *shown = screen.get();
    shown->setWindowTitle(u"Later"_s);
    EXPECT_EQ(wizard.navigation->window()->windowTitle(), u" \u2013 files"_s);

    wizard.navigation->push(std::move(screen), NavigationViewController::WindowResize::Keep,
                            NavigationViewController::Animation::None);

    // Without a prefix the title still starts with the separator.
    EXPECT_EQ(wizard.navigation->window()->windowTitle(), u" \u2013 Later"_s);
    shown->setWindowPrefix(u"Source"_s);
    EXPECT_EQ(wizard.navigation->window()->windowTitle(), u"Source \u2013 Later"_s);
    EXPECT_TRUE(shown->shouldGoBack());
}

} // namespace
} // namespace tarnwick::test
