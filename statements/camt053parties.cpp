#include "camt053parties.h"

#include <type_traits>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace detail {

Camt053PartyFields::Camt053PartyFields()
    : name(u"Nm"_s)
    , address(u"PstlAdr"_s)
    , id(u"Id"_s)
    , countryOfResidence(u"CtryOfRes"_s)
    , contactDetails(u"CtctDtls"_s)
{
    address.setChargedBytes(Camt053Rare<Camt053PostalAddress>::heldBytes);
    id.setChargedBytes(Camt053Rare<Camt053PartyIdentification>::heldBytes);
    contactDetails.setChargedBytes(Camt053Rare<Camt053ContactDetails>::heldBytes);
}

Camt053Party Camt053PartyFields::make() const
{
    return {name.element(),
            rareValue(address),
            rareValue(id),
            countryOfResidence.element(),
            rareValue(contactDetails),
            {}};
}

template<typename Value>
Camt053PartyReader<Value>::Camt053PartyReader(QString key)
    : m_key(std::move(key))
    , m_party(u"Pty"_s)
    , m_bank(u"Agt"_s)
{
    m_bank.setChargedBytes(Camt053Rare<Camt053PartyAgent>::heldBytes);
}

template<typename Value>
Value Camt053PartyReader<Value>::makeElement() const
{
    Camt053Party party = m_party.reader() ? m_party.makeElement() : m_fields.make();
    if constexpr (std::is_same_v<Value, Camt053Party>) {
        party.bank = rareValue(m_bank);
        return party;
    } else {
        return {std::move(party.name), std::move(party.address), std::move(party.id),
                std::move(party.countryOfResidence), std::move(party.contactDetails)};
    }
}

template class Camt053PartyReader<Camt053Party>;
template class Camt053PartyReader<Camt053InvoiceInfo>;

} // namespace detail

Camt053IdentificationDeserializer::Camt053IdentificationDeserializer()
    : m_iban(u"IBAN"_s)
{}

Camt053CreditorAccountDeserializer::Camt053CreditorAccountDeserializer()
    : m_name(u"Nm"_s)
{}

Camt053InitiatingPartyDeserializer::Camt053InitiatingPartyDeserializer()
    : m_postalAddress(u"PstlAdr"_s)
    , m_party(u"Pty"_s)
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
{
    m_initiatingParty.setChargedBytes(Camt053Rare<Camt053InitiatingParty>::heldBytes);
    for (auto *party : {&m_debtor, &m_ultimateDebtor, &m_creditor, &m_ultimateCreditor})
        party->setChargedBytes(Camt053Rare<Camt053Party>::heldBytes);
    m_debtorAccount.setChargedBytes(Camt053Rare<Camt053DebtorAccount>::heldBytes);
    m_creditorAccount.setChargedBytes(Camt053Rare<Camt053CreditorAccount>::heldBytes);
    m_proprietary.setChargedBytes(Camt053Rare<Camt053Proprietary>::heldBytes);
}

Camt053RelatedParties Camt053RelatedPartiesDeserializer::makeElement() const
{
    return {rareValue(m_initiatingParty, m_initiatingParties),
            rareValue(m_debtor, m_debtors),
            rareValue(m_debtorAccount, m_debtorAccounts),
            rareValue(m_ultimateDebtor, m_ultimateParties),
            rareValue(m_creditor, m_creditors),
            rareValue(m_creditorAccount, m_creditorAccounts),
            rareValue(m_ultimateCreditor, m_ultimateParties),
            rareValue(m_proprietary)};
}

} // namespace tarnwick
