#include "masterdatatasks.h"

#include <platform/store/objectcontext.h>
#include <rules/masterdatacontext.h>

#include <QDebug>
#include <QThreadPool>

#include <memory>

namespace tarnwick {

namespace {

// A pool of its own: callers block while a look-up runs, so look-ups must not queue behind
// work of the global pool that may itself be waiting for them.
QThreadPool &taskPool()
{
    static QThreadPool pool;
    return pool;
}

// One context of the master data per worker thread: opening a connection for every look-up
// made checking a document of red slips take seconds. A context of another store is let go;
// the one kept ends with its thread. Look-ups read what they answer from the store afresh.
platform::ObjectContext *workerContext(const std::shared_ptr<platform::PersistentStore> &store)
{
    struct Kept {
        std::weak_ptr<platform::PersistentStore> store;
        std::unique_ptr<platform::ObjectContext> context;
    };
    thread_local Kept kept;
    if (kept.context && kept.store.lock() == store)
        return kept.context.get();
    kept.context.reset();
    auto context = platform::ObjectContext::create(store);
    if (!context) {
        qWarning() << "No master-data context:" << context.error().detail;
        return nullptr;
    }
    kept.store = store;
    kept.context = std::move(*context);
    return kept.context.get();
}

} // namespace

void performMasterDataBackgroundTask(std::function<void(platform::ObjectContext *context)> work)
{
    std::shared_ptr<platform::PersistentStore> store;
    if (platform::ObjectContext *viewContext = masterDataViewContext())
        store = viewContext->sharedStore();
    taskPool().start([store = std::move(store), work = std::move(work)] {
        work(store ? workerContext(store) : nullptr);
    });
}

} // namespace tarnwick
