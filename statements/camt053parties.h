#pragma once

#include "camt053common.h"
#include "camt053institution.h"
#include "camt053partyidentification.h"
#include "camt053postaladdress.h"
#include "xmlarraydeserializer.h"
#include "xmlpartdeserializer.h"

#include <QList>
#include <QString>

#include <array>

namespace tarnwick {

struct Camt053Party {
    QString name;
    /// Held apart, as everything but the name is: many parties give their name alone.
    Camt053Rare<Camt053PostalAddress> address;
    /// Held apart, as the contact details are: few parties give them.
    Camt053Rare<Camt053PartyIdentification> id;
    QString countryOfResidence;
    Camt053Rare<Camt053ContactDetails> contactDetails;
    /// The bank, where the newer editions give a party as a financial institution ("Agt" in
    /// place of "Pty").
    Camt053Rare<Camt053PartyAgent> bank;

    friend bool operator==(const Camt053Party &, const Camt053Party &) = default;
};

/// The invoicer or invoicee of structured remittance information, read like a party.
struct Camt053InvoiceInfo {
    QString name;
    Camt053Rare<Camt053PostalAddress> address;
    /// Held apart, as the contact details are: few parties give them.
    Camt053Rare<Camt053PartyIdentification> id;
    QString countryOfResidence;
    Camt053Rare<Camt053ContactDetails> contactDetails;

    friend bool operator==(const Camt053InvoiceInfo &, const Camt053InvoiceInfo &) = default;
};

namespace detail {

/// The readers of what a party says of itself. A party holds them directly, or in the newer
/// editions inside its "Pty" (a party rather than an agent).
struct Camt053PartyFields {
    Camt053PartyFields();

    Camt053Party make() const;
    /// The same, taken from readers that are reset next (see `XMLPartDeserializer::takeElement`).
    Camt053Party take();

    XMLStringDeserializer name;
    XMLLazyDeserializer<Camt053PostalAddressDeserializer> address;
    XMLLazyDeserializer<Camt053PartyIdentificationDeserializer> id;
    XMLStringDeserializer countryOfResidence;
    XMLLazyDeserializer<Camt053ContactDetailsDeserializer> contactDetails;
};

/// Reads "Pty", the party inside a party of the newer editions.
class Camt053PartyChoiceReader final : public XMLBasePartDeserializer<Camt053Party> {
public:
    Camt053PartyChoiceReader() = default;

    QStringView elementKey() const override { return u"Pty"; }
    std::span<XMLPartDeserializerMethods *const> childDeserializers() const override
    {
        return m_children;
    }
    Camt053Party makeElement() const override { return m_fields.make(); }
    Camt053Party takeElement() override { return m_fields.take(); }

private:
    Camt053PartyFields m_fields;
    std::array<XMLPartDeserializerMethods *, 5> m_children{
        &m_fields.name, &m_fields.address, &m_fields.id, &m_fields.countryOfResidence,
        &m_fields.contactDetails};
};

/// The reader shared by parties and invoice parties, which differ only in their value type.
template<typename Value>
class Camt053PartyReader final : public XMLBasePartDeserializer<Value> {
public:
    explicit Camt053PartyReader(QString key);

    QStringView elementKey() const override { return m_key; }
    std::span<XMLPartDeserializerMethods *const> childDeserializers() const override
    {
        return m_children;
    }
    /// The party as it stands in the element or, when the element holds a "Pty", as it stands
    /// there.
    Value makeElement() const override;
    Value takeElement() override;

private:
    template<typename Self>
    static Value make(Self &self);

    QString m_key;
    Camt053PartyFields m_fields;
    XMLLazyDeserializer<Camt053PartyChoiceReader> m_party;
    XMLLazyDeserializer<Camt053PartyAgentDeserializer> m_bank;
    std::array<XMLPartDeserializerMethods *, 7> m_children{
        &m_fields.name,           &m_fields.address, &m_fields.id, &m_fields.countryOfResidence,
        &m_fields.contactDetails, &m_party,          &m_bank};
};

extern template class Camt053PartyReader<Camt053Party>;
extern template class Camt053PartyReader<Camt053InvoiceInfo>;

} // namespace detail

using Camt053PartyDeserializer = detail::Camt053PartyReader<Camt053Party>;
using Camt053InvoiceInfoDeserializer = detail::Camt053PartyReader<Camt053InvoiceInfo>;

/// An account identification: an IBAN or another identification.
struct Camt053Identification {
    QString iban;
    QString other;

    friend bool operator==(const Camt053Identification &, const Camt053Identification &) = default;
};

class Camt053IdentificationDeserializer final
    : public XMLBasePartDeserializer<Camt053Identification> {
public:
    Camt053IdentificationDeserializer();

    QStringView elementKey() const override { return u"Id"; }
    std::span<XMLPartDeserializerMethods *const> childDeserializers() const override
    {
        return m_children;
    }
    Camt053Identification makeElement() const override
    {
        return {m_iban.element(), m_othr.makeElement()};
    }
    Camt053Identification takeElement() override
    {
        return {m_iban.takeElement(), m_othr.takeElement()};
    }

private:
    XMLStringDeserializer m_iban;
    Camt053OtherIdentificationDeserializer m_othr;
    std::array<XMLPartDeserializerMethods *, 2> m_children{&m_iban, &m_othr};
};

struct Camt053DebtorAccount {
    Camt053Identification id;

    friend bool operator==(const Camt053DebtorAccount &, const Camt053DebtorAccount &) = default;
};

class Camt053DebtorAccountDeserializer final
    : public XMLBasePartDeserializer<Camt053DebtorAccount> {
public:
    Camt053DebtorAccountDeserializer() = default;

    QStringView elementKey() const override { return u"DbtrAcct"; }
    std::span<XMLPartDeserializerMethods *const> childDeserializers() const override
    {
        return m_children;
    }
    Camt053DebtorAccount makeElement() const override { return {m_id.makeElement()}; }
    Camt053DebtorAccount takeElement() override { return {m_id.takeElement()}; }

private:
    Camt053IdentificationDeserializer m_id;
    std::array<XMLPartDeserializerMethods *, 1> m_children{&m_id};
};

struct Camt053CreditorAccount {
    Camt053Identification id;
    QString name;

    friend bool operator==(const Camt053CreditorAccount &,
                           const Camt053CreditorAccount &) = default;
};

class Camt053CreditorAccountDeserializer final
    : public XMLBasePartDeserializer<Camt053CreditorAccount> {
public:
    Camt053CreditorAccountDeserializer();

    QStringView elementKey() const override { return u"CdtrAcct"; }
    std::span<XMLPartDeserializerMethods *const> childDeserializers() const override
    {
        return m_children;
    }
    Camt053CreditorAccount makeElement() const override
    {
        return {m_id.makeElement(), m_name.element()};
    }
    Camt053CreditorAccount takeElement() override
    {
        return {m_id.takeElement(), m_name.takeElement()};
    }

private:
    Camt053IdentificationDeserializer m_id;
    XMLStringDeserializer m_name;
    std::array<XMLPartDeserializerMethods *, 2> m_children{&m_id, &m_name};
};

/// The initiating party: only its postal address is kept.
struct Camt053InitiatingParty {
    Camt053PostalAddress address;

    friend bool operator==(const Camt053InitiatingParty &,
                           const Camt053InitiatingParty &) = default;
};

/// Reads "InitgPty"; its address stands in it or, in the newer editions, in its "Pty".
class Camt053InitiatingPartyDeserializer final
    : public XMLBasePartDeserializer<Camt053InitiatingParty> {
public:
    Camt053InitiatingPartyDeserializer();

    QStringView elementKey() const override { return u"InitgPty"; }
    std::span<XMLPartDeserializerMethods *const> childDeserializers() const override
    {
        return m_children;
    }
    Camt053InitiatingParty makeElement() const override
    {
        return {m_party.reader() ? m_party.makeElement().address.get()
                                 : m_postalAddress.makeElement()};
    }

private:
    Camt053PostalAddressDeserializer m_postalAddress;
    XMLLazyDeserializer<detail::Camt053PartyChoiceReader> m_party;
    std::array<XMLPartDeserializerMethods *, 2> m_children{&m_postalAddress, &m_party};
};

/// The proprietary party of the related parties.
struct Camt053Proprietary {
    QString type;
    Camt053Party party;

    friend bool operator==(const Camt053Proprietary &, const Camt053Proprietary &) = default;
};

class Camt053ProprietaryDeserializer final : public XMLBasePartDeserializer<Camt053Proprietary> {
public:
    Camt053ProprietaryDeserializer();

    QStringView elementKey() const override { return u"Prtry"; }
    std::span<XMLPartDeserializerMethods *const> childDeserializers() const override
    {
        return m_children;
    }
    Camt053Proprietary makeElement() const override
    {
        return {m_type.element(), m_party.makeElement()};
    }

private:
    XMLStringDeserializer m_type;
    Camt053PartyDeserializer m_party;
    std::array<XMLPartDeserializerMethods *, 2> m_children{&m_type, &m_party};
};

/// The parties of a transaction, each held apart: a transaction names some of them, and the
/// same creditor and account recur transaction after transaction.
struct Camt053RelatedParties {
    Camt053Rare<Camt053InitiatingParty> initiatingParty;
    Camt053Rare<Camt053Party> debtor;
    Camt053Rare<Camt053DebtorAccount> debtorAccount;
    Camt053Rare<Camt053Party> ultimateDebtor;
    Camt053Rare<Camt053Party> creditor;
    Camt053Rare<Camt053CreditorAccount> creditorAccount;
    Camt053Rare<Camt053Party> ultimateCreditor;
    Camt053Rare<Camt053Proprietary> proprietary;

    friend bool operator==(const Camt053RelatedParties &, const Camt053RelatedParties &) = default;
};

class Camt053RelatedPartiesDeserializer final
    : public XMLBasePartDeserializer<Camt053RelatedParties> {
public:
    Camt053RelatedPartiesDeserializer();

    QStringView elementKey() const override { return u"RltdPties"; }
    std::span<XMLPartDeserializerMethods *const> childDeserializers() const override
    {
        return m_children;
    }
    Camt053RelatedParties makeElement() const override;
    Camt053RelatedParties takeElement() override;

private:
    template<typename Self>
    static Camt053RelatedParties make(Self &self);

    XMLLazyDeserializer<Camt053InitiatingPartyDeserializer> m_initiatingParty;
    XMLLazyDeserializer<Camt053PartyDeserializer> m_debtor;
    XMLLazyDeserializer<Camt053DebtorAccountDeserializer> m_debtorAccount;
    XMLLazyDeserializer<Camt053PartyDeserializer> m_ultimateDebtor;
    XMLLazyDeserializer<Camt053PartyDeserializer> m_creditor;
    XMLLazyDeserializer<Camt053CreditorAccountDeserializer> m_creditorAccount;
    XMLLazyDeserializer<Camt053PartyDeserializer> m_ultimateCreditor;
    XMLLazyDeserializer<Camt053ProprietaryDeserializer> m_proprietary;
    std::array<XMLPartDeserializerMethods *, 8> m_children{
        &m_initiatingParty, &m_debtor,          &m_debtorAccount,    &m_ultimateDebtor,
        &m_creditor,        &m_creditorAccount, &m_ultimateCreditor, &m_proprietary};
    Camt053RareSharer<Camt053InitiatingParty> m_initiatingParties;
    Camt053RareSharer<Camt053Party> m_debtors;
    Camt053RareSharer<Camt053DebtorAccount> m_debtorAccounts;
    Camt053RareSharer<Camt053Party> m_creditors;
    Camt053RareSharer<Camt053CreditorAccount> m_creditorAccounts;
    Camt053RareSharer<Camt053Party> m_ultimateParties;
};

} // namespace tarnwick
