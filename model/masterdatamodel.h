#pragma once

#include <platform/store/storemodel.h>

#include <memory>

namespace tarnwick {

/// The managed object model "BankMasterData": the ten entities of the downloaded master-data
/// sets. Its objects are plain managed objects read by key.
std::shared_ptr<const platform::ManagedObjectModel> masterDataModel();

} // namespace tarnwick
