#include "windowdocument.h"

#include <platform/store/objectcontext.h>
#include <platform/store/persistentstore.h>

namespace tarnwick {

WindowDocument::~WindowDocument() = default;

bool WindowDocument::isReadOnly() const
{
    const platform::ObjectContext *context = managedObjectContext();
    return context && context->store().isReadOnly();
}

} // namespace tarnwick
