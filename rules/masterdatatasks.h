#pragma once

#include <functional>

namespace tarnwick {

namespace platform {
class ObjectContext;
}

/// Runs \a work on a worker thread with a context of that thread over the master-data store (its
/// own connection, so the view context is never touched; kept for the thread's next work). Call it
/// on the thread of the master-data view context. \a work always runs, exactly once: with a null
/// context when the store is not open or cannot be read, so that whoever waits for its answer gets
/// one.
void performMasterDataBackgroundTask(std::function<void(platform::ObjectContext *context)> work);

} // namespace tarnwick
