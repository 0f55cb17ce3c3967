#include "bankmastercountryfrompostalcode.h"

#include "masterdatalookups.h"

#include <platform/store/objectcontext.h>

namespace tarnwick {

BankMasterCountryFromPostalCode::BankMasterCountryFromPostalCode(platform::ObjectContext *context)
    : m_context(context)
{}

std::optional<QString> BankMasterCountryFromPostalCode::countryCode(const QString &postalCode) const
{
    if (!m_context)
        return std::nullopt;
    return tarnwick::countryCode(postalCode, *m_context);
}

} // namespace tarnwick
