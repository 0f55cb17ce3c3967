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

template<typename Self>
Camt053PostalAddress Camt053PostalAddressDeserializer::make(Self &self)
{
    Camt053CodeOrProprietary type = valueOf(self.m_type);
    return {type.code.isEmpty() ? std::move(type.proprietary) : std::move(type.code),
            valueOf(self.m_departament),
            valueOf(self.m_subDepartament),
            valueOf(self.m_street),
            valueOf(self.m_buildingNumber),
            valueOf(self.m_postalCode),
            valueOf(self.m_town),
            valueOf(self.m_countrySubdivision),
            valueOf(self.m_country),
            valueOf(self.m_addressLines),
            Camt053AddressDetails{valueOf(self.m_careOf), valueOf(self.m_buildingName),
                                  valueOf(self.m_floor), valueOf(self.m_unitNumber),
                                  valueOf(self.m_postBox), valueOf(self.m_room),
                                  valueOf(self.m_townLocationName), valueOf(self.m_districtName)}};
}

Camt053PostalAddress Camt053PostalAddressDeserializer::makeElement() const
{
    return make(*this);
}

Camt053PostalAddress Camt053PostalAddressDeserializer::takeElement()
{
    return make(*this);
}

} // namespace tarnwick
