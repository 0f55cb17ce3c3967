#include "loadoldzrbaccountsreview.h"

#include "loadoldroutes.h"

#include "importer.h"
#include "importrouter.h"

#include <importwizard/formeredition/qz1importer.h>
#include <model/debitaccount.h>
#include <platform/store/objectcontext.h>
#include <platform/store/persistentstore.h>
#include <ui/navigationviewcontroller.h>

namespace tarnwick {

LoadOldZRBAccountsReview::LoadOldZRBAccountsReview() = default;

LoadOldZRBAccountsReview::~LoadOldZRBAccountsReview() = default;

void LoadOldZRBAccountsReview::setRouter(ImportRouter *router)
{
    m_router = router;
    m_routerAlive = router ? router->weakReference() : std::weak_ptr<ImporterDelegate *>();
}

void LoadOldZRBAccountsReview::review(std::shared_ptr<platform::PersistentStore> store,
                                      const QList<Entry> &entries, Finish finish)
{
    if (m_routerAlive.expired() || !store)
        return;
    const auto fail = [this](const platform::StoreError &error) {
        if (const std::shared_ptr<Importer> &importer = m_router->importer())
            importer->showError(ImportError::fromStoreError(error));
    };
    auto context = platform::ObjectContext::create(std::move(store));
    if (!context) {
        fail(context.error());
        return;
    }
    auto input = std::make_shared<AccountReviewInput>();
    input->context = context->get();
    for (const Entry &entry : entries) {
        auto object = (*context)->existingObject(entry.account);
        if (!object) {
            fail(object.error());
            return;
        }
        input->items.append({dynamic_cast<DebitAccount *>(*object), entry.errors});
    }
    m_context = std::move(*context);
    m_input = input;
    m_finish = std::move(finish);
    showAccountsReview(*m_router, input, weak_from_this());
}

void LoadOldZRBAccountsReview::accountsListDidContinue(LoadOldAccountsListViewController *)
{
    if (!m_input || !m_context || m_routerAlive.expired())
        return;
    // The payments are read in another context: what the review changed must be stored first.
    if (m_context->hasChanges()) {
        if (auto saved = m_context->save(); !saved) {
            if (const std::shared_ptr<Importer> &importer = m_router->importer())
                importer->showError(ImportError::fromStoreError(saved.error()));
            return;
        }
    }
    QList<platform::ObjectId> kept;
    for (const AccountReviewItem &item : std::as_const(m_input->items)) {
        if (item.acc && !item.acc->isDeleted())
            kept.append(item.acc->objectId());
    }
    if (m_finish)
        m_finish(kept);
}

} // namespace tarnwick
