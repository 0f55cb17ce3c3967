#pragma once

#include "camt053common.h"
#include "xmlarraydeserializer.h"
#include "xmlpartdeserializer.h"

#include <QList>
#include <QString>

#include <array>

namespace tarnwick {

/// One "AdrLine" of a postal address on its own; the address reads its lines through a text
/// list.
class Camt053AddressLine final : public XMLStringDeserializer {
public:
    Camt053AddressLine();
};

/// The parts of an address that the newer editions add and few banks fill.
struct Camt053AddressDetails {
    QString careOf;
    QString buildingName;
    QString floor;
    QString unitNumber;
    QString postBox;
    QString room;
    QString townLocationName;
    QString districtName;

    friend bool operator==(const Camt053AddressDetails &, const Camt053AddressDetails &) = default;
};

struct Camt053PostalAddress {
    QString type;
    QString departament;
    QString subDepartament;
    QString street;
    QString buildingNumber;
    QString postalCode;
    QString town;
    QString countrySubdivision;
    QString country;
    QList<QString> addressLines;
    /// Held apart, and only when the address gives any of them.
    Camt053Rare<Camt053AddressDetails> details;

    friend bool operator==(const Camt053PostalAddress &, const Camt053PostalAddress &) = default;
};

/// Reads a postal address; its type is a code in the older editions and a code or the bank's
/// own text in the newer ones, and `type` is whichever was written.
class Camt053PostalAddressDeserializer final
    : public XMLBasePartDeserializer<Camt053PostalAddress> {
public:
    explicit Camt053PostalAddressDeserializer(QString key);

    QStringView elementKey() const override { return m_key; }
    std::span<XMLPartDeserializerMethods *const> childDeserializers() const override
    {
        return m_children;
    }
    Camt053PostalAddress makeElement() const override;
    Camt053PostalAddress takeElement() override;

private:
    template<typename Self>
    static Camt053PostalAddress make(Self &self);

    QString m_key;
    Camt053CodeOrProprietaryDeserializer m_type;
    XMLStringDeserializer m_departament;
    XMLStringDeserializer m_subDepartament;
    XMLStringDeserializer m_street;
    XMLStringDeserializer m_buildingNumber;
    XMLStringDeserializer m_postalCode;
    XMLStringDeserializer m_town;
    XMLStringDeserializer m_countrySubdivision;
    XMLStringDeserializer m_country;
    XMLTextListDeserializer m_addressLines;
    XMLStringDeserializer m_careOf;
    XMLStringDeserializer m_buildingName;
    XMLStringDeserializer m_floor;
    XMLStringDeserializer m_unitNumber;
    XMLStringDeserializer m_postBox;
    XMLStringDeserializer m_room;
    XMLStringDeserializer m_townLocationName;
    XMLStringDeserializer m_districtName;
    std::array<XMLPartDeserializerMethods *, 18> m_children{&m_type,
                                                            &m_departament,
                                                            &m_subDepartament,
                                                            &m_street,
                                                            &m_buildingNumber,
                                                            &m_postalCode,
                                                            &m_town,
                                                            &m_countrySubdivision,
                                                            &m_country,
                                                            &m_addressLines,
                                                            &m_careOf,
                                                            &m_buildingName,
                                                            &m_floor,
                                                            &m_unitNumber,
                                                            &m_postBox,
                                                            &m_room,
                                                            &m_townLocationName,
                                                            &m_districtName};
};

} // namespace tarnwick
