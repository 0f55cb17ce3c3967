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

} // namespace

platform::ObjectContext *masterDataViewContext()
{
    return viewContext();
}

void setMasterDataViewContext(platform::ObjectContext *context)
{
    viewContext() = context;
}

} // namespace tarnwick
