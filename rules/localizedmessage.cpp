#include "localizedmessage.h"

#include <ui/localizedstrings.h>

namespace tarnwick {

QString LocalizedMessage::text() const
{
    return LocalizedStrings::format(key, arguments);
}

} // namespace tarnwick
