#include "loadoldscenes.h"

#include "loadoldaccountslistviewcontroller.h"
#include "loadoldfilesviewcontroller.h"
#include "loadoldfileswindowsviewcontroller.h"
#include "loadoldinstructionsviewcontroller.h"
#include "loadoldprogressviewcontroller.h"
#include "loadoldroutes.h"
#include "loadoldwindowsaddressesviewcontroller.h"
#include "loadoldwindowschooseclientviewcontroller.h"

#include <importwizard/csv/csvimportscenes.h>
#include <ui/storyboardscene.h>

namespace tarnwick {

void registerLoadOldScenes()
{
    using LoadOld = StoryboardScene::LoadOld;
    StoryboardScene::registerFactory(
        LoadOld::oldProgress(), [] { return std::make_unique<LoadOldProgressViewController>(); });
    StoryboardScene::registerFactory(LoadOld::loadOldInstructions(), [] {
        return std::make_unique<LoadOldInstructionsViewController>();
    });
    StoryboardScene::registerFactory(LoadOld::oldChooseFiles(),
                                     [] { return std::make_unique<LoadOldFilesViewController>(); });
    StoryboardScene::registerFactory(LoadOld::oldChooseFilesWin(), [] {
        return std::make_unique<LoadOldFilesWindowsViewController>();
    });
    StoryboardScene::registerFactory(LoadOld::oldAccounts(), [] {
        return std::make_unique<LoadOldAccountsListViewController>();
    });
    StoryboardScene::registerFactory(LoadOld::clients(), [] {
        return std::make_unique<LoadOldWindowsChooseClientViewController>();
    });
    StoryboardScene::registerFactory(LoadOld::convertAddresses(), [] {
        return std::make_unique<LoadOldWindowsAddressesViewController>();
    });
    installLoadOldPresenters();
    // The CSV import window's screens come from the same table.
    registerCSVImportScenes();
}

} // namespace tarnwick
