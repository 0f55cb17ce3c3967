#pragma once

#include "externaldataentity.h"
#include "externaldatastore.h"

#include <platform/result.h>

#include <QPointer>
#include <QUrl>

#include <array>
#include <functional>
#include <memory>

class QObject;

namespace tarnwick {

class Downloader;
class MasterDataStore;

/// Owns the master-data store, one update provider per kind and the downloader they share. It
/// lives as long as the program: updates still running when it goes would reach no provider.
class ExternalDataHelper {
public:
    enum class Error { storeUnavailable };

    /// Opens the store side; a store that cannot be opened is its own business to make anew.
    using StoreOpener = std::function<platform::Result<std::shared_ptr<ExternalDataStore>>()>;
    /// Builds the provider of one kind.
    using ProviderMaker = std::function<std::unique_ptr<ExternalDataEntity>(
        ExternalData kind, std::shared_ptr<Downloader> downloader,
        std::shared_ptr<ExternalDataStore> store, const QUrl &baseAddress)>;
    using Loaded = std::function<void(std::optional<platform::Error> error)>;

    ExternalDataHelper(std::shared_ptr<Downloader> downloader, QUrl baseAddress,
                       StoreOpener openStore, ProviderMaker makeProvider);
    /// Cancels what still runs before the providers and the downloader go.
    ~ExternalDataHelper();
    ExternalDataHelper(const ExternalDataHelper &) = delete;
    ExternalDataHelper &operator=(const ExternalDataHelper &) = delete;

    /// Opens the store and builds every provider before `loaded` runs, before this returns. A
    /// store that cannot be opened gives `storeUnavailable` and no providers.
    void loadContainer(const Loaded &loaded);
    bool isLoaded() const { return m_store != nullptr; }

    /// The same object for a kind every time; only after a successful `loadContainer`.
    ExternalDataEntity &entity(ExternalData kind) const;
    std::shared_ptr<Downloader> downloader() const { return m_downloader; }
    std::shared_ptr<ExternalDataStore> store() const { return m_store; }
    /// The master-data store with its view context and background tasks, when the store side
    /// is the real one.
    std::shared_ptr<MasterDataStore> masterDataStore() const;
    QUrl baseAddress() const { return m_baseAddress; }

    /// Cancels every provider in kind order, then the shared downloader's downloads.
    void cancelAllUpdates();

    /// Fills every set from the copies listed in `updates`. A failure of a set goes to
    /// `presentError`, and once all have ended `didLoad` runs; both run on the main thread and
    /// only while `owner` exists.
    void applyBundledUpdates(const ExternalDataUpdates &updates,
                             std::shared_ptr<Downloader> downloader, QObject *owner,
                             std::function<void(const platform::Error &)> presentError,
                             std::function<void()> didLoad);

    static QString errorDomain();
    static platform::Error toError(Error error);

    /// Opens "BankMasterData.sqlite" in `folder`.
    static StoreOpener storeOpener(const QString &folder);
    /// The program's instance, made on first use (on the main thread): a `URLDownloader` of its
    /// own, the master-data server and the store in the user's data folder. Its providers come
    /// from the maker set before.
    static ExternalDataHelper &shared();
    static void setSharedProviderMaker(ProviderMaker maker);

private:
    std::shared_ptr<Downloader> m_downloader;
    QUrl m_baseAddress;
    StoreOpener m_openStore;
    ProviderMaker m_makeProvider;
    std::shared_ptr<ExternalDataStore> m_store;
    std::array<std::unique_ptr<ExternalDataEntity>, allExternalData.size()> m_providers;
};

/// The provider of `kind` in the program's instance; the same object on every call.
ExternalDataEntity &entity(ExternalData kind);
/// Cancels every set's update and every running server download of the program's instance.
void cancelAllUpdates();

} // namespace tarnwick
