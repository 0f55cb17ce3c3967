/*
 * Supplies the start coordinator with its steps, each a lambda that forwards to a member of this
 * object. The lambdas capture `this`, so the object must outlive the coordinator's use of them.
 * The version check runs inside the checks window, and its found item is later read again for the
 * version-update window.
 */
#include "startservices.h"

#include "initializationviewcontroller.h"

#include <masterdata/urldownloader.h>
#include <ui/storyboardscene.h>

#include <chrono>

namespace tarnwick {

StartServices::StartServices(platform::UserDefaults &defaults)
    : m_versionChecker(std::make_shared<URLDownloader>(), defaults)
{}

StartServices::~StartServices() = default;

StartCoordinator::Steps StartServices::steps()
{
    StartCoordinator::Steps steps;
    steps.initialize = [this](auto done) { initialize(std::move(done)); };
    steps.versionUpdate = [this](const InitializationData &data, auto done) {
        // Without an offered version the && stops here: `done` is not passed on and the
        // coordinator continues by itself.
        return data.appUpdateItem &&
               m_versionUpdateCoordinator.start(m_versionChecker.foundItem(), std::move(done));
    };
    steps.masterDataUpdate = [this](const ExternalDataUpdates &updates, auto done) {
        m_updatesCoordinator.start(updates, std::move(done));
    };
    steps.launchScanner = [this](const QString &path) { return m_scannerCompanion.launch(path); };
    return steps;
}

bool StartServices::endScanner()
{
    // With the forced end's further wait of up to one second, this can block for about three
    // seconds.
    return m_scannerCompanion.end(std::chrono::seconds(2));
}

void StartServices::initialize(std::function<void(InitializationData)> done)
{
    std::unique_ptr<QWidget> made =
        StoryboardScene::instantiateWindowController(StoryboardScene::Welcome::initialChecks());
    m_initialization = dynamic_cast<InitializationViewController *>(made.get());
    if (!m_initialization)
        qFatal("The checks window is no InitializationViewController");
    // From here the window deletes itself on closing, and the QPointer then turns null.
    made.release();
    m_initialization->setAttribute(Qt::WA_DeleteOnClose);
    m_initialization->setVersionCheck([this](auto answer) {
        m_versionChecker.setCompletion(
            [answer](platform::Result<std::optional<AppUpdateItem>> result) {
                // A failed check and a check that found nothing both answer with no item.
                answer(result && *result ? std::optional(AppcastItem{(*result)->versionString})
                                         : std::nullopt);
            });
        m_versionChecker.checkForUpdateInformation();
    });
    m_initialization->show();
    m_initialization->run([this, done](InitializationData data) {
        // The window may already be gone when the checks end.
        if (m_initialization)
            m_initialization->close();
        done(std::move(data));
    });
}

} // namespace tarnwick
