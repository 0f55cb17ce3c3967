#include "csvimportscenes.h"

#include "csverrorlistviewcontroller.h"
#include "csvfinishimportingviewcontroller.h"
#include "csvgeneratingpaymentsviewcontroller.h"
#include "csvpaymentslistviewcontroller.h"

#include <ui/storyboardscene.h>

namespace tarnwick {

void registerCSVImportScenes()
{
    using Import = StoryboardScene::Import;
    StoryboardScene::registerFactory(Import::generatingPayments(), [] {
        return std::make_unique<CSVGeneratingPaymentsViewController>();
    });
    StoryboardScene::registerFactory(
        Import::paymentList(), [] { return std::make_unique<CSVPaymentsListViewController>(); });
    StoryboardScene::registerFactory(Import::errors(),
                                     [] { return std::make_unique<CSVErrorListViewController>(); });
    StoryboardScene::registerFactory(
        Import::finish(), [] { return std::make_unique<CSVFinishImportingViewController>(); });
}

} // namespace tarnwick
