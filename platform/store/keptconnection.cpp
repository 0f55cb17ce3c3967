/*
 * Lets the short-lived contexts of one store reuse a single open connection. context() takes the
 * idle connection out of its slot, keep() puts one back after checking that nothing else uses it,
 * and close() empties the slot and bars it from being filled again. One mutex guards the slot and
 * the closed flag, while connections are opened and closed outside it.
 */
#include "keptconnection.h"

#include "objectcontext.h"
#include "persistentstore.h"
#include "sqliteconnection.h"

namespace tarnwick::platform {

KeptConnection::KeptConnection(std::shared_ptr<PersistentStore> store)
    : m_store(std::move(store))
{}

KeptConnection::~KeptConnection() = default;

Expected<std::unique_ptr<ObjectContext>, StoreError> KeptConnection::context()
{
    std::shared_ptr<sqlite::Connection> idle;
    {
        std::lock_guard lock(m_mutex);
        idle = std::move(m_idle);
    }
    if (!idle)
        return ObjectContext::create(m_store);
    return std::unique_ptr<ObjectContext>(new ObjectContext(m_store, std::move(idle), nullptr));
}

void KeptConnection::keep(std::unique_ptr<ObjectContext> context)
{
    if (!context)
        return;
    // This copy keeps the connection alive past the end of the context, so a use count of 1 after
    // the reset means that nobody else holds it.
    std::shared_ptr<sqlite::Connection> connection = context->m_connection;
    // The context's statements are finalized with it.
    context.reset();
    // An in-memory store's connection is the one every context shares.
    if (m_store->kind() == PersistentStore::Kind::InMemory || connection.use_count() != 1)
        return;
    {
        std::lock_guard connectionLock(connection->mutex());
        if (!connection->isIdle())
            return;
    }
    std::shared_ptr<sqlite::Connection> replaced;
    {
        std::lock_guard lock(m_mutex);
        if (m_closed)
            return;
        // With two contexts out, the one kept last pushes out the connection of the first.
        replaced = std::exchange(m_idle, std::move(connection));
    }
    // Another context's connection, kept while this one was out, closes outside the lock.
}

void KeptConnection::close()
{
    std::shared_ptr<sqlite::Connection> idle;
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        idle = std::move(m_idle);
    }
}

bool KeptConnection::hasIdleConnection() const
{
    std::lock_guard lock(m_mutex);
    return m_idle != nullptr;
}

} // namespace tarnwick::platform
