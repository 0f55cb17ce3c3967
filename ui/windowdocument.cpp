#include "windowdocument.h"

#include <platform/store/objectcontext.h>
#include <platform/store/persistentstore.h>
#include <resources/localizedstrings.h>

#include <utility>

using namespace Qt::StringLiterals;

namespace tarnwick {

WindowDocument::~WindowDocument() = default;

bool WindowDocument::isReadOnly() const
{
    const platform::ObjectContext *context = managedObjectContext();
    return context && context->store().isReadOnly();
}

QString WindowDocument::readOnlyReason() const
{
    return LocalizedStrings::lookup(m_heldElsewhere ? u"document.read_only.reason"_s
                                                    : u"document.read_only.reason.released"_s);
}

void WindowDocument::setHeldElsewhere(bool held)
{
    if (std::exchange(m_heldElsewhere, held) != held)
        Q_EMIT readOnlyReasonChanged();
}

} // namespace tarnwick
