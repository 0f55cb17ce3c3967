#include "documentscenes.h"

#include <importwizard/csv/csvimportwindowcontroller.h>
#include <mainwindow/mainwindowscenes.h>
#include <ui/scenefactory.h>

namespace tarnwick {

void registerDocumentScenes()
{
    registerMainWindowScenes();
    StoryboardScene::registerFactory(StoryboardScene::Import::initialScene(),
                                     sceneFactory<CSVImportWindowController>());
}

} // namespace tarnwick
