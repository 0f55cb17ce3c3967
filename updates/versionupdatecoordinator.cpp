#include "versionupdatecoordinator.h"

#include "versionupdatewindowcontroller.h"

#include <ui/storyboardscene.h>

namespace tarnwick {

VersionUpdateCoordinator::VersionUpdateCoordinator(QObject *parent)
    : QObject(parent)
{}

VersionUpdateCoordinator::~VersionUpdateCoordinator()
{
    delete m_updateDataController.data();
}

bool VersionUpdateCoordinator::start(const std::optional<AppUpdateItem> &item, Finished done)
{
    if (!item)
        return false;
    if (!m_updateDataController)
        m_updateDataController = StoryboardScene::instantiateInitialController(
                                     StoryboardScene::VersionUpdate::initialScene())
                                     .release();
    m_done = std::move(done);
    VersionUpdateViewController *content = m_updateDataController->contentViewController();
    if (m_prepare)
        m_prepare(*content);
    content->setAppcastItem(*item);
    content->setDelegate(this);
    m_updateDataController->setWindowModality(Qt::ApplicationModal);
    m_updateDataController->show();
    return true;
}

void VersionUpdateCoordinator::versionUpdateDidFinish(VersionUpdateViewController &)
{
    finish();
}

void VersionUpdateCoordinator::finish()
{
    if (VersionUpdateWindowController *controller = m_updateDataController) {
        controller->contentViewController()->setDelegate(nullptr);
        controller->hide();
        // The choice that ends it is still running in it.
        controller->deleteLater();
    }
    m_updateDataController = nullptr;
    if (Finished done = std::exchange(m_done, nullptr))
        done();
}

} // namespace tarnwick
