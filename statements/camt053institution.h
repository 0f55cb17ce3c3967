#pragma once

#include "camt053common.h"
#include "camt053partyidentification.h"
#include "camt053postaladdress.h"
#include "xmlpartdeserializer.h"

#include <QString>

#include <array>

namespace tarnwick {

/// How a financial institution is known beyond its BIC: its clearing system and member
/// identification there, and its name, postal address and other identification.
///
/// The name, address and other identification stand beside the clearing-system member
/// identification, in "FinInstnId"; they are read from there.
struct Camt053ClearingSystemID {
    QString name;
    /// Held apart: few banks are given with their address.
    Camt053Rare<Camt053PostalAddress> address;
    QString other;
    /// The clearing system ("ClrSysId"), such as "CHBCC" for the Swiss bank clearing.
    Camt053CodeOrProprietary clearingSystem;
    /// The institution's identification in that system ("MmbId"), such as its clearing number.
    QString memberID;

    friend bool operator==(const Camt053ClearingSystemID &,
                           const Camt053ClearingSystemID &) = default;
};

/// Reads "ClrSysMmbId": the clearing system and the member identification.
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
        return {{}, {}, {}, m_clearingSystem.makeElement(), m_memberID.element()};
    }

private:
    Camt053CodeOrProprietaryDeserializer m_clearingSystem;
    XMLStringDeserializer m_memberID;
    std::array<XMLPartDeserializerMethods *, 2> m_children{&m_clearingSystem, &m_memberID};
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
    XMLLazyDeserializer<Camt053ClearingSystemIDDeserializer> m_clearingSystemID;
    XMLStringDeserializer m_name;
    XMLLazyDeserializer<Camt053PostalAddressDeserializer> m_address;
    Camt053OtherIdentificationDeserializer m_other;
    std::array<XMLPartDeserializerMethods *, 6> m_children{
        &m_bicfi, &m_bic, &m_clearingSystemID, &m_name, &m_address, &m_other};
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
    Camt053PartyAgent takeElement() override { return {m_institutionID.takeElement()}; }

private:
    QString m_key;
    Camt053FinancialInstitutionIDDeserializer m_institutionID;
    std::array<XMLPartDeserializerMethods *, 1> m_children{&m_institutionID};
};

} // namespace tarnwick
