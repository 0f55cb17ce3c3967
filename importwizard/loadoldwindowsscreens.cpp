#include "loadoldwindowsscreens.h"

#include "loadoldroutes.h"
#include "loadoldwindowsaddressesviewcontroller.h"
#include "loadoldwindowschooseclientviewcontroller.h"

#include "importer.h"
#include "importrouter.h"

#include <import/importcontainer.h>
#include <importwizard/formeredition/qz1importer.h>
#include <model/address.h>
#include <model/debitaccount.h>
#include <platform/store/objectcontext.h>
#include <platform/store/persistentstore.h>
#include <ui/navigationviewcontroller.h>
#include <ui/storyboardscene.h>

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
    showReplacingTop(*m_router, std::move(screen));
}

void LoadOldWindowsScreens::reviewAddresses(const QList<DoubtfulAddress> &addresses,
                                            std::function<void()> finished)
{
    std::unique_ptr<platform::ObjectContext> context = makeContext();
    if (!context)
        return;
    QList<ConvertWinAddress> shown;
    for (const DoubtfulAddress &doubtful : addresses) {
        auto object = context->existingObject(doubtful.id);
        if (!object) {
            showError(object.error());
            return;
        }
        ConvertWinAddress address = doubtful.address;
        address.newAddress = dynamic_cast<Address *>(*object);
        shown.append(address);
    }
    m_addressContext = std::move(context);
    auto screen =
        StoryboardScene::instantiateController(StoryboardScene::LoadOld::convertAddresses());
    screen->setContext(m_addressContext.get());
    screen->setAddresses(shown);
    std::weak_ptr<LoadOldWindowsScreens> weak = weak_from_this();
    screen->setDidFinish([weak, finished = std::move(finished)] {
        const std::shared_ptr<LoadOldWindowsScreens> self = weak.lock();
        if (!self || !self->m_addressContext)
            return;
        // The accounts are read in another context and look these addresses up.
        if (self->m_addressContext->hasChanges()) {
            if (auto saved = self->m_addressContext->save(); !saved) {
                self->showError(saved.error());
                return;
            }
        }
        if (finished)
            finished();
    });
    showReplacingTop(*m_router, std::move(screen));
}

std::unique_ptr<platform::ObjectContext> LoadOldWindowsScreens::makeContext()
{
    const std::shared_ptr<Importer> importer = m_importer.lock();
    if (!importer || m_routerAlive.expired() || !importer->container() ||
        importer->container()->persistentStores().isEmpty())
        return nullptr;
    auto context =
        platform::ObjectContext::create(importer->container()->persistentStores().first());
    if (!context) {
        showError(context.error());
        return nullptr;
    }
    return std::move(*context);
}

void LoadOldWindowsScreens::reviewAccounts(
    const QList<Account> &accounts, std::function<void(const QList<Account> &kept)> continued)
{
    std::unique_ptr<platform::ObjectContext> context = makeContext();
    if (!context)
        return;
    auto input = std::make_shared<AccountReviewInput>();
    input->context = context.get();
    for (const Account &account : accounts) {
        auto object = context->existingObject(account.id);
        if (!object) {
            showError(object.error());
            return;
        }
        input->items.append({dynamic_cast<DebitAccount *>(*object), account.errors});
    }
    m_context = std::move(context);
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
