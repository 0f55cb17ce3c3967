#include "loadoldscenes.h"

#include "loadoldinstructionsviewcontroller.h"
#include "loadoldprogressviewcontroller.h"

#include <ui/storyboardscene.h>

namespace tarnwick {

void registerLoadOldScenes()
{
    StoryboardScene::registerFactory(StoryboardScene::LoadOld::oldProgress(), [] {
        return std::make_unique<LoadOldProgressViewController>();
    });
    StoryboardScene::registerFactory(StoryboardScene::LoadOld::loadOldInstructions(), [] {
        return std::make_unique<LoadOldInstructionsViewController>();
    });
}

} // namespace tarnwick
