#include "masterdatatasks.h"

#include <platform/store/objectcontext.h>
#include <rules/masterdatacontext.h>

#include <QDebug>
#include <QThreadPool>

namespace tarnwick {

namespace {

// A pool of its own: callers block while a look-up runs, so look-ups must not queue behind
// work of the global pool that may itself be waiting for them.
QThreadPool &taskPool()
{
    static QThreadPool pool;
    return pool;
}

} // namespace

void performMasterDataBackgroundTask(std::function<void(platform::ObjectContext *context)> work)
{
    std::shared_ptr<platform::PersistentStore> store;
    if (platform::ObjectContext *viewContext = masterDataViewContext())
        store = viewContext->sharedStore();
    taskPool().start([store = std::move(store), work = std::move(work)] {
        if (!store) {
            work(nullptr);
            return;
        }
        auto context = platform::ObjectContext::create(store);
        if (!context) {
            qWarning() << "No master-data context:" << context.error().detail;
            work(nullptr);
            return;
        }
        work(context->get());
    });
}

} // namespace tarnwick
