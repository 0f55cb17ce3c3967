#include "zrbconversion.h"

#include <platform/store/objectcontext.h>
#include <rules/masterdatacontext.h>
#include <rules/masterdatalookups.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

QString countryForPostalCode(const std::optional<QString> &postalCode)
{
    platform::ObjectContext *masterData = masterDataViewContext();
    if (!postalCode || !masterData)
        return u"CH"_s;
    std::optional<QString> country;
    masterData->performAndWait([&] { country = countryCode(*postalCode, *masterData); });
    return country && !country->isEmpty() ? *country : u"CH"_s;
}

} // namespace tarnwick
