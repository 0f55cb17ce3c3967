#pragma once

#include "iso20022serialization.h"

#include <model/addresslimitations.h>
#include <rules/iso20022rules.h>

#include <QString>
#include <QStringList>

#include <optional>

namespace tarnwick {

class Address;
class BasePayment;

/// The longest name and address parts the schema takes, for every party.
inline constexpr AddressLimitations partyAddressLimitations = iso20022PartyAddressLimitations;

/// How an organisation or a person is identified apart from its name.
struct IdentificationInformation {
    enum class Kind { companyBIC, companyOther, privateDateOfBirth, privateOther };

    Kind kind = Kind::companyOther;
    /// One text for a BIC or a date of birth, any number for the other identifications.
    QStringList texts;

    friend bool operator==(const IdentificationInformation &,
                           const IdentificationInformation &) = default;
};

/// An account as an IBAN or as another identification, with its text as stored.
struct AccountIdentificationInformation {
    enum class Kind { iban, other };

    Kind kind = Kind::iban;
    QString account;
};

/// The data of one party of a payment file: initiating party, creditor or ultimate creditor.
struct PaymentUser {
    std::optional<QString> name;
    const Address *address = nullptr;
    std::optional<IdentificationInformation> identification;
    /// Street, building, postal code and town each in an element of its own, or two lines.
    bool structuredAddress = true;
    AddressLimitations addressLimitations = partyAddressLimitations;
    /// The payment whose creditor the party is: an address stored without its country goes with
    /// the one the payment's form finds (`creditorCountryAsSaved`), as if it had been saved.
    const BasePayment *creditorOf = nullptr;
};

/// Writes a party as the element `key`: "Nm", "PstlAdr" and "Id", those it has.
class ISO20022Serialization::User {
public:
    struct Model {
        QString key;
        PaymentUser information;
    };

    /// Fails with `notExistUserNameAndIdentification` when the party has no identification and
    /// no name that keeps a character after sanitising, with `addressTooLong` for a name of more
    /// than 70 characters, and with the address's failure.
    platform::Expected<XMLElement, Error> serialize(const Model &model) const;
};

/// Writes "PstlAdr" of an address, in the structured or the two-line form.
class ISO20022Serialization::PostalAddress {
public:
    /// Fails with `incorrectAddress` when street, postal code or town is absent, or the country
    /// code is neither empty nor two letters A to Z in either case, and with `addressTooLong`
    /// when a part is longer than its limit.
    platform::Expected<XMLElement, Error> serialize(const Address &address, bool structured,
                                                    const AddressLimitations &limitations) const;

    /// Whether an absent street, postal code or town is a fault of the address, or counts as an
    /// empty one, which is left out. An address stored without its country that is the
    /// creditor of \a creditorOf goes with the country that payment's form finds.
    enum class AbsentParts { refused, leftOut };
    platform::Expected<XMLElement, Error> serialize(const Address &address, bool structured,
                                                    const AddressLimitations &limitations,
                                                    AbsentParts absentParts,
                                                    const BasePayment *creditorOf = nullptr) const;
};

/// Writes "Id" of an organisation ("OrgId") or a person ("PrvtId").
class ISO20022Serialization::Identification {
public:
    XMLElement serialize(const IdentificationInformation &identification) const;
};

/// Writes "Id" of an account, as "IBAN" or as "Othr" > "Id".
class ISO20022Serialization::AccountIdentification {
public:
    XMLElement serialize(const AccountIdentificationInformation &account) const;
};

} // namespace tarnwick
