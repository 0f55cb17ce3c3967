#include "camt053postaladdress.h"

using namespace Qt::StringLiterals;

namespace tarnwick {

Camt053AddressLine::Camt053AddressLine()
    : XMLStringDeserializer(u"AdrLine"_s)
{}

Camt053PostalAddressDeserializer::Camt053PostalAddressDeserializer(QString key)
    : m_key(std::move(key))
    , m_type(u"AdrTp"_s)
    , m_departament(u"Dept"_s)
    , m_subDepartament(u"SubDept"_s)
    , m_street(u"StrtNm"_s)
    , m_buildingNumber(u"BldgNb"_s)
    , m_postalCode(u"PstCd"_s)
    , m_town(u"TwnNm"_s)
    , m_countrySubdivision(u"CtrySubDvsn"_s)
    , m_country(u"Ctry"_s)
    , m_addressLines(u"AdrLine"_s)
    , m_careOf(u"CareOf"_s)
    , m_buildingName(u"BldgNm"_s)
    , m_floor(u"Flr"_s)
    , m_unitNumber(u"UnitNb"_s)
    , m_postBox(u"PstBx"_s)
    , m_room(u"Room"_s)
    , m_townLocationName(u"TwnLctnNm"_s)
    , m_districtName(u"DstrctNm"_s)
{}

Camt053PostalAddress Camt053PostalAddressDeserializer::makeElement() const
{
    const Camt053CodeOrProprietary type = m_type.makeElement();
    return {type.code.isEmpty() ? type.proprietary : type.code,
            m_departament.element(),
            m_subDepartament.element(),
            m_street.element(),
            m_buildingNumber.element(),
            m_postalCode.element(),
            m_town.element(),
            m_countrySubdivision.element(),
            m_country.element(),
            m_addressLines.makeElement(),
            Camt053AddressDetails{m_careOf.element(), m_buildingName.element(), m_floor.element(),
                                  m_unitNumber.element(), m_postBox.element(), m_room.element(),
                                  m_townLocationName.element(), m_districtName.element()}};
}

} // namespace tarnwick
