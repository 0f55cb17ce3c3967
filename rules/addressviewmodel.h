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
    /// country code the postal code's guessed country is stored.
    Address *address(Address *updating, platform::ObjectContext &context,
                     const std::optional<QString> &countryCode = std::nullopt) const;

    /// The country of a postal code: a four-digit code is looked up in the master data ("CH"
    /// when it is unknown there); otherwise a two-letter country code before a hyphen.
    static std::optional<QString> guessedCountryCode(const std::optional<QString> &postalCode);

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
