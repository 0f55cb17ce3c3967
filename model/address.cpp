#include "address.h"

#include "entityvalues.h"
#include "addresstexts.h"
#include <platform/store/objectcontext.h>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace tarnwick {

platform::FetchRequest Address::fetchRequest()
{
    platform::FetchRequest request;
    request.entityName = entityName.toString();
    return request;
}

std::optional<QString> Address::name() const
{
    return values::text(*this, u"name"_s);
}

void Address::setName(const std::optional<QString> &value)
{
    values::setText(*this, u"name"_s, value);
}

std::optional<QString> Address::street() const
{
    return values::text(*this, u"street"_s);
}

void Address::setStreet(const std::optional<QString> &value)
{
    values::setText(*this, u"street"_s, value);
}

std::optional<QString> Address::buildingNo() const
{
    return values::text(*this, u"buildingNo"_s);
}

void Address::setBuildingNo(const std::optional<QString> &value)
{
    values::setText(*this, u"buildingNo"_s, value);
}

std::optional<QString> Address::postalCode() const
{
    return values::text(*this, u"postalCode"_s);
}

void Address::setPostalCode(const std::optional<QString> &value)
{
    values::setText(*this, u"postalCode"_s, value);
}

std::optional<QString> Address::city() const
{
    return values::text(*this, u"city"_s);
}

void Address::setCity(const std::optional<QString> &value)
{
    values::setText(*this, u"city"_s, value);
}

std::optional<QString> Address::countryCode() const
{
    return values::text(*this, u"countryCode"_s);
}

void Address::setCountryCode(const std::optional<QString> &value)
{
    values::setText(*this, u"countryCode"_s, value);
}

std::optional<QString> Address::searchString() const
{
    return values::text(*this, u"searchString"_s);
}

void Address::setSearchString(const std::optional<QString> &value)
{
    values::setText(*this, u"searchString"_s, value);
}

Address *Address::insertNew(platform::ObjectContext &context)
{
    return context.insert<Address>(entityName.toString());
}

Address *Address::copy(platform::ObjectContext *into) const
{
    platform::ObjectContext *target = into ? into : context();
    if (!target)
        return nullptr;
    Address *copied = insertNew(*target);
    copied->setCity(city());
    copied->setCountryCode(countryCode());
    copied->setName(name());
    copied->setStreet(street());
    copied->setPostalCode(postalCode());
    copied->setBuildingNo(buildingNo());
    return copied;
}

QString Address::codeAndCity() const
{
    return tarnwick::codeAndCity(postalCode(), city());
}

QString Address::fullAddress() const
{
    QStringList parts;
    for (const std::optional<QString> &part :
         {name(), street(), buildingNo(), postalCode(), city()}) {
        if (values::hasText(part))
            parts.append(*part);
    }
    return parts.join(u", "_s);
}

std::optional<QString> Address::displayCountry() const
{
    return countryDisplayName(countryCode().value_or(QString()).toLower());
}

void Address::generateSearchString()
{
    const std::optional<QString> code = countryCode();
    const QString country =
        code ? countryDisplayName(code->toUpper()).value_or(QString()) : QString();
    QStringList parts;
    if (const auto text = name())
        parts.append(*text);
    if (const auto town = city())
        parts.append(*town);
    // The country stays a part even when empty, so such a text ends with a space.
    parts.append(country);
    const QString text = parts.join(u' ');
    if (searchString() != text)
        setSearchString(text);
}

} // namespace tarnwick
