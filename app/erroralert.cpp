#include "erroralert.h"

#include <resources/localizedstrings.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

AlertDescription errorAlert(const platform::Error &error)
{
    AlertDescription alert;
    alert.style = AlertDescription::Style::critical;
    const QString description = error.info.value(u"description"_s).toString();
    // A code says nothing to the user: an error without words of its own is an unexpected one.
    alert.messageText =
        description.isEmpty() ? LocalizedStrings::lookup(u"errors.unexpected"_s) : description;
    alert.informativeText = error.info.value(u"recoverySuggestion"_s).toString();
    alert.buttons = {LocalizedStrings::lookup(u"general.button.ok"_s)};
    return alert;
}

} // namespace tarnwick
