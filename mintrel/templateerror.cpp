/*
 * Builds the displayed error text, adding the place unless the message already starts with it.
 */
#include "templateerror.h"

using namespace Qt::StringLiterals;

namespace mintrel {

QString TemplateError::description() const
{
    const QString place = u"\"%1\" %2: "_s.arg(file).arg(line);
    if (message.startsWith(place))
        return message;
    return place + message;
}

} // namespace mintrel
