#pragma once

namespace tarnwick {

namespace platform {
class ObjectContext;
}

/// The main-thread context of the master-data store, which the start sequence opens before any
/// window; null until then.
platform::ObjectContext *masterDataViewContext();
/// Set by whoever opens the master-data store (and by tests); null when it closes.
void setMasterDataViewContext(platform::ObjectContext *context);

} // namespace tarnwick
