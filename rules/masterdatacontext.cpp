#include "masterdatacontext.h"

#include <platform/store/objectcontext.h>

#include <QPointer>

namespace tarnwick {

namespace {

QPointer<platform::ObjectContext> &viewContext()
{
    static QPointer<platform::ObjectContext> context;
    return context;
}

thread_local platform::ObjectContext *threadContext = nullptr;

} // namespace

platform::ObjectContext *masterDataViewContext()
{
    return threadContext ? threadContext : viewContext().data();
}

void setMasterDataViewContext(platform::ObjectContext *context)
{
    viewContext() = context;
}

MasterDataThreadContext::MasterDataThreadContext(platform::ObjectContext *context)
    : m_previous(threadContext)
{
    if (context)
        threadContext = context;
}

MasterDataThreadContext::~MasterDataThreadContext()
{
    threadContext = m_previous;
}

} // namespace tarnwick
