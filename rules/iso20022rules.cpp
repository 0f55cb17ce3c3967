#include "iso20022rules.h"

#include <model/address.h>
#include <yorvel/qzisocodes.h>

#include <algorithm>

namespace tarnwick {

namespace {

bool isFilled(const std::optional<QString> &text)
{
    return text && !text->trimmed().isEmpty();
}

} // namespace

bool hasPostalParts(const Address &address)
{
    return isFilled(address.street()) || isFilled(address.buildingNo()) ||
           isFilled(address.postalCode()) || isFilled(address.city());
}

bool hasAnyPart(const Address *address)
{
    return address && (isFilled(address->name()) || hasPostalParts(*address));
}

bool isISO20022CountryCode(const QString &code)
{
    const bool twoLetters =
        code.size() == 2 && std::all_of(code.cbegin(), code.cend(), [](QChar c) {
            return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
        });
    // Two letters are not yet a country: "ZZ" or "XX" from stored data would send the bank
    // looking for a country that does not exist.
    return twoLetters && yorvel::QZIsoCodes::sharedIsoCodes().containsCountryCode(code.toUpper());
}

} // namespace tarnwick
