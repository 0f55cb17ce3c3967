/*
 * Checks that registering the application's scenes gives the scene table a factory for the windows
 * named here. After registerAppScenes() a scene is asked for by its description, and the tests
 * look at the class, the title or the mere existence of what comes back. No document is set up, so
 * these windows must be creatable without one.
 */
#include <accounts/debitaccountswindowcontroller.h>
#include <accounts/debitaccountwindowcontroller.h>
#include <app/appscenes.h>
#include <app/initializationviewcontroller.h>
#include <entry/paymentdetailswindowcontroller.h>
#include <entry/qrinputwindowcontroller.h>
#include <entry/readonlypaymentdetailsviewcontroller.h>
#include <importwizard/csv/csvimportwindowcontroller.h>
#include <mainwindow/layoutpresetswindowcontroller.h>
#include <mainwindow/mainpagewindowcontroller.h>
#include <mainwindow/paymentinstructionswindowcontroller.h>
#include <organise/paymenttemplatesettingswindowcontroller.h>
#include <organise/tagswindowcontroller.h>
#include <resources/localizedstrings.h>
#include <ui/storyboardscene.h>

#include <QLabel>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

TEST(AppScenes, TheStartAndConversionWindowsComeFromTheSceneTable)
{
    // Each test registers the scenes itself, so it can run alone or after the other.
    registerAppScenes();
    const auto checks =
        StoryboardScene::instantiateWindowController(StoryboardScene::Welcome::initialChecks());
    EXPECT_NE(dynamic_cast<InitializationViewController *>(checks.get()), nullptr);
    const auto migration =
        StoryboardScene::instantiateWindowController(StoryboardScene::MainPageHelpers::migration());
    ASSERT_NE(migration, nullptr);
    // The controller is a widget at the same time, and the cast reaches that side of it so the
    // window can be shown and searched.
    auto *migrationWindow = dynamic_cast<QWidget *>(migration.get());
    ASSERT_NE(migrationWindow, nullptr);
    // Needed before the labels are collected, as isVisible() is false for the children of a window
    // that is not shown.
    migrationWindow->show();
    EXPECT_EQ(migrationWindow->windowTitle(), LocalizedStrings::lookup(u"migration.title"_s));
    QStringList shown;
    for (const QLabel *label : migrationWindow->findChildren<QLabel *>())
        if (label->isVisible())
            shown.append(label->text());
    // An exact comparison: any further visible label, or the two in another order, fails the test.
    EXPECT_EQ(shown, (QStringList{LocalizedStrings::lookup(u"migration.title"_s),
                                  LocalizedStrings::lookup(u"migration.description"_s)}));
    const auto updates =
        StoryboardScene::instantiateWindowController(StoryboardScene::Welcome::dataUpdates());
    EXPECT_EQ(updates->windowTitle(), LocalizedStrings::lookup(u"welcome.updates.title"_s));
    // Scenes of other storyboards may still lack a factory, but none of the Welcome storyboard
    // may.
    for (const SceneDescription &scene : StoryboardScene::scenesWithoutFactory())
        EXPECT_NE(scene.storyboard, StoryboardScene::Welcome::storyboardName());
}

TEST(AppScenes, EveryWindowOfADocumentComesFromTheSceneTable)
{
    registerAppScenes();
    using Scene = StoryboardScene;
    // Each yields its class, or the program stops.
    EXPECT_NE(Scene::instantiateController(Scene::MainPage::payments()), nullptr);
    EXPECT_NE(Scene::instantiateController(Scene::MainPage::paymentInstructions()), nullptr);
    // The initial scene of a storyboard has a call of its own, while the other scenes are asked
    // for through instantiateController().
    EXPECT_NE(Scene::instantiateInitialController(Scene::ClientSettings::initialScene()), nullptr);
    EXPECT_NE(Scene::instantiateController(Scene::ClientSettings::templates()), nullptr);
    EXPECT_NE(Scene::instantiateController(Scene::ClientSettings::tags()), nullptr);
    EXPECT_NE(Scene::instantiateController(Scene::LayoutPresets::list()), nullptr);
    EXPECT_NE(Scene::instantiateInitialController(Scene::Import::initialScene()), nullptr);
    EXPECT_NE(Scene::instantiateInitialController(Scene::DebitAccount::initialScene()), nullptr);
    EXPECT_NE(Scene::instantiateController(Scene::Payments::details()), nullptr);
    EXPECT_NE(Scene::instantiateController(Scene::Payments::readonlyDetails()), nullptr);
    const auto qrInput = Scene::instantiateWindowController(Scene::MainPageHelpers::qrInput());
    // Here the class is checked as well, as instantiateWindowController() returns a more general
    // type.
    EXPECT_NE(dynamic_cast<QRInputWindowController *>(qrInput.get()), nullptr);
}

} // namespace
} // namespace tarnwick
