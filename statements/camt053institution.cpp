#include "camt053institution.h"

using namespace Qt::StringLiterals;

namespace tarnwick {

Camt053ClearingSystemIDDeserializer::Camt053ClearingSystemIDDeserializer()
    : m_clearingSystem(u"ClrSysId"_s)
    , m_memberID(u"MmbId"_s)
{}

Camt053FinancialInstitutionIDDeserializer::Camt053FinancialInstitutionIDDeserializer()
    : m_bicfi(u"BICFI"_s)
    , m_bic(u"BIC"_s)
    , m_clearingSystemID(u"ClrSysMmbId"_s)
    , m_name(u"Nm"_s)
    , m_address(u"PstlAdr"_s)
{
    m_address.setChargedBytes(Camt053Rare<Camt053PostalAddress>::heldBytes);
}

Camt053FinancialInstitutionID Camt053FinancialInstitutionIDDeserializer::makeElement() const
{
    // Files of the 2009 edition name the BIC "BIC"; without it their agents would lose it.
    const QString &bic = m_bicfi.element().isEmpty() ? m_bic.element() : m_bicfi.element();
    Camt053ClearingSystemID clearing = m_clearingSystemID.makeElement();
    clearing.name = m_name.element();
    clearing.address = rareValue(m_address);
    clearing.other = m_other.makeElement();
    return {bic, std::move(clearing)};
}

Camt053PartyAgentDeserializer::Camt053PartyAgentDeserializer(QString key)
    : m_key(std::move(key))
{}

} // namespace tarnwick
