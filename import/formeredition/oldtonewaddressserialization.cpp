#include "oldtonewaddressserialization.h"

#include "oldtonewutils.h"

#include <model/address.h>
#include <rules/streetparser.h>
#include <yorvel/address.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

OldToNewAddressSerialization::OldToNewAddressSerialization(
    platform::ObjectContext &context, std::optional<AddressLimitations> limitations)
    : m_context(context)
    , m_limitations(limitations)
{}

Address *OldToNewAddressSerialization::convert(const yorvel::Address &old) const
{
    auto limited = [this](const std::optional<QString> &text,
                          qsizetype AddressLimitations::*limit) {
        return m_limitations ? OldToNewUtils::cut(text, (*m_limitations).*limit) : text;
    };
    Address *address = Address::insertNew(m_context);
    address->setName(limited(old.name(), &AddressLimitations::name));
    address->setCity(limited(old.town(), &AddressLimitations::city));
    // The second address line has no place in the new address.
    const StreetParser parser(old.address1().value_or(QString()));
    address->setStreet(limited(parser.street(), &AddressLimitations::address));
    address->setBuildingNo(limited(parser.buildingNo(), &AddressLimitations::buildingNumber));
    address->setPostalCode(limited(old.postCode(), &AddressLimitations::postalCode));
    const std::optional<QString> country = old.countryCode();
    address->setCountryCode(country && !country->isEmpty() ? *country : u"CH"_s);
    return address;
}

} // namespace tarnwick
