#pragma once

#include "entityroles.h"
#include "scriptingreference.h"

#include <platform/decimal.h>
#include <platform/store/fetchrequest.h>
#include <platform/store/managedobject.h>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace tarnwick::platform {
class ObjectContext;
class Predicate;
} // namespace tarnwick::platform

namespace tarnwick {

/// A postal address; payments and accounts refer to it without a way back.
class Address : public platform::ManagedObject, public Searchable, public Scriptable {
public:
    static constexpr QStringView scriptingClass = u"address";
    static constexpr QStringView entityName = u"Address";
    /// A fetch request for this entity, without predicate or sort.
    static platform::FetchRequest fetchRequest();

    std::optional<QString> name() const;
    void setName(const std::optional<QString> &value);
    std::optional<QString> street() const;
    void setStreet(const std::optional<QString> &value);
    std::optional<QString> buildingNo() const;
    void setBuildingNo(const std::optional<QString> &value);
    std::optional<QString> postalCode() const;
    void setPostalCode(const std::optional<QString> &value);
    std::optional<QString> city() const;
    void setCity(const std::optional<QString> &value);
    std::optional<QString> countryCode() const;
    void setCountryCode(const std::optional<QString> &value);
    std::optional<QString> searchString() const override;
    void setSearchString(const std::optional<QString> &value);

    static Address *insertNew(platform::ObjectContext &context);
    /// A new address with the same six fields in `into` (this one's context when null); none
    /// when there is no context to copy into.
    Address *copy(platform::ObjectContext *into = nullptr) const;

    QString codeAndCity() const;
    /// Name, street, building number, postal code and town, those there are, joined by ", ".
    QString fullAddress() const;
    /// The country's name in the current locale; none when the locale knows none.
    std::optional<QString> displayCountry() const;
    void generateSearchString() override;
    void generateSearchString(SharedSearchTexts &shared) override;
};

} // namespace tarnwick
