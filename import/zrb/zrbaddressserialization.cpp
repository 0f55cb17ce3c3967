#include "zrbaddressserialization.h"

#include "zrbconversion.h"

#include <model/address.h>
#include <rules/streetparser.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

using Keys = ZRBPaymentKeys;

ZRBAddressSerialization::AddressKeys
ZRBAddressSerialization::AddressKeys::recipient(bool withCountry)
{
    return {Keys::endAddress1, Keys::endAddress2,
            Keys::endAddress3, Keys::endCity,
            Keys::endZIP,      withCountry ? std::optional(Keys::land) : std::nullopt};
}

ZRBAddressSerialization::AddressKeys ZRBAddressSerialization::AddressKeys::bank(bool withCountry)
{
    return {Keys::bankAddress1, Keys::bankAddress2,
            Keys::bankAddress3, Keys::bankCity,
            Keys::bankZIP,      withCountry ? std::optional(Keys::land) : std::nullopt};
}

ZRBAddressSerialization::AddressKeys ZRBAddressSerialization::AddressKeys::recipientNameOnly()
{
    return {Keys::endAddress1, {}, {}, {}, {}, {}};
}

ZRBAddressSerialization::AddressKeys ZRBAddressSerialization::AddressKeys::bankNameOnly()
{
    return {Keys::bankAddress1, {}, {}, {}, {}, {}};
}

ZRBAddressSerialization::ZRBAddressSerialization(platform::ObjectContext &context)
    : m_context(context)
{}

Address *ZRBAddressSerialization::makeAddress(const CBFReader::Row &row, const AddressKeys &keys)
{
    const auto textOf = [&row](const std::optional<Keys> &key) -> std::optional<QString> {
        return key ? row.text(*key) : std::nullopt;
    };
    Address *address = Address::insertNew(m_context);
    address->setName(textOf(keys.name));
    if (keys.city)
        address->setCity(textOf(keys.city));
    QString streetLine = textOf(keys.street1).value_or(QString());
    if (!streetLine.isEmpty())
        streetLine += u' ';
    streetLine += textOf(keys.street2).value_or(QString());
    const StreetParser street(streetLine);
    address->setStreet(street.street());
    address->setBuildingNo(street.buildingNo());
    if (keys.zip)
        address->setPostalCode(textOf(keys.zip));
    const std::optional<QString> country = textOf(keys.country);
    address->setCountryCode(country ? *country : countryForPostalCode(address->postalCode()));
    return address;
}

} // namespace tarnwick
