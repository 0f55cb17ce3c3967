#include "camt053parties.h"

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
{}

Camt053PostalAddress Camt053PostalAddressDeserializer::makeElement() const
{
    return {m_type.element(),           m_departament.element(),
            m_subDepartament.element(), m_street.element(),
            m_buildingNumber.element(), m_postalCode.element(),
            m_town.element(),           m_countrySubdivision.element(),
            m_country.element(),        m_addressLines.makeElement()};
}

namespace detail {

template<typename Value>
Camt053PartyReader<Value>::Camt053PartyReader(QString key)
    : m_key(std::move(key))
    , m_name(u"Nm"_s)
    , m_address(u"PstlAdr"_s)
    , m_id(u"Id"_s)
    , m_countryOfResidence(u"CtryOfRes"_s)
    , m_contactDetails(u"CtctDtls"_s)
{}

template<typename Value>
Value Camt053PartyReader<Value>::makeElement() const
{
    return {m_name.element(), m_address.makeElement(), m_id.element(),
            m_countryOfResidence.element(), m_contactDetails.element()};
}

template class Camt053PartyReader<Camt053Party>;
template class Camt053PartyReader<Camt053InvoiceInfo>;

} // namespace detail

Camt053OtherIdentificationDeserializer::Camt053OtherIdentificationDeserializer()
    : XMLStringDeserializer(u"Othr"_s)
{}

void Camt053OtherIdentificationDeserializer::watchEndElement(QStringView name, QStringView text)
{
    if (m_depthCounter >= 1 && !m_hasIdentification && name == u"Id") {
        m_element = text.toString();
        chargeText(text.size());
        m_hasIdentification = true;
    }
}

bool Camt053OtherIdentificationDeserializer::didEndElement(QStringView name, QStringView text)
{
    const bool finished = didEndLeafElement(name, text);
    if (finished && !m_hasIdentification) {
        m_element = text.toString();
        chargeText(text.size());
    }
    return finished;
}

Camt053IdentificationDeserializer::Camt053IdentificationDeserializer()
    : m_iban(u"IBAN"_s)
{}

Camt053CreditorAccountDeserializer::Camt053CreditorAccountDeserializer()
    : m_name(u"Nm"_s)
{}

Camt053InitiatingPartyDeserializer::Camt053InitiatingPartyDeserializer()
    : m_postalAddress(u"PstlAdr"_s)
{}

Camt053ProprietaryDeserializer::Camt053ProprietaryDeserializer()
    : m_type(u"Tp"_s)
    , m_party(u"Pty"_s)
{}

Camt053RelatedPartiesDeserializer::Camt053RelatedPartiesDeserializer()
    : m_initiatingParty(u"InitgPty"_s)
    , m_debtor(u"Dbtr"_s)
    , m_debtorAccount(u"DbtrAcct"_s)
    , m_ultimateDebtor(u"UltmtDbtr"_s)
    , m_creditor(u"Cdtr"_s)
    , m_creditorAccount(u"CdtrAcct"_s)
    , m_ultimateCreditor(u"UltmtCdtr"_s)
    , m_proprietary(u"Prtry"_s)
{}

Camt053RelatedParties Camt053RelatedPartiesDeserializer::makeElement() const
{
    return {m_initiatingParty.makeElement(),  m_debtor.makeElement(),
            m_debtorAccount.makeElement(),    m_ultimateDebtor.makeElement(),
            m_creditor.makeElement(),         m_creditorAccount.makeElement(),
            m_ultimateCreditor.makeElement(), m_proprietary.makeElement()};
}

Camt053ClearingSystemIDDeserializer::Camt053ClearingSystemIDDeserializer()
    : m_name(u"Nm"_s)
    , m_address(u"PstlAdr"_s)
    , m_other(u"Othr"_s)
{}

Camt053FinancialInstitutionIDDeserializer::Camt053FinancialInstitutionIDDeserializer()
    : m_bicfi(u"BICFI"_s)
    , m_bic(u"BIC"_s)
{}

Camt053FinancialInstitutionID Camt053FinancialInstitutionIDDeserializer::makeElement() const
{
    // Files of the 2009 edition name the BIC "BIC"; without it their agents would lose it.
    const QString &bic = m_bicfi.element().isEmpty() ? m_bic.element() : m_bicfi.element();
    return {bic, m_clearingSystemID.makeElement()};
}

Camt053PartyAgentDeserializer::Camt053PartyAgentDeserializer(QString key)
    : m_key(std::move(key))
{}

Camt053RelatedAgentsDeserializer::Camt053RelatedAgentsDeserializer()
    : m_debtorAgent(u"DbtrAgt"_s)
    , m_creditorAgent(u"CdtrAgt"_s)
    , m_intermediaryAgent(u"IntrmyAgt1"_s)
{}

} // namespace tarnwick
