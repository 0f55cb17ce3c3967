#include "updatescoordinator.h"

#include "versionupdatewindowcontroller.h"

#include <masterdata/externaldatahelper.h>

#include <platform/userdefaults.h>
#include <ui/storyboardscene.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

UpdatesCoordinator::UpdatesCoordinator(QObject *parent)
    : QObject(parent)
{}

UpdatesCoordinator::~UpdatesCoordinator()
{
    delete m_updateDataController.data();
}

void UpdatesCoordinator::start(const ExternalDataUpdates &updates, Finished done)
{
    if (m_updateDataController)
        return;
    std::unique_ptr<QWidget> made =
        StoryboardScene::instantiateWindowController(StoryboardScene::Welcome::dataUpdates());
    auto *controller = dynamic_cast<UpdateDataViewController *>(made.get());
    if (controller) {
        made.release();
    } else {
        // A stand-in registered for the scene would never end: the real window serves.
        made.reset();
        controller = new UpdateDataViewController(ExternalDataHelper::shared(),
                                                  platform::UserDefaults::standard());
    }
    m_updateDataController = controller;
    m_done = std::move(done);
    controller->setUpdates(updates);
    controller->setDelegate(this);
    controller->setWindowModality(Qt::ApplicationModal);
    controller->startUpdates();
    controller->show();
}

void UpdatesCoordinator::finish()
{
    if (UpdateDataViewController *controller = m_updateDataController) {
        controller->setDelegate(nullptr);
        controller->hide();
        // It may be in the middle of one of its own calls.
        controller->deleteLater();
    }
    m_updateDataController = nullptr;
    if (Finished done = std::exchange(m_done, nullptr))
        done();
}

void registerUpdateScenes()
{
    StoryboardScene::registerFactory(StoryboardScene::Welcome::dataUpdates(), [] {
        return std::unique_ptr<QObject>(std::make_unique<UpdateDataViewController>(
            ExternalDataHelper::shared(), platform::UserDefaults::standard()));
    });
    StoryboardScene::registerFactory(StoryboardScene::VersionUpdate::initialScene(), [] {
        return std::unique_ptr<QObject>(
            std::make_unique<VersionUpdateWindowController>(platform::UserDefaults::standard()));
    });
}

} // namespace tarnwick
