#include "loadoldwindowsscreens.h"

#include "loadoldroutes.h"
#include "loadoldwindowschooseclientviewcontroller.h"

#include <import/formeredition/qz1importer.h>
#include <import/importcontainer.h>
#include <import/importer.h>
#include <import/importrouter.h>
#include <model/debitaccount.h>
#include <platform/store/objectcontext.h>
#include <platform/store/persistentstore.h>
#include <ui/storyboardscene.h>
#include <ui/navigationviewcontroller.h>

namespace tarnwick {

LoadOldWindowsScreens::LoadOldWindowsScreens(ImportRouter *router)
    : m_router(router)
    , m_routerAlive(router ? router->weakReference() : std::weak_ptr<ImporterDelegate *>())
{}

LoadOldWindowsScreens::~LoadOldWindowsScreens() = default;

void LoadOldWindowsScreens::showError(const platform::StoreError &error)
{
    if (const std::shared_ptr<Importer> importer = m_importer.lock())
        importer->showError(ImportError::fromStoreError(error));
}

void LoadOldWindowsScreens::chooseClient(const QList<Client> &clients,
                                         std::function<void(qint64 client)> chosen)
{
    if (m_routerAlive.expired())
        return;
    auto screen = StoryboardScene::instantiateController(StoryboardScene::LoadOld::clients());
    QList<LoadOldWindowsChooseClientViewController::Item> items;
    for (const Client &client : clients)
        items.append({client.id, client.name});
    screen->setItems(items);
    screen->setDidChoosen(std::move(chosen));
    m_router->show(std::move(screen), Replacing::Yes, {});
}

void LoadOldWindowsScreens::reviewAddresses(const QList<DoubtfulAddress> &,
                                            std::function<void()> finished)
{
    // The addresses keep the split the import made; the user can still correct them in the
    // new document.
    if (finished)
        finished();
}

void LoadOldWindowsScreens::reviewAccounts(
    const QList<Account> &accounts, std::function<void(const QList<Account> &kept)> continued)
{
    const std::shared_ptr<Importer> importer = m_importer.lock();
    if (!importer || m_routerAlive.expired() || !importer->container() ||
        importer->container()->persistentStores().isEmpty())
        return;
    auto context =
        platform::ObjectContext::create(importer->container()->persistentStores().first());
    if (!context) {
        showError(context.error());
        return;
    }
    auto input = std::make_shared<AccountReviewInput>();
    input->context = context->get();
    for (const Account &account : accounts) {
        auto object = (*context)->existingObject(account.id);
        if (!object) {
            showError(object.error());
            return;
        }
        input->items.append({dynamic_cast<DebitAccount *>(*object), account.errors});
    }
    m_context = std::move(*context);
    m_input = input;
    m_accounts = accounts;
    m_continued = std::move(continued);
    showAccountsReview(*m_router, input, weak_from_this());
}

void LoadOldWindowsScreens::accountsListDidContinue(LoadOldAccountsListViewController *)
{
    if (!m_input || !m_context)
        return;
    // The payments are read in another context: what the review changed must be stored first.
    if (m_context->hasChanges()) {
        if (auto saved = m_context->save(); !saved) {
            showError(saved.error());
            return;
        }
    }
    QList<Account> kept;
    for (const AccountReviewItem &item : std::as_const(m_input->items)) {
        if (!item.acc || item.acc->isDeleted())
            continue;
        // The payments are found by the number the Windows edition knew, also when the review
        // mended it.
        for (const Account &account : std::as_const(m_accounts)) {
            if (account.id == item.acc->objectId())
                kept.append(account);
        }
    }
    if (m_continued)
        m_continued(kept);
}

} // namespace tarnwick
