#include "loadoldwizard.h"

#include "loadoldchoosesourceviewcontroller.h"
#include "loadoldnavigationviewcontroller.h"

#include <resources/localizedstrings.h>

namespace tarnwick {

std::unique_ptr<LoadOldNavigationViewController> makeImportWizard()
{
    auto wizard = std::make_unique<LoadOldNavigationViewController>();
    wizard->setWindowTitle(LocalizedStrings::loadOldSourceSelectionWindowTitle());
    wizard->setRootController(std::make_unique<LoadOldChooseSourceViewController>());
    return wizard;
}

LoadOldNavigationViewController *showImportWizard()
{
    LoadOldNavigationViewController *wizard = makeImportWizard().release();
    wizard->setAttribute(Qt::WA_DeleteOnClose);
    wizard->show();
    wizard->raise();
    wizard->activateWindow();
    return wizard;
}

} // namespace tarnwick
