#pragma once

#include "externaldata.h"
#include "externaldataentity.h"
#include "externaldatastore.h"

#include <QUrl>

#include <memory>

namespace tarnwick {

class Downloader;

/// The set object of each kind, with its reader and writer, and the bank set's unpacking step.
struct MasterDataProviders {
    /// Fits `ExternalDataHelper::ProviderMaker`.
    static std::unique_ptr<ExternalDataEntity> make(ExternalData kind,
                                                    std::shared_ptr<Downloader> downloader,
                                                    std::shared_ptr<ExternalDataStore> store,
                                                    const QUrl &baseAddress);
    /// Makes the program's `ExternalDataHelper` build its providers with `make`.
    static void registerShared();
};

} // namespace tarnwick
