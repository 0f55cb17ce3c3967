#include "oldtonewaddressserialization.h"

#include <model/address.h>
#include <rules/streetparser.h>
#include <yorvel/address.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

OldToNewAddressSerialization::OldToNewAddressSerialization(platform::ObjectContext &context)
    : m_context(context)
{}

Address *OldToNewAddressSerialization::convert(const yorvel::Address &old) const
{
    Address *address = Address::insertNew(m_context);
    address->setName(old.name());
    address->setCity(old.town());
    const StreetParser parser(old.address1().value_or(QString()));
    address->setStreet(parser.street());
    address->setBuildingNo(parser.buildingNo());
    address->setPostalCode(old.postCode());
    const std::optional<QString> country = old.countryCode();
    address->setCountryCode(country && !country->isEmpty() ? *country : u"CH"_s);
    return address;
}

} // namespace tarnwick
