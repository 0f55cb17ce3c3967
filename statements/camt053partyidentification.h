#pragma once

#include "camt053common.h"
#include "xmlarraydeserializer.h"
#include "xmlpartdeserializer.h"

#include <QList>
#include <QString>

#include <array>

namespace tarnwick {

/// Reads an "Othr" whose identification stands in an "Id" inside it (an account's, an
/// institution's, a contact's other identification), or in "Othr" itself as text.
///
/// Its value is the text of that "Id"; the scheme and issuer beside it are not kept.
class Camt053OtherIdentificationDeserializer final : public XMLBasePartDeserializer<QString> {
public:
    Camt053OtherIdentificationDeserializer();

    QStringView elementKey() const override { return u"Othr"; }
    std::span<XMLPartDeserializerMethods *const> childDeserializers() const override
    {
        return m_children;
    }
    QString makeElement() const override
    {
        return m_id.element().isEmpty() ? m_text : m_id.element();
    }
    bool didEndElement(QStringView name, QStringView text) override;
    void reset() override
    {
        XMLBasePartDeserializer::reset();
        m_text = QString();
    }

private:
    XMLStringDeserializer m_id;
    QString m_text;
    std::array<XMLPartDeserializerMethods *, 1> m_children{&m_id};
};

/// An identification of an organisation or a person in a scheme: a company register number, a
/// tax number, a passport.
struct Camt053GenericIdentification {
    QString id;
    Camt053CodeOrProprietary schemeName;
    QString issuer;

    friend bool operator==(const Camt053GenericIdentification &,
                           const Camt053GenericIdentification &) = default;
};

/// Reads one "Othr" of an organisation or person identification.
class Camt053GenericIdentificationDeserializer final
    : public XMLBasePartDeserializer<Camt053GenericIdentification> {
public:
    Camt053GenericIdentificationDeserializer();

    QStringView elementKey() const override { return u"Othr"; }
    std::span<XMLPartDeserializerMethods *const> childDeserializers() const override
    {
        return m_children;
    }
    Camt053GenericIdentification makeElement() const override
    {
        return {m_id.element(), m_schemeName.makeElement(), m_issuer.element()};
    }

private:
    XMLStringDeserializer m_id;
    Camt053CodeOrProprietaryDeserializer m_schemeName;
    XMLStringDeserializer m_issuer;
    std::array<XMLPartDeserializerMethods *, 3> m_children{&m_id, &m_schemeName, &m_issuer};
};

/// An organisation's identification ("OrgId"): its BIC or BEI, its legal entity identifier, its
/// other identifications.
struct Camt053OrganisationIdentification {
    QString anyBIC;
    QString lei;
    QList<Camt053GenericIdentification> others;

    friend bool operator==(const Camt053OrganisationIdentification &,
                           const Camt053OrganisationIdentification &) = default;
};

/// Reads "OrgId"; its BIC is "AnyBIC", or "BICOrBEI" in files of the 2009 edition.
class Camt053OrganisationIdentificationDeserializer final
    : public XMLBasePartDeserializer<Camt053OrganisationIdentification> {
public:
    Camt053OrganisationIdentificationDeserializer();

    QStringView elementKey() const override { return u"OrgId"; }
    std::span<XMLPartDeserializerMethods *const> childDeserializers() const override
    {
        return m_children;
    }
    Camt053OrganisationIdentification makeElement() const override;

private:
    XMLStringDeserializer m_anyBIC;
    XMLStringDeserializer m_bicOrBEI;
    XMLStringDeserializer m_lei;
    XMLArrayDeserializer<Camt053GenericIdentificationDeserializer> m_others;
    std::array<XMLPartDeserializerMethods *, 4> m_children{&m_anyBIC, &m_bicOrBEI, &m_lei,
                                                           &m_others};
};

struct Camt053DateAndPlaceOfBirth {
    QString birthDate;
    QString provinceOfBirth;
    QString cityOfBirth;
    QString countryOfBirth;

    friend bool operator==(const Camt053DateAndPlaceOfBirth &,
                           const Camt053DateAndPlaceOfBirth &) = default;
};

class Camt053DateAndPlaceOfBirthDeserializer final
    : public XMLBasePartDeserializer<Camt053DateAndPlaceOfBirth> {
public:
    Camt053DateAndPlaceOfBirthDeserializer();

    QStringView elementKey() const override { return u"DtAndPlcOfBirth"; }
    std::span<XMLPartDeserializerMethods *const> childDeserializers() const override
    {
        return m_children;
    }
    Camt053DateAndPlaceOfBirth makeElement() const override
    {
        return {m_birthDate.element(), m_provinceOfBirth.element(), m_cityOfBirth.element(),
                m_countryOfBirth.element()};
    }

private:
    XMLStringDeserializer m_birthDate;
    XMLStringDeserializer m_provinceOfBirth;
    XMLStringDeserializer m_cityOfBirth;
    XMLStringDeserializer m_countryOfBirth;
    std::array<XMLPartDeserializerMethods *, 4> m_children{&m_birthDate, &m_provinceOfBirth,
                                                           &m_cityOfBirth, &m_countryOfBirth};
};

/// A person's identification ("PrvtId"): date and place of birth, other identifications.
struct Camt053PersonIdentification {
    Camt053DateAndPlaceOfBirth dateAndPlaceOfBirth;
    QList<Camt053GenericIdentification> others;

    friend bool operator==(const Camt053PersonIdentification &,
                           const Camt053PersonIdentification &) = default;
};

class Camt053PersonIdentificationDeserializer final
    : public XMLBasePartDeserializer<Camt053PersonIdentification> {
public:
    Camt053PersonIdentificationDeserializer() = default;

    QStringView elementKey() const override { return u"PrvtId"; }
    std::span<XMLPartDeserializerMethods *const> childDeserializers() const override
    {
        return m_children;
    }
    Camt053PersonIdentification makeElement() const override
    {
        return {m_dateAndPlaceOfBirth.makeElement(), m_others.makeElement()};
    }

private:
    Camt053DateAndPlaceOfBirthDeserializer m_dateAndPlaceOfBirth;
    XMLArrayDeserializer<Camt053GenericIdentificationDeserializer> m_others;
    std::array<XMLPartDeserializerMethods *, 2> m_children{&m_dateAndPlaceOfBirth, &m_others};
};

/// The identification of a party ("Id"): an organisation's or a person's.
struct Camt053PartyIdentification {
    Camt053OrganisationIdentification organisation;
    Camt053PersonIdentification person;

    friend bool operator==(const Camt053PartyIdentification &,
                           const Camt053PartyIdentification &) = default;
};

class Camt053PartyIdentificationDeserializer final
    : public XMLBasePartDeserializer<Camt053PartyIdentification> {
public:
    Camt053PartyIdentificationDeserializer();

    QStringView elementKey() const override { return u"Id"; }
    std::span<XMLPartDeserializerMethods *const> childDeserializers() const override
    {
        return m_children;
    }
    Camt053PartyIdentification makeElement() const override
    {
        return {m_organisation.makeElement(), m_person.makeElement()};
    }

private:
    XMLLazyDeserializer<Camt053OrganisationIdentificationDeserializer> m_organisation;
    XMLLazyDeserializer<Camt053PersonIdentificationDeserializer> m_person;
    std::array<XMLPartDeserializerMethods *, 2> m_children{&m_organisation, &m_person};
};

/// How to reach a party ("CtctDtls"). Its other contact is the text of "Othr", or of the "Id"
/// inside it in the newer editions.
struct Camt053ContactDetails {
    QString namePrefix;
    QString name;
    QString phoneNumber;
    QString mobileNumber;
    QString faxNumber;
    QString emailAddress;
    QString other;

    friend bool operator==(const Camt053ContactDetails &, const Camt053ContactDetails &) = default;
};

class Camt053ContactDetailsDeserializer final
    : public XMLBasePartDeserializer<Camt053ContactDetails> {
public:
    Camt053ContactDetailsDeserializer();

    QStringView elementKey() const override { return u"CtctDtls"; }
    std::span<XMLPartDeserializerMethods *const> childDeserializers() const override
    {
        return m_children;
    }
    Camt053ContactDetails makeElement() const override;

private:
    XMLStringDeserializer m_namePrefix;
    XMLStringDeserializer m_name;
    XMLStringDeserializer m_phoneNumber;
    XMLStringDeserializer m_mobileNumber;
    XMLStringDeserializer m_faxNumber;
    XMLStringDeserializer m_emailAddress;
    Camt053OtherIdentificationDeserializer m_other;
    std::array<XMLPartDeserializerMethods *, 7> m_children{
        &m_namePrefix, &m_name,         &m_phoneNumber, &m_mobileNumber,
        &m_faxNumber,  &m_emailAddress, &m_other};
};

} // namespace tarnwick
