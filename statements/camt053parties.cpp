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

namespace {

template<typename Fields>
Camt053Party partyOf(Fields &fields)
{
    return {valueOf(fields.name),
            rareValue(fields.address),
            rareValue(fields.id),
            valueOf(fields.countryOfResidence),
            rareValue(fields.contactDetails),
            {}};
}

} // namespace

Camt053Party Camt053PartyFields::make() const
{
    return partyOf(*this);
}

Camt053Party Camt053PartyFields::take()
{
    return partyOf(*this);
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
    return make(*this);
}

template<typename Value>
Value Camt053PartyReader<Value>::takeElement()
{
    return make(*this);
}

template<typename Value>
template<typename Self>
Value Camt053PartyReader<Value>::make(Self &self)
{
    Camt053Party party = self.m_party.reader() ? valueOf(self.m_party) : partyOf(self.m_fields);
    if constexpr (std::is_same_v<Value, Camt053Party>) {
        party.bank = rareValue(self.m_bank);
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

template<typename Self>
Camt053RelatedParties Camt053RelatedPartiesDeserializer::make(Self &self)
{
    return {rareValue(self.m_initiatingParty, self.m_initiatingParties),
            rareValue(self.m_debtor, self.m_debtors),
            rareValue(self.m_debtorAccount, self.m_debtorAccounts),
            rareValue(self.m_ultimateDebtor, self.m_ultimateParties),
            rareValue(self.m_creditor, self.m_creditors),
            rareValue(self.m_creditorAccount, self.m_creditorAccounts),
            rareValue(self.m_ultimateCreditor, self.m_ultimateParties),
            rareValue(self.m_proprietary)};
}

Camt053RelatedParties Camt053RelatedPartiesDeserializer::makeElement() const
{
    return make(*this);
}

Camt053RelatedParties Camt053RelatedPartiesDeserializer::takeElement()
{
    return make(*this);
}

} // namespace tarnwick
