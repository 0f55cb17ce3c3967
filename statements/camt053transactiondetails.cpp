/*
 * Turns the "TxDtls" element of a statement, with its references, purpose, dates, return details
 * and charges, into one transaction record. Constructors tie child readers to XML element names;
 * once the events have filled the children, makeElement or takeElement assembles the record from
 * them. Where both are defined here, they share one template, so that reading and taking build the
 * same fields. The transaction reader also settles what spans several children: the fallback
 * amount and the merged charges.
 */
#include "camt053transactiondetails.h"

#include <utility>

using namespace Qt::StringLiterals;

namespace tarnwick {

Camt053AddInfo::Camt053AddInfo()
    : XMLStringDeserializer(u"AddtlInf"_s)
{}

Camt053PurposeDeserializer::Camt053PurposeDeserializer()
    : m_code(u"Cd"_s)
    , m_proprietary(u"Prtry"_s)
{}

Camt053RelatedDatesDeserializer::Camt053RelatedDatesDeserializer()
    : m_acceptanceDateTime(u"AccptncDtTm"_s)
    , m_interbankDate(u"IntrBkSttlmDt"_s)
{}

Camt053OriginatorDeserializer::Camt053OriginatorDeserializer()
    : m_address(u"PstlAdr"_s)
{}

Camt053ReasonDeserializer::Camt053ReasonDeserializer()
    : m_directCode(u"Cd"_s)
    , m_directProprietary(u"Prtry"_s)
{}

Camt053Reason Camt053ReasonDeserializer::makeElement() const
{
    Camt053CodeOrProprietary code = m_code.makeElement();
    // The direct texts count only when both nested ones are empty, and the two sources are never
    // mixed: a nested proprietary "X" beside a direct code "Y" gives an empty code and "X".
    if (code.code.isEmpty() && code.proprietary.isEmpty())
        code = {m_directCode.element(), m_directProprietary.element()};
    return {code};
}

// The reason and originator readers need no name here, as their classes return "Rsn" and "Orgtr"
// from elementKey.
Camt053ReturnInfoDeserializer::Camt053ReturnInfoDeserializer()
    : m_originalBankTransactionCode(u"OrgnlBkTxCd"_s)
    , m_addInfo(u"AddtlInf"_s)
{}

Camt053ReferencesDeserializer::Camt053ReferencesDeserializer()
    : m_messageID(u"MsgId"_s)
    , m_accountServiceReference(u"AcctSvcrRef"_s)
    , m_paymentInformationID(u"PmtInfId"_s)
    , m_instructionID(u"InstrId"_s)
    , m_endToEndID(u"EndToEndId"_s)
    , m_transactionID(u"TxId"_s)
    , m_mandateID(u"MndtId"_s)
    , m_clearingSystemReference(u"ClrSysRef"_s)
    , m_uetr(u"UETR"_s)
{}

Camt053ProprietaryReferenceDeserializer::Camt053ProprietaryReferenceDeserializer()
    : m_type(u"Tp"_s)
    , m_reference(u"Ref"_s)
{}

// Self is deduced as const from makeElement and as mutable from takeElement, so valueOf sees which
// of the two is asking.
template<typename Self>
Camt053References Camt053ReferencesDeserializer::make(Self &self)
{
    // Filled by position: the first nine fields are all strings, so a swapped pair would still
    // compile. Keep the order of the struct.
    return {valueOf(self.m_messageID),
            valueOf(self.m_accountServiceReference),
            valueOf(self.m_paymentInformationID),
            valueOf(self.m_instructionID),
            valueOf(self.m_endToEndID),
            valueOf(self.m_transactionID),
            valueOf(self.m_mandateID),
            valueOf(self.m_clearingSystemReference),
            valueOf(self.m_uetr),
            valueOf(self.m_proprietary)};
}

Camt053References Camt053ReferencesDeserializer::makeElement() const
{
    return make(*this);
}

Camt053References Camt053ReferencesDeserializer::takeElement()
{
    return make(*this);
}

Camt053TransactionDetailsDeserializer::Camt053TransactionDetailsDeserializer()
    : m_amountDetails(u"AmtDtls"_s)
    , m_bankTransactionCode(u"BkTxCd"_s)
    , m_relatedParties(u"RltdPties"_s)
    , m_relatedAgents(u"RltdAgts"_s)
    , m_purpose(u"Purp"_s)
    , m_remittanceInfo(u"RmtInf"_s)
    , m_relatedDates(u"RltdDts"_s)
    , m_relatedPrice(u"RltdPric"_s)
    , m_returnInfo(u"RtrInf"_s)
    , m_addInfo(u"AddtlTxInf"_s)
    , m_references(u"Refs"_s)
{
    // What the record holds apart is charged when its element appears.
    m_amountDetails.setChargedBytes(Camt053Rare<Camt053AmountDetails>::heldBytes);
    m_relatedParties.setChargedBytes(Camt053Rare<Camt053RelatedParties>::heldBytes);
    m_relatedAgents.setChargedBytes(Camt053Rare<Camt053RelatedAgents>::heldBytes);
    m_remittanceInfo.setChargedBytes(Camt053Rare<Camt053RemittanceInformation>::heldBytes);
    m_relatedPrice.setChargedBytes(Camt053Rare<Camt053RelatedPrice>::heldBytes);
    m_returnInfo.setChargedBytes(Camt053Rare<Camt053ReturnInfo>::heldBytes);
    m_bankTransactionCode.setChargedBytes(Camt053Rare<Camt053BankTransactionCode>::heldBytes);
    m_purpose.setChargedBytes(Camt053Rare<Camt053Purpose>::heldBytes);
    m_relatedDates.setChargedBytes(Camt053Rare<Camt053RelatedDates>::heldBytes);
    // Charges are held apart too but have no call here: their array reader charges the budget
    // itself as its list grows.
    m_references.setChargedBytes(Camt053Rare<Camt053References>::heldBytes);
}

Camt053Charges mergedCharges(const QList<Camt053Charges> &all)
{
    // An empty list gives default charges, a single one is returned unchanged.
    if (all.size() <= 1)
        return all.value(0);
    Camt053Charges charges;
    for (const Camt053Charges &each : all) {
        // The first total that is not empty stays and totals are not added up: none, 5 and 2 give
        // 5. Records are appended from every element.
        if (charges.totalChargesAndTaxAmount.isEmpty())
            charges.totalChargesAndTaxAmount = each.totalChargesAndTaxAmount;
        charges.records.append(each.records);
    }
    return charges;
}

template<typename Self>
Camt053TransactionDetails Camt053TransactionDetailsDeserializer::make(Self &self)
{
    // The amount details are made for the amount before their value is taken.
    const bool ownAmount = self.m_amount.numberString().has_value();
    Camt053Amount amount = valueOf(self.m_amount);
    // Without a reader for the amount details there is nothing to fall back on, and the amount
    // stays as m_amount gave it.
    if (!ownAmount && self.m_amountDetails.reader()) {
        // Made through a const view so that the details stay in their reader; rareValue still
        // needs them for the record below.
        const Camt053AmountDetails details = std::as_const(self.m_amountDetails).makeElement();
        // The whole amount is replaced, not just its number. An empty transaction amount beside an
        // instructed 12.50 gives 12.50; if both are empty, the result has no number either.
        if (!details.transactionAmount.amount.numberString.isEmpty())
            amount = details.transactionAmount.amount;
        else
            amount = details.instructedAmouont.amount;
    }
    // The sharers for bank transaction code and purpose belong to this reader, so they outlast a
    // single record when an array reader reuses it for the next "TxDtls".
    return {std::move(amount),
            self.m_creditDebitIndicator.makeElement(),
            rareValue(self.m_amountDetails),
            rareValue(self.m_bankTransactionCode, self.m_bankTransactionCodes),
            mergedCharges(self.m_charges.elements()),
            rareValue(self.m_relatedParties),
            rareValue(self.m_relatedAgents),
            rareValue(self.m_purpose, self.m_purposes),
            rareValue(self.m_remittanceInfo),
            rareValue(self.m_relatedDates),
            rareValue(self.m_relatedPrice),
            rareValue(self.m_returnInfo),
            valueOf(self.m_addInfo),
            rareValue(self.m_references)};
}

// Leaves the reader's children as they are, which lets an array reader ask for a transaction whose
// end tag has not come yet.
Camt053TransactionDetails Camt053TransactionDetailsDeserializer::makeElement() const
{
    return make(*this);
}

Camt053TransactionDetails Camt053TransactionDetailsDeserializer::takeElement()
{
    return make(*this);
}

} // namespace tarnwick
