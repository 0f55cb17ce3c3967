#pragma once

#include <model/observable/observable.h>
#include <platform/undomanager.h>

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

namespace tarnwick::platform {
class ObjectContext;
}

namespace tarnwick {

class Address;

/// The editable copy of one postal address inside an editor. Each of its five texts announces
/// every assignment, an equal one too, and records its undo when the model has an undo manager.
class AddressViewModel final : public QObject {
    Q_OBJECT
public:
    using TextChanges = std::shared_ptr<EventReference<ValueChange<QString>>>;

    /// Five empty texts; with \a undoManager every setter records its undo.
    explicit AddressViewModel(platform::UndoManager *undoManager, QObject *parent = nullptr);

    platform::UndoManager *undoManager() const { return m_undoManager; }
    void setUndoManager(platform::UndoManager *undoManager);

    QString name() const { return m_name.value(); }
    void setName(const QString &name);
    TextChanges nameChanged() const { return m_name.afterChange(); }
    QString street() const { return m_street.value(); }
    void setStreet(const QString &street);
    TextChanges streetChanged() const { return m_street.afterChange(); }
    QString buildingNo() const { return m_buildingNo.value(); }
    void setBuildingNo(const QString &buildingNo);
    TextChanges buildingNoChanged() const { return m_buildingNo.afterChange(); }
    QString postalCode() const { return m_postalCode.value(); }
    void setPostalCode(const QString &postalCode);
    TextChanges postalCodeChanged() const { return m_postalCode.afterChange(); }
    QString city() const { return m_city.value(); }
    void setCity(const QString &city);
    TextChanges cityChanged() const { return m_city.afterChange(); }

    /// Any of the five texts is not empty.
    bool hasContent() const;
    /// The five texts are equal, letter case included.
    bool isEqual(const AddressViewModel &other) const;
    /// False for anything that is not an address view model.
    bool isEqual(const QObject *other) const;

    /// How the country of an address nobody gave one for is found.
    enum class CountryGuess {
        /// By its postal code alone, as on a form without a country field (`postalCodeCountry`).
        postalCode,
        /// Only where the postal directory lists its town under its postal code, as on a form
        /// whose country field was left empty (`listedCountryCode`).
        listedTown,
        /// As the QR-bill form keeps a creditor an earlier build stored without a country: only
        /// the country its postal code and town give together (`billCountry`), as loaded or
        /// typed anew; for any other address, the postal code's.
        storedBill,
    };

    /// Takes name, street, building number, postal code and town of \a address, in this order,
    /// through the setters; none, or a missing text, gives the empty text. The address's country
    /// stays with the owning model, and is remembered as the one given with this address.
    void load(const Address *address);
    /// Writes the model into \a updating, or into a new address of \a context when there is
    /// none, and returns it; a model without content returns \a updating untouched. Without a
    /// country code the one `guessedCountry(guess)` finds is stored.
    Address *address(Address *updating, platform::ObjectContext &context,
                     const std::optional<QString> &countryCode = std::nullopt,
                     CountryGuess guess = CountryGuess::postalCode) const;

    /// Remembers \a country as given with the address as it stands now: by the stored address
    /// it was loaded from, or by the QR bill it was read from.
    void setGivenCountry(const std::optional<QString> &country);
    /// The country given with this address while its postal code is still the one it was given
    /// with (a corrected street or town keeps it); none otherwise, or where none was given.
    std::optional<QString> givenCountry() const;
    /// The country this address is stored with where the form gives none: the given one, else
    /// the one \a guess finds. Once the postal code is changed, a given country stays where
    /// the new code shows the same country; a country written before the new code ("DE-50667")
    /// wins; a code that shows another country or none (Vienna's 1020 is Swiss by the
    /// postal-code rule, Cologne's 50668 names none) leaves the address without a country until
    /// the user writes it before the code: a country the user cannot see is never changed
    /// behind the user's back. A country that said no more than the postal code it was given
    /// with (8001's CH) follows the code.
    std::optional<QString> guessedCountry(CountryGuess guess) const;
    /// The given country a changed postal code contradicts by the postal-code rule, so that
    /// the address has none until the user writes the country before the code; none otherwise.
    std::optional<QString> contradictedCountry() const;
    /// The country the address would end with on a form without a country field once its
    /// postal code reads \a postalCode, as `guessedCountry(CountryGuess::postalCode)` finds it:
    /// none while \a postalCode contradicts a given country. The town completion offers only
    /// this country's towns, so that a code typed for a foreign address keeps its town.
    std::optional<QString> countryForPostalCode(const QString &postalCode) const;

    /// The country of a postal code alone: a four-digit code is the postal directory's country
    /// for it, Switzerland where the directory does not list it (or where there is no master
    /// data); a country written before a hyphen ("DE-50667", "FL-9490") is that country; none
    /// for anything else. The town's spelling does not count.
    static std::optional<QString> postalCodeCountry(const std::optional<QString> &postalCode);
    /// The country the postal directory lists a four-digit \a postalCode under (Switzerland for
    /// a record without one); none where it does not list the code, or for any other code.
    static std::optional<QString> listedPostalCodeCountry(const QString &postalCode);
    /// \a postalCode without a prefix before a hyphen that names no country ("A-6850", Austria's
    /// old prefix, and "D-78467" are 6850 and 78467), or without \a country's own code or car
    /// sign before its digits however written ("A 6850", "AT1020", "FL 9490" of Liechtenstein),
    /// or Switzerland's or Liechtenstein's before a code the postal directory lists for them
    /// ("FL 9490" of an Austrian address); the code as it is otherwise.
    static QString withoutForeignPrefix(const QString &postalCode, const QString &country);
    /// Switzerland or Liechtenstein where \a postalCode is a code the postal directory lists for
    /// it, written after that country's own letters, with a blank, a hyphen or nothing between
    /// ("FL 9490", "CH8001"); none otherwise.
    static std::optional<QString> prefixedListedCountry(const QString &postalCode);
    /// Switzerland or Liechtenstein where the postal directory of the master data lists \a town
    /// under \a postalCode; none otherwise, a Vienna 1010 as much as a Köln 50667, so that a
    /// form with a country field never fills in a country the user did not choose.
    static std::optional<QString> listedCountryCode(const QString &postalCode, const QString &town);
    /// The country of a bill's creditor stored without one: the country written before its
    /// postal code ("DE-50667"), else the one the postal directory lists \a town under a
    /// four-digit \a postalCode (`listedCountryCode`); never one the four digits alone name
    /// (1010 is Lausanne's and Vienna's).
    static std::optional<QString> billCountry(const QString &postalCode, const QString &town);

private:
    std::optional<QString> contradictedBy(const QString &postalCode) const;

    void set(Observable<QString> AddressViewModel::*field,
             void (AddressViewModel::*setter)(const QString &), const QString &value);

    QPointer<platform::UndoManager> m_undoManager;
    Observable<QString> m_name;
    Observable<QString> m_street;
    Observable<QString> m_buildingNo;
    Observable<QString> m_postalCode;
    Observable<QString> m_city;
    /// The country given with the address, and the postal code it was given with.
    struct Given {
        QString country;
        QString postalCode;
    };
    std::optional<Given> m_given;
    /// Loaded from a stored address with content but without a country.
    bool m_loadedWithoutCountry = false;
};

} // namespace tarnwick
