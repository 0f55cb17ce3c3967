#pragma once

#include "camt053amountdetails.h"
#include "camt053common.h"
#include "camt053parties.h"
#include "camt053agents.h"
#include "camt053relatedprice.h"
#include "camt053remittance.h"
#include "xmlarraydeserializer.h"
#include "xmlpartdeserializer.h"

#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace tarnwick {

/// One additional-information line of a return ("AddtlInf") on its own; the return information
/// reads its lines through a text list.
class Camt053AddInfo final : public XMLStringDeserializer {
public:
    Camt053AddInfo();
};

/// The purpose of a transaction, with its code and proprietary text directly below "Purp".
struct Camt053Purpose {
    QString code;
    QString proprietary;

    friend bool operator==(const Camt053Purpose &, const Camt053Purpose &) = default;
};

class Camt053PurposeDeserializer final : public XMLBasePartDeserializer<Camt053Purpose> {
public:
    Camt053PurposeDeserializer();

    QStringView elementKey() const override { return u"Purp"; }
    std::span<XMLPartDeserializerMethods *const> childDeserializers() const override
    {
        return m_children;
    }
    Camt053Purpose makeElement() const override
    {
        return {m_code.element(), m_proprietary.element()};
    }

private:
    XMLStringDeserializer m_code;
    XMLStringDeserializer m_proprietary;
    std::array<XMLPartDeserializerMethods *, 2> m_children{&m_code, &m_proprietary};
};

struct Camt053RelatedDates {
    QString acceptanceDateTime;
    QString interbankDate;

    friend bool operator==(const Camt053RelatedDates &, const Camt053RelatedDates &) = default;
};

class Camt053RelatedDatesDeserializer final : public XMLBasePartDeserializer<Camt053RelatedDates> {
public:
    Camt053RelatedDatesDeserializer();

    QStringView elementKey() const override { return u"RltdDts"; }
    std::span<XMLPartDeserializerMethods *const> childDeserializers() const override
    {
        return m_children;
    }
    Camt053RelatedDates makeElement() const override
    {
        return {m_acceptanceDateTime.element(), m_interbankDate.element()};
    }
    Camt053RelatedDates takeElement() override
    {
        return {m_acceptanceDateTime.takeElement(), m_interbankDate.takeElement()};
    }

private:
    XMLStringDeserializer m_acceptanceDateTime;
    XMLStringDeserializer m_interbankDate;
    std::array<XMLPartDeserializerMethods *, 2> m_children{&m_acceptanceDateTime, &m_interbankDate};
};

/// The reason of a return.
struct Camt053Reason {
    Camt053CodeOrProprietary code;

    friend bool operator==(const Camt053Reason &, const Camt053Reason &) = default;
};

/// Reads "Rsn": its code or proprietary text stand directly in it, as the ISO schemas have them,
/// or inside a "CdOrPrtry", which some banks write; the latter wins when both are there.
class Camt053ReasonDeserializer final : public XMLBasePartDeserializer<Camt053Reason> {
public:
    Camt053ReasonDeserializer();

    QStringView elementKey() const override { return u"Rsn"; }
    std::span<XMLPartDeserializerMethods *const> childDeserializers() const override
    {
        return m_children;
    }
    Camt053Reason makeElement() const override;

private:
    Camt053CodeOrProprietaryDeserializer m_code;
    XMLStringDeserializer m_directCode;
    XMLStringDeserializer m_directProprietary;
    std::array<XMLPartDeserializerMethods *, 3> m_children{&m_code, &m_directCode,
                                                           &m_directProprietary};
};

/// The originator of a return: only its postal address is kept.
struct Camt053Originator {
    Camt053PostalAddress address;

    friend bool operator==(const Camt053Originator &, const Camt053Originator &) = default;
};

class Camt053OriginatorDeserializer final : public XMLBasePartDeserializer<Camt053Originator> {
public:
    Camt053OriginatorDeserializer();

    QStringView elementKey() const override { return u"Orgtr"; }
    std::span<XMLPartDeserializerMethods *const> childDeserializers() const override
    {
        return m_children;
    }
    Camt053Originator makeElement() const override { return {m_address.makeElement()}; }

private:
    Camt053PostalAddressDeserializer m_address;
    std::array<XMLPartDeserializerMethods *, 1> m_children{&m_address};
};

struct Camt053ReturnInfo {
    Camt053BankTransactionCode originalBankTransactionCode;
    Camt053Reason reason;
    Camt053Originator originator;
    QList<QString> addInfo;

    friend bool operator==(const Camt053ReturnInfo &, const Camt053ReturnInfo &) = default;
};

class Camt053ReturnInfoDeserializer final : public XMLBasePartDeserializer<Camt053ReturnInfo> {
public:
    Camt053ReturnInfoDeserializer();

    QStringView elementKey() const override { return u"RtrInf"; }
    std::span<XMLPartDeserializerMethods *const> childDeserializers() const override
    {
        return m_children;
    }
    Camt053ReturnInfo makeElement() const override
    {
        return {m_originalBankTransactionCode.makeElement(), m_reason.makeElement(),
                m_originator.makeElement(), m_addInfo.makeElement()};
    }

private:
    XMLLazyDeserializer<Camt053BankTransactionCodeDeserializer> m_originalBankTransactionCode;
    Camt053ReasonDeserializer m_reason;
    Camt053OriginatorDeserializer m_originator;
    XMLTextListDeserializer m_addInfo;
    std::array<XMLPartDeserializerMethods *, 4> m_children{&m_originalBankTransactionCode,
                                                           &m_reason, &m_originator, &m_addInfo};
};

/// A reference of the bank's own kind ("Prtry" in "Refs"): what it is and the reference.
struct Camt053ProprietaryReference {
    QString type;
    QString reference;

    friend bool operator==(const Camt053ProprietaryReference &,
                           const Camt053ProprietaryReference &) = default;
};

class Camt053ProprietaryReferenceDeserializer final
    : public XMLBasePartDeserializer<Camt053ProprietaryReference> {
public:
    Camt053ProprietaryReferenceDeserializer();

    QStringView elementKey() const override { return u"Prtry"; }
    std::span<XMLPartDeserializerMethods *const> childDeserializers() const override
    {
        return m_children;
    }
    Camt053ProprietaryReference makeElement() const override
    {
        return {m_type.element(), m_reference.element()};
    }

private:
    XMLStringDeserializer m_type;
    XMLStringDeserializer m_reference;
    std::array<XMLPartDeserializerMethods *, 2> m_children{&m_type, &m_reference};
};

/// The references of a transaction ("Refs"): those of the payment order, the direct debit
/// mandate ("MndtId"), the clearing system's, the payment's unique end-to-end reference
/// ("UETR") and every one of the bank's own kind.
struct Camt053References {
    QString messageID;
    QString accountServiceReference;
    QString paymentInformationID;
    QString instructionID;
    QString endToEndID;
    QString transactionID;
    QString mandateID;
    QString clearingSystemReference;
    QString uetr;
    QList<Camt053ProprietaryReference> proprietary;

    friend bool operator==(const Camt053References &, const Camt053References &) = default;
};

class Camt053ReferencesDeserializer final : public XMLBasePartDeserializer<Camt053References> {
public:
    Camt053ReferencesDeserializer();

    QStringView elementKey() const override { return u"Refs"; }
    std::span<XMLPartDeserializerMethods *const> childDeserializers() const override
    {
        return m_children;
    }
    Camt053References makeElement() const override;
    Camt053References takeElement() override;

private:
    template<typename Self>
    static Camt053References make(Self &self);

    XMLStringDeserializer m_messageID;
    XMLStringDeserializer m_accountServiceReference;
    XMLStringDeserializer m_paymentInformationID;
    XMLStringDeserializer m_instructionID;
    XMLStringDeserializer m_endToEndID;
    XMLStringDeserializer m_transactionID;
    XMLStringDeserializer m_mandateID;
    XMLStringDeserializer m_clearingSystemReference;
    XMLStringDeserializer m_uetr;
    XMLArrayDeserializer<Camt053ProprietaryReferenceDeserializer> m_proprietary;
    std::array<XMLPartDeserializerMethods *, 10> m_children{&m_messageID,
                                                            &m_accountServiceReference,
                                                            &m_paymentInformationID,
                                                            &m_instructionID,
                                                            &m_endToEndID,
                                                            &m_transactionID,
                                                            &m_mandateID,
                                                            &m_clearingSystemReference,
                                                            &m_uetr,
                                                            &m_proprietary};
};

/// The charges of every "Chrgs" in document order as one: the 2009 edition repeats the
/// element, one charge in each, where the later ones give the records of one "Chrgs".
Camt053Charges mergedCharges(const QList<Camt053Charges> &all);

/// One transaction of a booked entry.
///
/// The large parts that many transactions lack are held apart (`Camt053Rare`), so that a bare
/// transaction costs some hundreds of bytes rather than the room for every party and agent.
struct Camt053TransactionDetails {
    Camt053Amount amount;
    std::optional<CreditDebitType> creditDebitType;
    Camt053Rare<Camt053AmountDetails> amountDetails;
    /// Shared with the transaction before when it is the same.
    Camt053Rare<Camt053BankTransactionCode> bankTransactionCode;
    Camt053Rare<Camt053Charges> charges;
    Camt053Rare<Camt053RelatedParties> relatedParties;
    Camt053Rare<Camt053RelatedAgents> relatedAgents;
    Camt053Rare<Camt053Purpose> purpose;
    Camt053Rare<Camt053RemittanceInformation> remittanceInfo;
    Camt053Rare<Camt053RelatedDates> relatedDates;
    Camt053Rare<Camt053RelatedPrice> relatedPrice;
    Camt053Rare<Camt053ReturnInfo> returnInfo;
    QString addInfo;
    Camt053Rare<Camt053References> references;

    friend bool operator==(const Camt053TransactionDetails &,
                           const Camt053TransactionDetails &) = default;
};

/// Reads "TxDtls".
///
/// Without an own amount (files of the 2009 edition have none) the amount is the transaction
/// amount of the amount details, else the instructed one. The 2009 edition also repeats
/// "Chrgs", one charge in each, where the later ones list their charges as records of one
/// "Chrgs"; the charges are the records of all of them, in document order.
class Camt053TransactionDetailsDeserializer final
    : public XMLBasePartDeserializer<Camt053TransactionDetails> {
public:
    Camt053TransactionDetailsDeserializer();

    QStringView elementKey() const override { return u"TxDtls"; }
    std::span<XMLPartDeserializerMethods *const> childDeserializers() const override
    {
        return m_children;
    }
    Camt053TransactionDetails makeElement() const override;
    Camt053TransactionDetails takeElement() override;

private:
    template<typename Self>
    static Camt053TransactionDetails make(Self &self);

    Camt053AmountDeserializer m_amount;
    Camt053CreditDebitType m_creditDebitIndicator;
    XMLLazyDeserializer<Camt053AmountDetailsDeserializer> m_amountDetails;
    XMLLazyDeserializer<Camt053BankTransactionCodeDeserializer> m_bankTransactionCode;
    XMLArrayDeserializer<Camt053ChargesDeserializer> m_charges;
    XMLLazyDeserializer<Camt053RelatedPartiesDeserializer> m_relatedParties;
    XMLLazyDeserializer<Camt053RelatedAgentsDeserializer> m_relatedAgents;
    XMLLazyDeserializer<Camt053PurposeDeserializer> m_purpose;
    XMLLazyDeserializer<Camt053RemittanceInformationDeserializer> m_remittanceInfo;
    XMLLazyDeserializer<Camt053RelatedDatesDeserializer> m_relatedDates;
    XMLLazyDeserializer<Camt053RelatedPriceDeserializer> m_relatedPrice;
    XMLLazyDeserializer<Camt053ReturnInfoDeserializer> m_returnInfo;
    XMLStringDeserializer m_addInfo;
    XMLLazyDeserializer<Camt053ReferencesDeserializer> m_references;
    std::array<XMLPartDeserializerMethods *, 14> m_children{
        &m_amount,         &m_creditDebitIndicator,
        &m_amountDetails,  &m_bankTransactionCode,
        &m_charges,        &m_relatedParties,
        &m_relatedAgents,  &m_purpose,
        &m_remittanceInfo, &m_relatedDates,
        &m_relatedPrice,   &m_returnInfo,
        &m_addInfo,        &m_references};
    Camt053RareSharer<Camt053BankTransactionCode> m_bankTransactionCodes;
    Camt053RareSharer<Camt053Purpose> m_purposes;
};

} // namespace tarnwick

// Records hold nothing that points into themselves: a list of them grows by moving its block,
// without copying every value into a second block beside the first.
Q_DECLARE_TYPEINFO(tarnwick::Camt053TransactionDetails, Q_RELOCATABLE_TYPE);
