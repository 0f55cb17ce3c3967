/*
 * Reads and writes the fields of a stored address and derives texts from them: the town line, the
 * one-line address, the country's name and the search text. The fields live in the managed
 * object's properties, not in members, so the derived texts are put together from the accessors at
 * each call. The search text is the exception: it is itself a stored property, and after a change
 * of name, town or country code it is out of date until generateSearchString runs again.
 */
#include "address.h"

#include "entityvalues.h"
#include "addresstexts.h"
#include "sharedsearchtexts.h"
#include <platform/store/objectcontext.h>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

// The accessors read these of many objects: each key remembers its property per entity.
namespace addressKey {
const platform::PropertyKey name{u"name"_s};
const platform::PropertyKey street{u"street"_s};
const platform::PropertyKey buildingNo{u"buildingNo"_s};
const platform::PropertyKey postalCode{u"postalCode"_s};
const platform::PropertyKey city{u"city"_s};
const platform::PropertyKey countryCode{u"countryCode"_s};
const platform::PropertyKey searchString{u"searchString"_s};
} // namespace addressKey

} // namespace

platform::FetchRequest Address::fetchRequest()
{
    platform::FetchRequest request;
    request.entityName = entityName.toString();
    return request;
}

std::optional<QString> Address::name() const
{
    return values::text(*this, addressKey::name);
}

void Address::setName(const std::optional<QString> &value)
{
    values::setText(*this, addressKey::name, value);
}

std::optional<QString> Address::street() const
{
    return values::text(*this, addressKey::street);
}

void Address::setStreet(const std::optional<QString> &value)
{
    values::setText(*this, addressKey::street, value);
}

std::optional<QString> Address::buildingNo() const
{
    return values::text(*this, addressKey::buildingNo);
}

void Address::setBuildingNo(const std::optional<QString> &value)
{
    values::setText(*this, addressKey::buildingNo, value);
}

std::optional<QString> Address::postalCode() const
{
    return values::text(*this, addressKey::postalCode);
}

void Address::setPostalCode(const std::optional<QString> &value)
{
    values::setText(*this, addressKey::postalCode, value);
}

std::optional<QString> Address::city() const
{
    return values::text(*this, addressKey::city);
}

void Address::setCity(const std::optional<QString> &value)
{
    values::setText(*this, addressKey::city, value);
}

std::optional<QString> Address::countryCode() const
{
    return values::text(*this, addressKey::countryCode);
}

void Address::setCountryCode(const std::optional<QString> &value)
{
    values::setText(*this, addressKey::countryCode, value);
}

std::optional<QString> Address::searchString() const
{
    return values::text(*this, addressKey::searchString);
}

void Address::setSearchString(const std::optional<QString> &value)
{
    values::setText(*this, addressKey::searchString, value);
}

Address *Address::insertNew(platform::ObjectContext &context)
{
    return context.insert<Address>(entityName.toString());
}

Address *Address::copy(platform::ObjectContext *into) const
{
    // Without a given context the copy joins the one of this address; an address outside any
    // context then has nowhere to put it.
    platform::ObjectContext *target = into ? into : context();
    if (!target)
        return nullptr;
    Address *copied = insertNew(*target);
    // A new address has no field set: only those with a text need a setter.
    const auto keep = [copied](void (Address::*set)(const std::optional<QString> &),
                               const std::optional<QString> &value) {
        // A field that is present but empty is copied too; only an absent one is skipped.
        if (value)
            (copied->*set)(value);
    };
    keep(&Address::setCity, city());
    keep(&Address::setCountryCode, countryCode());
    keep(&Address::setName, name());
    keep(&Address::setStreet, street());
    keep(&Address::setPostalCode, postalCode());
    keep(&Address::setBuildingNo, buildingNo());
    // The search text is not carried over; whoever needs it on the copy calls generateSearchString
    // there.
    return copied;
}

QString Address::codeAndCity() const
{
    // The qualification is needed: inside the class the plain name finds this member, which takes
    // no arguments.
    return tarnwick::codeAndCity(postalCode(), city());
}

QString Address::fullAddress() const
{
    QStringList parts;
    // The order here is the order in the text: street "Main Street", number "5" and town "Bern"
    // give "Main Street, 5, Bern".
    for (const std::optional<QString> &part :
         {name(), street(), buildingNo(), postalCode(), city()}) {
        if (values::hasText(part))
            parts.append(*part);
    }
    return parts.join(u", "_s);
}

std::optional<QString> Address::displayCountry() const
{
    // A missing code becomes an empty text, which is not a two-letter code and so gives no name.
    // The lower case does not affect the lookup, which turns the code to upper case itself.
    return countryDisplayName(countryCode().value_or(QString()).toLower());
}

void Address::generateSearchString()
{
    SharedSearchTexts shared;
    generateSearchString(shared);
}

void Address::generateSearchString(SharedSearchTexts &shared)
{
    const std::optional<QString> own = name();
    const std::optional<QString> town = city();
    const QString country = shared.countryName(countryCode());
    // Put together at its exact length: the text is kept until the save.
    QString text;
    // A name or town counts one character more for its space: "Shop", "Bern" and "Switzerland"
    // need 5 + 5 + 11 = 21.
    if (const qsizetype length =
            (own ? own->size() + 1 : 0) + (town ? town->size() + 1 : 0) + country.size();
        length > 0)
        text.reserve(length);
    if (own) {
        text += *own;
        text += u' ';
    }
    if (town) {
        text += *town;
        text += u' ';
    }
    // The country stays a part even when empty, so such a text ends with a space.
    text += country;
    // The setter is called only on a difference. An absent search text differs from an empty one,
    // so it is set then too.
    if (searchString() != text)
        setSearchString(text);
}

} // namespace tarnwick
