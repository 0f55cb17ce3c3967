#pragma once

namespace tarnwick {

namespace platform {
class ObjectContext;
}

/// The context of the master-data store that judging reads on this thread: the one this thread
/// has set with `MasterDataThreadContext`, else the main-thread context that the start sequence
/// opens before any window; null until then.
platform::ObjectContext *masterDataViewContext();
/// Set by whoever opens the master-data store (and by tests); null when it closes.
void setMasterDataViewContext(platform::ObjectContext *context);

/// While it lives, judging on this thread reads the master data through \a context, a context
/// of this thread: the main thread's context cannot be read from a worker, and a rule that
/// found nothing there would judge a payment without its master data. A null \a context
/// changes nothing.
class MasterDataThreadContext {
public:
    explicit MasterDataThreadContext(platform::ObjectContext *context);
    ~MasterDataThreadContext();
    MasterDataThreadContext(const MasterDataThreadContext &) = delete;
    MasterDataThreadContext &operator=(const MasterDataThreadContext &) = delete;

private:
    platform::ObjectContext *m_previous;
};

} // namespace tarnwick
