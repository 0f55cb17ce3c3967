/*
 * Ties the store, the shared downloader and the per-kind update providers together and runs
 * operations over all sets. The store is opened and the providers are built in one loading step,
 * which has to succeed before a provider is asked for or updates are cancelled. Bundled copies are
 * applied to all sets at once, with a shared counter that tells when the last one has ended. The
 * free functions at the end forward to the program-wide instance.
 */
#include "externaldatahelper.h"

#include "downloader.h"
#include "masterdatastore.h"
#include "urldownloader.h"

#include <platform/userdefaults.h>

#include <QObject>

#include <atomic>

using namespace Qt::StringLiterals;

namespace tarnwick {

ExternalDataHelper::ExternalDataHelper(std::shared_ptr<Downloader> downloader, QUrl baseAddress,
                                       StoreOpener openStore, ProviderMaker makeProvider)
    : m_downloader(std::move(downloader))
    , m_baseAddress(std::move(baseAddress))
    , m_openStore(std::move(openStore))
    , m_makeProvider(std::move(makeProvider))
{}

namespace {

// Held inside a function so that it is constructed on first use, whatever the order in which the
// program's other static objects are initialised.
ExternalDataHelper::ProviderMaker &sharedProviderMaker()
{
    static ExternalDataHelper::ProviderMaker maker;
    return maker;
}

} // namespace

// The folder is captured by value, since the opener runs only later, in `loadContainer`.
ExternalDataHelper::StoreOpener ExternalDataHelper::storeOpener(const QString &folder)
{
    return [folder]() -> platform::Result<std::shared_ptr<ExternalDataStore>> {
        auto store = MasterDataStore::open(folder);
        if (!store)
            return platform::Unexpected(store.error());
        return std::shared_ptr<ExternalDataStore>(*store);
    };
}

void ExternalDataHelper::setSharedProviderMaker(ProviderMaker maker)
{
    sharedProviderMaker() = std::move(maker);
}

ExternalDataHelper &ExternalDataHelper::shared()
{
    static ExternalDataHelper helper(
        std::make_shared<URLDownloader>(),
        configuredMasterDataAddress(platform::UserDefaults::standard()),
        storeOpener(MasterDataStore::defaultFolder()),
        [](ExternalData kind, std::shared_ptr<Downloader> downloader,
           std::shared_ptr<ExternalDataStore> store, const QUrl &baseAddress) {
            // The maker is looked up when a provider is built, not when the instance is made, so
            // it may be registered after the first call of `shared` but has to be there before
            // `loadContainer`.
            Q_ASSERT_X(sharedProviderMaker(), "ExternalDataHelper",
                       "the set providers are registered");
            return sharedProviderMaker()(kind, std::move(downloader), std::move(store),
                                         baseAddress);
        });
    return helper;
}

// Null before loading, and also when the opener supplied another kind of store.
std::shared_ptr<MasterDataStore> ExternalDataHelper::masterDataStore() const
{
    return std::dynamic_pointer_cast<MasterDataStore>(m_store);
}

ExternalDataHelper::~ExternalDataHelper()
{
    // Without a loaded store there are no providers, and `entity` would assert.
    if (isLoaded())
        cancelAllUpdates();
}

QString ExternalDataHelper::errorDomain()
{
    return u"ExternalDataHelper.Error"_s;
}

platform::Error ExternalDataHelper::toError(Error error)
{
    return {errorDomain(), static_cast<int>(error), {}};
}

void ExternalDataHelper::loadContainer(const Loaded &loaded)
{
    Q_ASSERT(!isLoaded());
    auto store = m_openStore();
    // The store's own domain and code travel in the error's info. `m_store` stays null, so
    // `isLoaded` remains false and loading may be tried again.
    if (!store) {
        platform::Error error = toError(Error::storeUnavailable);
        error.info.insert(u"underlyingDomain"_s, store.error().domain);
        error.info.insert(u"underlyingCode"_s, store.error().code);
        loaded(error);
        return;
    }
    m_store = *store;
    // All at once, here: later readers on other threads then find them made.
    for (const ExternalData kind : allExternalData)
        m_providers[static_cast<std::size_t>(kind)] =
            m_makeProvider(kind, m_downloader, m_store, m_baseAddress);
    loaded(std::nullopt);
}

ExternalDataEntity &ExternalDataHelper::entity(ExternalData kind) const
{
    const auto &provider = m_providers[static_cast<std::size_t>(kind)];
    Q_ASSERT_X(provider, "ExternalDataHelper::entity", "the store is not open");
    return *provider;
}

void ExternalDataHelper::cancelAllUpdates()
{
    // The flags go up before the downloads are stopped, so a completion set off by `cancelAll`
    // already finds its provider cancelled.
    for (const ExternalData kind : allExternalData)
        entity(kind).cancel();
    m_downloader->cancelAll();
}

void ExternalDataHelper::applyBundledUpdates(
    const ExternalDataUpdates &updates, std::shared_ptr<Downloader> downloader, QObject *owner,
    std::function<void(const platform::Error &)> presentError, std::function<void()> didLoad)
{
    const QPointer<QObject> guardedOwner(owner);
    // Without an owner no set is started and neither callback runs.
    if (!guardedOwner)
        return;
    // The group: one count per set, left from whatever thread the set ends on.
    auto remaining = std::make_shared<std::atomic<int>>(static_cast<int>(allExternalData.size()));
    // The counter starts at the number of all kinds rather than growing as sets start, so a set
    // that ends at once inside `update` cannot bring it to zero early. With three kinds, one of
    // them unlisted, it goes 3, 2, 1, 0 and `didLoad` is posted at 0. The atomic decrement lets
    // exactly one caller see that zero.
    auto leave = [remaining, guardedOwner, didLoad] {
        if (--*remaining != 0)
            return;
        if (guardedOwner)
            QMetaObject::invokeMethod(
                guardedOwner.data(),
                [guardedOwner, didLoad] {
                    // Asked again on delivery, because the owner may have gone while the call was
                    // waiting in the queue.
                    if (guardedOwner)
                        didLoad();
                },
                Qt::QueuedConnection);
    };
    for (const ExternalData kind : allExternalData) {
        const auto found = updates.map.find(kind);
        if (found == updates.map.end()) {
            // An unlisted set still has to be counted off, or `didLoad` would never run.
            leave();
            continue;
        }
        entity(kind).update(
            downloader, found->second,
            [guardedOwner, presentError, leave](std::optional<platform::Error> error) {
                // The error is posted before this set leaves the group. Both callbacks queue to
                // the same owner, so the errors are presented before `didLoad` runs.
                if (error && guardedOwner)
                    QMetaObject::invokeMethod(
                        guardedOwner.data(),
                        [guardedOwner, presentError, error = *error] {
                            if (guardedOwner)
                                presentError(error);
                        },
                        Qt::QueuedConnection);
                leave();
            });
    }
}

ExternalDataEntity &entity(ExternalData kind)
{
    return ExternalDataHelper::shared().entity(kind);
}

void cancelAllUpdates()
{
    ExternalDataHelper::shared().cancelAllUpdates();
}

} // namespace tarnwick
