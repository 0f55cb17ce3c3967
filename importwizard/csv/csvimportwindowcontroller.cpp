#include "csvimportwindowcontroller.h"

#include "csvoptionsviewcontroller.h"

#include <resources/localizedstrings.h>
#include <ui/navigationviewcontroller.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

CSVImportWindowController::CSVImportWindowController(QWidget *parent)
    : DocumentWindowController(LocalizedStrings::generalWindowsCsvImport(), parent)
    , m_navigation(new NavigationViewController(this))
{
    m_navigation->setRootController(std::make_unique<CSVOptionsViewController>());
    setContentViewController(m_navigation);
}

CSVOptionsViewController *CSVImportWindowController::optionsViewController() const
{
    const QList<QWidget *> screens = m_navigation->controllers();
    return screens.isEmpty() ? nullptr : dynamic_cast<CSVOptionsViewController *>(screens.first());
}

void CSVImportWindowController::closeWindowOf(QWidget *screen)
{
    // A screen shown on its own (no frame around it) is its own window.
    if (screen)
        screen->window()->close();
}

} // namespace tarnwick
