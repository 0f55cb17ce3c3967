#include "addressviewmodel.h"

#include "iso20022rules.h"

#include <model/address.h>
#include <platform/store/objectcontext.h>
#include <platform/undomanager.h>
#include <rules/masterdatacontext.h>
#include <rules/masterdatalookups.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

AddressViewModel::AddressViewModel(platform::UndoManager *undoManager, QObject *parent)
    : QObject(parent)
    , m_undoManager(undoManager)
{}

void AddressViewModel::setUndoManager(platform::UndoManager *undoManager)
{
    m_undoManager = undoManager;
}

void AddressViewModel::set(Observable<QString> AddressViewModel::*field,
                           void (AddressViewModel::*setter)(const QString &), const QString &value)
{
    const QString previous = (this->*field).value();
    (this->*field).setValue(value);
    // Undo calls the same setter, so undoing records the redo. Nothing is compared: an equal
    // value is a step of its own too.
    if (m_undoManager) {
        m_undoManager->registerUndo(this,
                                    [self = QPointer<AddressViewModel>(this), setter, previous] {
                                        if (self)
                                            (self.data()->*setter)(previous);
                                    });
    }
}

void AddressViewModel::setName(const QString &name)
{
    set(&AddressViewModel::m_name, &AddressViewModel::setName, name);
}

void AddressViewModel::setStreet(const QString &street)
{
    set(&AddressViewModel::m_street, &AddressViewModel::setStreet, street);
}

void AddressViewModel::setBuildingNo(const QString &buildingNo)
{
    set(&AddressViewModel::m_buildingNo, &AddressViewModel::setBuildingNo, buildingNo);
}

void AddressViewModel::setPostalCode(const QString &postalCode)
{
    set(&AddressViewModel::m_postalCode, &AddressViewModel::setPostalCode, postalCode);
}

void AddressViewModel::setCity(const QString &city)
{
    set(&AddressViewModel::m_city, &AddressViewModel::setCity, city);
}

bool AddressViewModel::hasContent() const
{
    return !city().isEmpty() || !name().isEmpty() || !postalCode().isEmpty() ||
           !street().isEmpty() || !buildingNo().isEmpty();
}

bool AddressViewModel::isEqual(const AddressViewModel &other) const
{
    return name() == other.name() && street() == other.street() &&
           buildingNo() == other.buildingNo() && postalCode() == other.postalCode() &&
           city() == other.city();
}

bool AddressViewModel::isEqual(const QObject *other) const
{
    const auto *address = qobject_cast<const AddressViewModel *>(other);
    return address && isEqual(*address);
}

void AddressViewModel::load(const Address *address)
{
    const auto text = [address](std::optional<QString> (Address::*read)() const) {
        return address ? (address->*read)().value_or(QString()) : QString();
    };
    setName(text(&Address::name));
    setStreet(text(&Address::street));
    setBuildingNo(text(&Address::buildingNo));
    setPostalCode(text(&Address::postalCode));
    setCity(text(&Address::city));
}

Address *AddressViewModel::address(Address *updating, platform::ObjectContext &context,
                                   const std::optional<QString> &countryCode) const
{
    // An emptied form neither empties nor deletes the stored address.
    if (!hasContent())
        return updating;
    Address *target = updating ? updating : Address::insertNew(context);
    target->setName(name());
    target->setCity(city());
    const std::optional<QString> country = countryCode ? countryCode : countryFor(updating);
    target->setCountryCode(country);
    target->setPostalCode(postalCode());
    target->setStreet(street());
    target->setBuildingNo(buildingNo());
    return target;
}

namespace {

bool isFourDigits(const QString &code)
{
    if (code.size() != 4)
        return false;
    for (const QChar character : code) {
        if (!u"1234567890"_s.contains(character))
            return false;
    }
    return true;
}

// A country of the country table, which holds only the codes a bank file takes.
std::optional<QString> knownCountryCode(const QString &piece)
{
    if (isISO20022CountryCode(piece))
        return piece.toUpper();
    return std::nullopt;
}

} // namespace

std::optional<QString>
AddressViewModel::guessedCountryCode(const std::optional<QString> &postalCode, const QString &town)
{
    if (!postalCode)
        return std::nullopt;
    if (isFourDigits(*postalCode)) {
        platform::ObjectContext *masterData = masterDataViewContext();
        if (!masterData)
            return u"CH"_s;
        return directoryCountry(*postalCode, town, *masterData);
    }
    const QString piece = postalCode->section(u'-', 0, 0).trimmed();
    if (piece.size() != 2)
        return std::nullopt;
    return knownCountryCode(piece);
}

std::optional<QString> AddressViewModel::countryFor(const Address *stored) const
{
    // An address the user left as it was keeps the country it was stored with.
    if (stored) {
        const std::optional<QString> country = stored->countryCode();
        if (country && !country->trimmed().isEmpty() &&
            stored->postalCode().value_or(QString()) == postalCode() &&
            stored->city().value_or(QString()) == city())
            return country;
    }
    return guessedCountryCode(postalCode(), city());
}

std::optional<QString> AddressViewModel::postalCodeCountry(const std::optional<QString> &postalCode)
{
    if (postalCode && isFourDigits(*postalCode)) {
        platform::ObjectContext *masterData = masterDataViewContext();
        const std::optional<QString> found =
            masterData ? countryCode(*postalCode, *masterData) : std::nullopt;
        return found.value_or(u"CH"_s);
    }
    return guessedCountryCode(postalCode, QString());
}

} // namespace tarnwick
