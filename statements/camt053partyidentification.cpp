#include "camt053partyidentification.h"

using namespace Qt::StringLiterals;

namespace tarnwick {

Camt053OtherIdentificationDeserializer::Camt053OtherIdentificationDeserializer()
    : m_id(u"Id"_s)
{}

bool Camt053OtherIdentificationDeserializer::didEndElement(QStringView name, QStringView text)
{
    const bool finished = XMLBasePartDeserializer::didEndElement(name, text);
    if (finished && !text.isEmpty()) {
        m_text = keptText(text);
        chargeText(text.size());
    }
    return finished;
}

Camt053GenericIdentificationDeserializer::Camt053GenericIdentificationDeserializer()
    : m_id(u"Id"_s)
    , m_schemeName(u"SchmeNm"_s)
    , m_issuer(u"Issr"_s)
{}

Camt053OrganisationIdentificationDeserializer::Camt053OrganisationIdentificationDeserializer()
    : m_anyBIC(u"AnyBIC"_s)
    , m_bicOrBEI(u"BICOrBEI"_s)
    , m_lei(u"LEI"_s)
{}

Camt053OrganisationIdentification Camt053OrganisationIdentificationDeserializer::makeElement() const
{
    const QString &bic = m_anyBIC.element().isEmpty() ? m_bicOrBEI.element() : m_anyBIC.element();
    return {bic, m_lei.element(), m_others.makeElement()};
}

Camt053DateAndPlaceOfBirthDeserializer::Camt053DateAndPlaceOfBirthDeserializer()
    : m_birthDate(u"BirthDt"_s)
    , m_provinceOfBirth(u"PrvcOfBirth"_s)
    , m_cityOfBirth(u"CityOfBirth"_s)
    , m_countryOfBirth(u"CtryOfBirth"_s)
{}

Camt053PartyIdentificationDeserializer::Camt053PartyIdentificationDeserializer()
    : m_organisation(u"OrgId"_s)
    , m_person(u"PrvtId"_s)
{}

Camt053ContactDetailsDeserializer::Camt053ContactDetailsDeserializer()
    : m_namePrefix(u"NmPrfx"_s)
    , m_name(u"Nm"_s)
    , m_phoneNumber(u"PhneNb"_s)
    , m_mobileNumber(u"MobNb"_s)
    , m_faxNumber(u"FaxNb"_s)
    , m_emailAddress(u"EmailAdr"_s)
{}

Camt053ContactDetails Camt053ContactDetailsDeserializer::makeElement() const
{
    return {m_namePrefix.element(),   m_name.element(),      m_phoneNumber.element(),
            m_mobileNumber.element(), m_faxNumber.element(), m_emailAddress.element(),
            m_other.makeElement()};
}

} // namespace tarnwick
