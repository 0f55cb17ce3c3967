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

    /// Takes name, street, building number, postal code and town of \a address, in this order,
    /// through the setters; none, or a missing text, gives the empty text. The country stays
    /// with the owning model.
    void load(const Address *address);
    /// Writes the model into \a updating, or into a new address of \a context when there is
    /// none, and returns it; a model without content returns \a updating untouched. Without a
    /// country code the country guessed from postal code and town is stored.
    Address *address(Address *updating, platform::ObjectContext &context,
                     const std::optional<QString> &countryCode = std::nullopt) const;

    /// The country this address is stored with where none is given: \a stored's (the address
    /// it updates) while postal code and town are still the ones stored with it, else the one
    /// `guessedCountryCode` finds.
    std::optional<QString> countryFor(const Address *stored) const;

    /// The country of an address by its postal code and town: Switzerland or Liechtenstein
    /// where the postal directory of the master data lists the four-digit code with that town
    /// (without master data, any four-digit code is Swiss); otherwise a two-letter country code
    /// the user wrote before a hyphen ("DE-50667"); none for anything else, a Vienna 1010 as
    /// much as a Köln 50667, so that no file names a country the user did not give.
    static std::optional<QString> guessedCountryCode(const std::optional<QString> &postalCode,
                                                     const QString &town);
    /// The country of a postal code alone: a four-digit code the postal directory lists, else
    /// Switzerland; a country written before a hyphen; none else. What a QR bill's parties are
    /// stored with, whose bill names their country.
    static std::optional<QString> postalCodeCountry(const std::optional<QString> &postalCode);

private:
    void set(Observable<QString> AddressViewModel::*field,
             void (AddressViewModel::*setter)(const QString &), const QString &value);

    QPointer<platform::UndoManager> m_undoManager;
    Observable<QString> m_name;
    Observable<QString> m_street;
    Observable<QString> m_buildingNo;
    Observable<QString> m_postalCode;
    Observable<QString> m_city;
};

} // namespace tarnwick
