#include "iso20022rules.h"

#include "addressviewmodel.h"

#include <model/address.h>
#include <model/storedcodes.h>
#include <yorvel/qzisocodes.h>

#include <algorithm>
#include <array>
#include <utility>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

bool isFilled(const std::optional<QString> &text)
{
    return text && !text->trimmed().isEmpty();
}

bool isTwoASCIILetters(const QString &code)
{
    return code.size() == 2 && std::all_of(code.cbegin(), code.cend(), [](QChar c) {
               return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
           });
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

bool namesBankByIBAN(PaymentKind kind, bool isBIC, const QString &agentID,
                     const Address *bankAddress, bool isSwissIBAN)
{
    return kind == PaymentKind::foreign && isSwissIBAN && agentID.trimmed().isEmpty() &&
           (isBIC || !hasAnyPart(bankAddress));
}

QString fileCountryCode(const QString &code)
{
    if (!isTwoASCIILetters(code))
        return code;
    // The regions ICU and the Unicode tables name apart, which ISO 3166-1 counts to a country.
    static constexpr std::array<std::pair<QStringView, QStringView>, 8> regions = {{
        {u"AC", u"SH"}, // Ascension Island
        {u"CP", u"FR"}, // Clipperton Island
        {u"CQ", u"GG"}, // Sark
        {u"DG", u"IO"}, // Diego Garcia
        {u"EA", u"ES"}, // Ceuta and Melilla
        {u"IC", u"ES"}, // Canary Islands
        {u"TA", u"SH"}, // Tristan da Cunha
        {u"UK", u"GB"}, // the United Kingdom as some write it
    }};
    const QString upper = code.toUpper();
    for (const auto &[region, country] : regions) {
        if (upper == region)
            return country.toString();
    }
    return upper;
}

bool isISO20022CountryCode(const QString &code)
{
    // Two letters are not yet a country: "ZZ" or "XX" from stored data would send the bank
    // looking for a country that does not exist.
    return isTwoASCIILetters(code) &&
           yorvel::QZIsoCodes::sharedIsoCodes().containsCountryCode(code.toUpper());
}

QString postalCodeWithoutCountry(const QString &postalCode, const QString &country)
{
    // Only a country before a hyphen: a code of four digits alone is Swiss to the address
    // model, but nobody wrote that country before it.
    if (!postalCode.contains(u'-'))
        return postalCode;
    const bool liechtenstein =
        postalCode.section(u'-', 0, 0).trimmed().compare(u"FL"_s, Qt::CaseInsensitive) == 0;
    const std::optional<QString> written =
        liechtenstein ? std::optional(u"LI"_s) : AddressViewModel::postalCodeCountry(postalCode);
    if (!written || written->compare(country.trimmed(), Qt::CaseInsensitive) != 0)
        return postalCode;
    const QString rest = postalCode.section(u'-', 1).trimmed();
    // A country with nothing after it is all the user wrote: it stays.
    return rest.isEmpty() ? postalCode : rest;
}

std::optional<QString> iso20022PostalCode(const std::optional<QString> &postalCode,
                                          const QString &fileCountry)
{
    if (!postalCode || fileCountry.isEmpty())
        return postalCode;
    return postalCodeWithoutCountry(*postalCode, fileCountry);
}

} // namespace tarnwick
