#include <app/appscenes.h>
#include <app/initializationviewcontroller.h>
#include <ui/localizedstrings.h>
#include <ui/storyboardscene.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

TEST(AppScenes, TheStartAndConversionWindowsComeFromTheSceneTable)
{
    registerAppScenes();
    const auto checks =
        StoryboardScene::instantiateWindowController(StoryboardScene::Welcome::initialChecks());
    EXPECT_NE(dynamic_cast<InitializationViewController *>(checks.get()), nullptr);
    const auto migration =
        StoryboardScene::instantiateWindowController(StoryboardScene::MainPageHelpers::migration());
    ASSERT_NE(migration, nullptr);
    const auto updates =
        StoryboardScene::instantiateWindowController(StoryboardScene::Welcome::dataUpdates());
    EXPECT_EQ(updates->windowTitle(), LocalizedStrings::lookup(u"welcome.updates.title"_s));
    for (const SceneDescription &scene : StoryboardScene::scenesWithoutFactory())
        EXPECT_NE(scene.storyboard, StoryboardScene::Welcome::storyboardName());
}

} // namespace
} // namespace tarnwick
