#pragma once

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

    friend bool operator==(const Camt053PostalAddress &, const Camt053PostalAddress &) = default;
};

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

private:
    QString m_key;
    XMLStringDeserializer m_type;
    XMLStringDeserializer m_departament;
    XMLStringDeserializer m_subDepartament;
    XMLStringDeserializer m_street;
    XMLStringDeserializer m_buildingNumber;
    XMLStringDeserializer m_postalCode;
    XMLStringDeserializer m_town;
    XMLStringDeserializer m_countrySubdivision;
    XMLStringDeserializer m_country;
    XMLTextListDeserializer m_addressLines;
    std::array<XMLPartDeserializerMethods *, 10> m_children{
        &m_type,       &m_departament, &m_subDepartament,     &m_street,  &m_buildingNumber,
        &m_postalCode, &m_town,        &m_countrySubdivision, &m_country, &m_addressLines};
};

struct Camt053Party {
    QString name;
    Camt053PostalAddress address;
    QString id;
    QString countryOfResidence;
    QString contactDetails;

    friend bool operator==(const Camt053Party &, const Camt053Party &) = default;
};

/// The invoicer or invoicee of structured remittance information, read like a party.
struct Camt053InvoiceInfo {
    QString name;
    Camt053PostalAddress address;
    QString id;
    QString countryOfResidence;
    QString contactDetails;

    friend bool operator==(const Camt053InvoiceInfo &, const Camt053InvoiceInfo &) = default;
};

namespace detail {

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
    Value makeElement() const override;

private:
    QString m_key;
    XMLStringDeserializer m_name;
    XMLLazyDeserializer<Camt053PostalAddressDeserializer> m_address;
    XMLStringDeserializer m_id;
    XMLStringDeserializer m_countryOfResidence;
    XMLStringDeserializer m_contactDetails;
    std::array<XMLPartDeserializerMethods *, 5> m_children{
        &m_name, &m_address, &m_id, &m_countryOfResidence, &m_contactDetails};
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

/// Reads the identification inside "Othr": the text of its "Id".
///
/// The identification reader takes every "Id" start itself, so a text reader named "Id" would
/// never open; this reader stays open over "Othr" and catches the inner "Id" end instead. An
/// "Othr" without an "Id" gives its own text.
class Camt053OtherIdentificationDeserializer final : public XMLStringDeserializer {
public:
    Camt053OtherIdentificationDeserializer();

    bool didEndElement(QStringView name, QStringView text) override;
    void watchEndElement(QStringView name, QStringView text) override;
    void reset() override
    {
        XMLStringDeserializer::reset();
        m_hasIdentification = false;
    }

protected:
    bool watchesDescendants() const override { return true; }

private:
    bool m_hasIdentification = false;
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
        return {m_iban.element(), m_othr.element()};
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

class Camt053InitiatingPartyDeserializer final
    : public XMLBasePartDeserializer<Camt053InitiatingParty> {
public:
    Camt053InitiatingPartyDeserializer();

    QStringView elementKey() const override { return u"InitgPty"; }
    std::span<XMLPartDeserializerMethods *const> childDeserializers() const override
    {
        return m_children;
    }
    Camt053InitiatingParty makeElement() const override { return {m_postalAddress.makeElement()}; }

private:
    Camt053PostalAddressDeserializer m_postalAddress;
    std::array<XMLPartDeserializerMethods *, 1> m_children{&m_postalAddress};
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

struct Camt053RelatedParties {
    Camt053InitiatingParty initiatingParty;
    Camt053Party debtor;
    Camt053DebtorAccount debtorAccount;
    Camt053Party ultimateDebtor;
    Camt053Party creditor;
    Camt053CreditorAccount creditorAccount;
    Camt053Party ultimateCreditor;
    Camt053Proprietary proprietary;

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

private:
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
};

/// A clearing-system member identification, with the name, address and other identification
/// that stand inside it.
struct Camt053ClearingSystemID {
    QString name;
    Camt053PostalAddress address;
    QString other;

    friend bool operator==(const Camt053ClearingSystemID &,
                           const Camt053ClearingSystemID &) = default;
};

class Camt053ClearingSystemIDDeserializer final
    : public XMLBasePartDeserializer<Camt053ClearingSystemID> {
public:
    Camt053ClearingSystemIDDeserializer();

    QStringView elementKey() const override { return u"ClrSysMmbId"; }
    std::span<XMLPartDeserializerMethods *const> childDeserializers() const override
    {
        return m_children;
    }
    Camt053ClearingSystemID makeElement() const override
    {
        return {m_name.element(), m_address.makeElement(), m_other.element()};
    }

private:
    XMLStringDeserializer m_name;
    Camt053PostalAddressDeserializer m_address;
    XMLStringDeserializer m_other;
    std::array<XMLPartDeserializerMethods *, 3> m_children{&m_name, &m_address, &m_other};
};

struct Camt053FinancialInstitutionID {
    QString bicfi;
    Camt053ClearingSystemID clearingSystemID;

    friend bool operator==(const Camt053FinancialInstitutionID &,
                           const Camt053FinancialInstitutionID &) = default;
};

/// Reads "FinInstnId". Its BIC is "BICFI" or, in files of the 2009 edition, "BIC".
class Camt053FinancialInstitutionIDDeserializer final
    : public XMLBasePartDeserializer<Camt053FinancialInstitutionID> {
public:
    Camt053FinancialInstitutionIDDeserializer();

    QStringView elementKey() const override { return u"FinInstnId"; }
    std::span<XMLPartDeserializerMethods *const> childDeserializers() const override
    {
        return m_children;
    }
    Camt053FinancialInstitutionID makeElement() const override;

private:
    XMLStringDeserializer m_bicfi;
    XMLStringDeserializer m_bic;
    Camt053ClearingSystemIDDeserializer m_clearingSystemID;
    std::array<XMLPartDeserializerMethods *, 3> m_children{&m_bicfi, &m_bic, &m_clearingSystemID};
};

struct Camt053PartyAgent {
    Camt053FinancialInstitutionID institutionID;

    friend bool operator==(const Camt053PartyAgent &, const Camt053PartyAgent &) = default;
};

class Camt053PartyAgentDeserializer final : public XMLBasePartDeserializer<Camt053PartyAgent> {
public:
    explicit Camt053PartyAgentDeserializer(QString key);

    QStringView elementKey() const override { return m_key; }
    std::span<XMLPartDeserializerMethods *const> childDeserializers() const override
    {
        return m_children;
    }
    Camt053PartyAgent makeElement() const override { return {m_institutionID.makeElement()}; }

private:
    QString m_key;
    Camt053FinancialInstitutionIDDeserializer m_institutionID;
    std::array<XMLPartDeserializerMethods *, 1> m_children{&m_institutionID};
};

/// The agents of a transaction; of the intermediary agents only the first is read.
struct Camt053RelatedAgents {
    Camt053PartyAgent debtorAgent;
    Camt053PartyAgent creditorAgent;
    Camt053PartyAgent intermediaryAgent;

    friend bool operator==(const Camt053RelatedAgents &, const Camt053RelatedAgents &) = default;
};

class Camt053RelatedAgentsDeserializer final
    : public XMLBasePartDeserializer<Camt053RelatedAgents> {
public:
    Camt053RelatedAgentsDeserializer();

    QStringView elementKey() const override { return u"RltdAgts"; }
    std::span<XMLPartDeserializerMethods *const> childDeserializers() const override
    {
        return m_children;
    }
    Camt053RelatedAgents makeElement() const override
    {
        return {m_debtorAgent.makeElement(), m_creditorAgent.makeElement(),
                m_intermediaryAgent.makeElement()};
    }

private:
    XMLLazyDeserializer<Camt053PartyAgentDeserializer> m_debtorAgent;
    XMLLazyDeserializer<Camt053PartyAgentDeserializer> m_creditorAgent;
    XMLLazyDeserializer<Camt053PartyAgentDeserializer> m_intermediaryAgent;
    std::array<XMLPartDeserializerMethods *, 3> m_children{&m_debtorAgent, &m_creditorAgent,
                                                           &m_intermediaryAgent};
};

} // namespace tarnwick
