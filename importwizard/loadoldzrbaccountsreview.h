#pragma once

#include "importerdelegate.h"
#include "loadoldaccountslistviewcontrollerdelegate.h"

#include <importwizard/zrb/zrbaccountsreview.h>

#include <memory>

namespace tarnwick {

namespace platform {
class ObjectContext;
}

class ImportRouter;
struct AccountReviewInput;

/// The ZRB import's account review on the wizard's accounts screen: the accounts are edited in
/// a context of the main thread, and the import goes on with the ones left.
class LoadOldZRBAccountsReview final
    : public ZRBAccountsReview,
      public LoadOldAccountsListViewControllerDelegate,
      public std::enable_shared_from_this<LoadOldZRBAccountsReview> {
public:
    LoadOldZRBAccountsReview();
    ~LoadOldZRBAccountsReview() override;

    /// The router that shows the screen; it owns this review through its importer.
    void setRouter(ImportRouter *router);

    void review(std::shared_ptr<platform::PersistentStore> store, const QList<Entry> &entries,
                Finish finish) override;
    void accountsListDidContinue(LoadOldAccountsListViewController *screen) override;

private:
    ImportRouter *m_router = nullptr;
    std::weak_ptr<ImporterDelegate *> m_routerAlive;
    std::unique_ptr<platform::ObjectContext> m_context;
    std::shared_ptr<AccountReviewInput> m_input;
    Finish m_finish;
};

} // namespace tarnwick
