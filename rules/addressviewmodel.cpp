#include "addressviewmodel.h"

#include <model/address.h>
#include <platform/store/objectcontext.h>
#include <platform/undomanager.h>
#include <rules/masterdatacontext.h>
#include <rules/masterdatalookups.h>

#include <QRegularExpression>

#include <algorithm>
#include <utility>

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
    setGivenCountry(address ? address->countryCode() : std::nullopt);
    m_loadedWithoutCountry = address && !m_given && hasContent();
}

Address *AddressViewModel::address(Address *updating, platform::ObjectContext &context,
                                   const std::optional<QString> &countryCode,
                                   CountryGuess guess) const
{
    // An emptied form neither empties nor deletes the stored address.
    if (!hasContent())
        return updating;
    Address *target = updating ? updating : Address::insertNew(context);
    target->setName(name());
    target->setCity(city());
    target->setCountryCode(countryCode ? countryCode : guessedCountry(guess));
    target->setPostalCode(postalCode());
    target->setStreet(street());
    target->setBuildingNo(buildingNo());
    return target;
}

void AddressViewModel::setGivenCountry(const std::optional<QString> &country)
{
    m_loadedWithoutCountry = false;
    if (!country || country->trimmed().isEmpty()) {
        m_given.reset();
        return;
    }
    m_given = Given{*country, postalCode()};
}

std::optional<QString> AddressViewModel::givenCountry() const
{
    // The town never decides the country, so correcting its spelling keeps it.
    if (m_given && m_given->postalCode == postalCode())
        return m_given->country;
    return std::nullopt;
}

namespace {

bool isFourDigits(const QString &code)
{
    return code.size() == 4 &&
           std::all_of(code.cbegin(), code.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

bool isSameCountry(const std::optional<QString> &found, const QString &given)
{
    return found && found->trimmed().compare(given.trimmed(), Qt::CaseInsensitive) == 0;
}

// What follows a prefix of letters and a hyphen before \a postalCode ("AT-1020", "A-6850");
// none without one.
std::optional<QString> afterPrefix(const QString &postalCode)
{
    static const QRegularExpression prefixed(u"^\\s*[A-Za-z]{1,3}\\s*-\\s*(\\S.*?)\\s*$"_s);
    const QRegularExpressionMatch match = prefixed.match(postalCode);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

// \a postalCode without the country written before it ("AT-1020" is 1020).
QString withoutCountry(const QString &postalCode)
{
    const std::optional<QString> code = afterPrefix(postalCode);
    return code && AddressViewModel::postalCodeCountry(postalCode) ? *code : postalCode;
}

} // namespace

std::optional<QString> AddressViewModel::contradictedCountry() const
{
    return contradictedBy(postalCode());
}

std::optional<QString> AddressViewModel::contradictedBy(const QString &code) const
{
    if (!m_given || m_given->postalCode == code)
        return std::nullopt;
    const std::optional<QString> found = postalCodeCountry(code);
    if (isSameCountry(found, m_given->country))
        return std::nullopt;
    // A country written before the new code is the user's own choice.
    if (found && !isFourDigits(code))
        return std::nullopt;
    // A country the code it was given with showed anyway was no more than that code's: it
    // follows the new one, as it would have been found for it (8001's CH, "FL-9490"'s LI). One
    // the user wrote before a code that shows another or none ("AT-1020", "DE-50667") was the
    // user's own, and stays given.
    if (isSameCountry(postalCodeCountry(withoutCountry(m_given->postalCode)), m_given->country))
        return std::nullopt;
    return m_given->country;
}

std::optional<QString> AddressViewModel::countryForPostalCode(const QString &code) const
{
    if (m_given && m_given->postalCode == code)
        return m_given->country;
    // Where the new code contradicts the country given, the form asks for the country before
    // the code rather than change it unseen.
    if (contradictedBy(code))
        return std::nullopt;
    return postalCodeCountry(code);
}

std::optional<QString> AddressViewModel::guessedCountry(CountryGuess guess) const
{
    if (const std::optional<QString> given = givenCountry())
        return given;
    switch (guess) {
    case CountryGuess::postalCode:
        return countryForPostalCode(postalCode());
    case CountryGuess::listedTown:
        return listedCountryCode(postalCode(), city());
    case CountryGuess::storedBill:
        // Such a creditor went to the bank without a country: only what its code and town show
        // together name one, as loaded or typed anew. Four digits alone would make a Klagenfurt
        // (9020) or a Vienna (1010) typed anew Swiss unseen.
        if (m_loadedWithoutCountry)
            return billCountry(postalCode(), city());
        return countryForPostalCode(postalCode());
    }
    return std::nullopt;
}

std::optional<QString> AddressViewModel::postalCodeCountry(const std::optional<QString> &postalCode)
{
    if (!postalCode)
        return std::nullopt;
    platform::ObjectContext *masterData = masterDataViewContext();
    return tarnwick::postalCodeCountry(*postalCode, [masterData](const QString &code) {
        return masterData ? countryCode(code, *masterData) : std::nullopt;
    });
}

std::optional<QString> AddressViewModel::listedPostalCodeCountry(const QString &postalCode)
{
    const QString code = postalCode.trimmed();
    platform::ObjectContext *masterData = masterDataViewContext();
    if (!masterData || !isFourDigits(code))
        return std::nullopt;
    const QList<PostalTown> towns = postalTowns(code, *masterData);
    if (towns.isEmpty())
        return std::nullopt;
    return towns.front().country;
}

namespace {

// The signs on a country's cars where they differ from its code, long written before its postal
// codes ("A-6850", "D-78467", "FL-9490").
struct Sign {
    QStringView letters;
    QStringView country;
};
constexpr Sign countrySigns[] = {
    {u"A", u"AT"},   {u"B", u"BE"},   {u"D", u"DE"},   {u"E", u"ES"},   {u"F", u"FR"},
    {u"FL", u"LI"},  {u"H", u"HU"},   {u"I", u"IT"},   {u"L", u"LU"},   {u"M", u"MT"},
    {u"N", u"NO"},   {u"P", u"PT"},   {u"S", u"SE"},   {u"V", u"VA"},   {u"SF", u"FI"},
    {u"FIN", u"FI"}, {u"IRL", u"IE"}, {u"EST", u"EE"}, {u"SLO", u"SI"}, {u"SRB", u"RS"},
    {u"MNE", u"ME"}, {u"BIH", u"BA"}, {u"NMK", u"MK"}, {u"RSM", u"SM"}, {u"RUS", u"RU"},
    {u"CDN", u"CA"}, {u"USA", u"US"},
};

// Countries whose own postal codes begin with their letters ("JE2 3AB", "AD500", "KY1-1100"):
// there the letters are no prefix.
constexpr QStringView lettersOfTheCode[] = {u"AD", u"AZ", u"BB", u"IM", u"JE", u"KN",
                                            u"KY", u"LC", u"SO", u"VC", u"VG"};

// Whether \a letters, any case, are \a country's code or the sign on its cars.
bool namesCountry(const QString &letters, const QString &country)
{
    const QString upper = letters.toUpper();
    if (std::find(std::cbegin(lettersOfTheCode), std::cend(lettersOfTheCode), country) !=
        std::cend(lettersOfTheCode))
        return false;
    return upper == country ||
           std::any_of(std::cbegin(countrySigns), std::cend(countrySigns), [&](const Sign &sign) {
               return sign.letters == upper && sign.country == country;
           });
}

// The letters and what follows them where \a postalCode begins with letters before its digits,
// with a blank, a hyphen or nothing between ("A 6850", "AT1020", "FL-9490").
std::optional<std::pair<QString, QString>> lettersBeforeDigits(const QString &postalCode)
{
    static const QRegularExpression joined(u"^\\s*([A-Za-z]{1,3})\\s*-?\\s*(\\d.*?)\\s*$"_s);
    const QRegularExpressionMatch match = joined.match(postalCode);
    if (!match.hasMatch())
        return std::nullopt;
    return std::pair(match.captured(1), match.captured(2));
}

} // namespace

QString AddressViewModel::withoutForeignPrefix(const QString &postalCode, const QString &country)
{
    if (const std::optional<QString> code = afterPrefix(postalCode);
        code && !postalCodeCountry(postalCode))
        return *code;
    // Written with a blank or nothing before the digits ("A 6850", "AT1020"), only the given
    // country's own letters are a prefix: others may begin a postal code of its own, as
    // Manchester's "M1 1AE" or Ottawa's "K1A 0B6", or name a state ("FL 33101" of Miami).
    const auto parts = lettersBeforeDigits(postalCode);
    if (!parts)
        return postalCode;
    if (namesCountry(parts->first, country.trimmed().toUpper()) ||
        prefixedListedCountry(postalCode))
        return parts->second;
    return postalCode;
}

std::optional<QString> AddressViewModel::prefixedListedCountry(const QString &postalCode)
{
    // No other country's postal code reads so.
    const auto parts = lettersBeforeDigits(postalCode);
    if (!parts)
        return std::nullopt;
    const std::optional<QString> listed = listedPostalCodeCountry(parts->second);
    if (!listed || !namesCountry(parts->first, *listed))
        return std::nullopt;
    return listed;
}

std::optional<QString> AddressViewModel::listedCountryCode(const QString &postalCode,
                                                           const QString &town)
{
    platform::ObjectContext *masterData = masterDataViewContext();
    if (!masterData)
        return std::nullopt;
    return directoryCountry(postalCode, town, *masterData);
}

std::optional<QString> AddressViewModel::billCountry(const QString &postalCode, const QString &town)
{
    const QString code = postalCode.trimmed();
    if (isFourDigits(code))
        return listedCountryCode(code, town);
    return AddressViewModel::postalCodeCountry(code);
}

} // namespace tarnwick
