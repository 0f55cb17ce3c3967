#pragma once

#include "storeerror.h"

#include "../expected.h"
#include "tarnwick_platform_export.h"

#include <memory>
#include <mutex>

namespace tarnwick::platform {

class ObjectContext;
class PersistentStore;
namespace sqlite {
class Connection;
}

/// One connection of a store that the short-lived contexts of a writer take in turn. A new
/// connection opens the database, its write-ahead log and its shared memory again and starts
/// with an empty page cache; a writer that comes back often saves that by leaving its connection
/// to the next context. It is a shortcut only: a context that finds no idle connection opens its
/// own, and `close()` never waits for a context that is out. Safe to use from any thread.
class TARNWICK_PLATFORM_EXPORT KeptConnection {
public:
    explicit KeptConnection(std::shared_ptr<PersistentStore> store);
    ~KeptConnection();
    KeptConnection(const KeptConnection &) = delete;
    KeptConnection &operator=(const KeptConnection &) = delete;

    /// A new context on the calling thread, on the idle connection when there is one (which it
    /// then has alone), else on a new one.
    Expected<std::unique_ptr<ObjectContext>, StoreError> context();
    /// Ends `context` and keeps its connection for the next one, unless the keeper is closed,
    /// another holds the connection too, or it still has a transaction or a statement running;
    /// then the connection closes with the context. For work that ended well only: after an
    /// error, let the context go by itself, so that nothing it left behind is taken along.
    void keep(std::unique_ptr<ObjectContext> context);
    /// Closes the idle connection; the connections of contexts still out are not kept.
    void close();
    /// Whether a connection waits for the next context.
    bool hasIdleConnection() const;

private:
    std::shared_ptr<PersistentStore> m_store;
    mutable std::mutex m_mutex;
    std::shared_ptr<sqlite::Connection> m_idle;
    bool m_closed = false;
};

} // namespace tarnwick::platform
