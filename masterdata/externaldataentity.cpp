#include "externaldataentity.h"

using namespace Qt::StringLiterals;

namespace tarnwick {

QString externalDataEntityErrorDomain()
{
    return u"ExternalDataEntityError"_s;
}

platform::Error toError(ExternalDataEntityError error)
{
    return {externalDataEntityErrorDomain(), static_cast<int>(error), {}};
}

} // namespace tarnwick
