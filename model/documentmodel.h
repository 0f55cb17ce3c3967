#pragma once

#include <platform/store/storemodel.h>

#include <memory>

namespace tarnwick {

/// The managed object model "Document", version 4: fifteen entities, one class each.
std::shared_ptr<const platform::ManagedObjectModel> documentModel();

} // namespace tarnwick
