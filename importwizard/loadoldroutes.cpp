#include "loadoldroutes.h"

#include "loadoldaccountslistviewcontroller.h"
#include "loadoldinstructionsviewcontroller.h"

#include "importrouter.h"

#include <importwizard/formeredition/qz1importer.h>
#include <importwizard/formeredition/qz1router.h>
#include <importwizard/zrb/zrbrouter.h>
#include <resources/localizedstrings.h>
#include <ui/navigationviewcontroller.h>
#include <ui/storyboardscene.h>

namespace tarnwick {

void showLoadOldInstructions(ImportRouter &router, const QString &title, const QString &text,
                             std::function<void()> completion)
{
    auto screen =
        StoryboardScene::instantiateController(StoryboardScene::LoadOld::loadOldInstructions());
    screen->setStrings({title, text});
    screen->updateTexts();
    screen->setCompletion(std::move(completion));
    router.show(std::move(screen), Replacing::No);
}

void showLoadOldFiles(ImportRouter &router, std::unique_ptr<LoadOldFilesViewController> screen,
                      LoadOldFilesViewControllerDelegate *delegate,
                      const LoadOldFilesViewController::Settings &settings,
                      const LoadOldFilesViewController::Strings &strings)
{
    screen->setDelegate(delegate);
    screen->setSettings(settings);
    screen->setStrings(strings);
    screen->updateTexts();
    router.show(std::move(screen), Replacing::No);
}

void showZRBInstructions(ZRBRouter &router)
{
    // The router may be replaced while its instructions are on screen.
    std::weak_ptr<ImporterDelegate *> alive = router.weakReference();
    ZRBRouter *shown = &router;
    showLoadOldInstructions(router, LocalizedStrings::loadOldZrbInstructionsTitle(),
                            LocalizedStrings::loadOldZrbInstructions(), [alive, shown] {
                                if (alive.expired())
                                    return;
                                showLoadOldFiles(*shown,
                                                 StoryboardScene::instantiateController(
                                                     StoryboardScene::LoadOld::oldChooseFiles()),
                                                 shown,
                                                 LoadOldFilesViewController::Settings::directory(),
                                                 {LocalizedStrings::loadOldZrbSelectFileTitle(),
                                                  LocalizedStrings::loadOldZrbSelectFileZrbFile(),
                                                  LocalizedStrings::loadOldZrbSelectFileNewFile()});
                            });
}

void showReplacingTop(ImporterDelegate &router, std::unique_ptr<LoadOldBaseViewController> screen)
{
    NavigationViewController *navigation = router.navigation();
    if (!navigation || !navigation->isTransitioning()) {
        router.show(std::move(screen), Replacing::Yes, {});
        return;
    }
    // A replacement asked for during a transition would be dropped, and the import would stall.
    auto waiting = std::make_shared<std::unique_ptr<LoadOldBaseViewController>>(std::move(screen));
    std::weak_ptr<ImporterDelegate *> alive = router.weakReference();
    QObject::connect(
        navigation, &NavigationViewController::transitionFinished, navigation,
        [alive, waiting] {
            if (const std::shared_ptr<ImporterDelegate *> shown = alive.lock())
                showReplacingTop(**shown, std::move(*waiting));
        },
        Qt::SingleShotConnection);
}

void showAccountsReview(ImporterDelegate &router, std::shared_ptr<AccountReviewInput> input,
                        std::weak_ptr<LoadOldAccountsListViewControllerDelegate> delegate)
{
    auto screen = StoryboardScene::instantiateController(StoryboardScene::LoadOld::oldAccounts());
    LoadOldAccountsListViewController *review = screen.get();
    review->setDelegate(std::move(delegate));
    review->setInput(std::move(input));
    showReplacingTop(router, std::move(screen));
}

void installLoadOldPresenters()
{
    QZ1Router::setSharedFileChoicePresenter(
        [](QZ1Router &router, const QZ1Router::FileChoice &choice) {
            showLoadOldFiles(
                router,
                StoryboardScene::instantiateController(StoryboardScene::LoadOld::oldChooseFiles()),
                &router, LoadOldFilesViewController::Settings::file(choice.extensions),
                {choice.title, choice.oldFile, choice.newFile});
        });
    QZ1Importer::setSharedReviewPresenter(
        [](QZ1Importer &importer, std::shared_ptr<AccountReviewInput> input) {
            ImporterDelegate *router = importer.delegate();
            if (!router)
                return;
            std::weak_ptr<Importer> delegate = importer.weak_from_this();
            showAccountsReview(*router, std::move(input), delegate);
        });
}

} // namespace tarnwick
