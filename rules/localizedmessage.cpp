#include "localizedmessage.h"

#include <resources/localizedstrings.h>

namespace tarnwick {

QString LocalizedMessage::text() const
{
    return LocalizedStrings::format(key, arguments);
}

} // namespace tarnwick
