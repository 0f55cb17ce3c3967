#include "erroralert.h"

#include <resources/localizedstrings.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

AlertDescription errorAlert(const platform::Error &error)
{
    AlertDescription alert;
    alert.style = AlertDescription::Style::critical;
    const QString description = error.info.value(u"description"_s).toString();
    alert.messageText =
        description.isEmpty() ? u"%1 %2"_s.arg(error.domain).arg(error.code) : description;
    alert.informativeText = error.info.value(u"recoverySuggestion"_s).toString();
    alert.buttons = {LocalizedStrings::lookup(u"general.button.ok"_s)};
    return alert;
}

} // namespace tarnwick
