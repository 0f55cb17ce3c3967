#include "loadoldwindowsrouter.h"

#include "loadoldfileswindowsviewcontroller.h"
#include "loadoldroutes.h"
#include "loadoldwindowsscreens.h"

#include <resources/localizedstrings.h>
#include <ui/navigationviewcontroller.h>
#include <ui/storyboardscene.h>

#include <QLineEdit>

using namespace Qt::StringLiterals;

namespace tarnwick {

LoadOldWindowsRouter::LoadOldWindowsRouter(NavigationViewController *navigation)
    : WindowsRouter(navigation)
{}

void LoadOldWindowsRouter::showInstructions()
{
    std::weak_ptr<ImporterDelegate *> alive = weakReference();
    showLoadOldInstructions(*this, LocalizedStrings::loadOldWindowsVersionInstructionsTitle(),
                            LocalizedStrings::loadOldWindowsVersionInstructions(), [this, alive] {
                                if (!alive.expired())
                                    showFiles();
                            });
}

void LoadOldWindowsRouter::showFiles()
{
    showLoadOldFiles(
        *this,
        StoryboardScene::instantiateController(StoryboardScene::LoadOld::oldChooseFilesWin()), this,
        LoadOldFilesViewController::Settings::file({u"qzwin"_s}),
        {LocalizedStrings::loadOldWindowsVersionSelectFileTitle(),
         LocalizedStrings::loadOldWindowsVersionSelectFileWindowsFile(),
         LocalizedStrings::loadOldWindowsVersionSelectFileNewFile()});
}

std::optional<QString> LoadOldWindowsRouter::validateOldFile(const QUrl &url)
{
    return WindowsRouter::validateOldFile(url);
}

void LoadOldWindowsRouter::loadOldFilesViewController(LoadOldFilesViewController *screen,
                                                      const QUrl &oldFile, const QUrl &newFile)
{
    QString password;
    if (auto *windowsScreen = qobject_cast<LoadOldFilesWindowsViewController *>(screen))
        password = windowsScreen->passwordField()->text();
    auto screens = std::make_shared<LoadOldWindowsScreens>(this);
    auto importer = std::make_shared<WindowsImporter>(Importer::Files{oldFile, newFile},
                                                      std::move(password), screens);
    screens->setImporter(importer);
    setImporter(std::move(importer));
}

} // namespace tarnwick
