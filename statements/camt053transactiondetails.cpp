#include "camt053transactiondetails.h"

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
    if (code.code.isEmpty() && code.proprietary.isEmpty())
        code = {m_directCode.element(), m_directProprietary.element()};
    return {code};
}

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

Camt053References Camt053ReferencesDeserializer::makeElement() const
{
    return {m_messageID.element(),
            m_accountServiceReference.element(),
            m_paymentInformationID.element(),
            m_instructionID.element(),
            m_endToEndID.element(),
            m_transactionID.element(),
            m_mandateID.element(),
            m_clearingSystemReference.element(),
            m_uetr.element(),
            m_proprietary.makeElement()};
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
    m_references.setChargedBytes(Camt053Rare<Camt053References>::heldBytes);
}

Camt053Charges mergedCharges(const QList<Camt053Charges> &all)
{
    if (all.size() <= 1)
        return all.value(0);
    Camt053Charges charges;
    for (const Camt053Charges &each : all) {
        if (charges.totalChargesAndTaxAmount.isEmpty())
            charges.totalChargesAndTaxAmount = each.totalChargesAndTaxAmount;
        charges.records.append(each.records);
    }
    return charges;
}

Camt053TransactionDetails Camt053TransactionDetailsDeserializer::makeElement() const
{
    Camt053Amount amount = m_amount.makeElement();
    if (!m_amount.numberString() && m_amountDetails.reader()) {
        const Camt053AmountDetails details = m_amountDetails.makeElement();
        if (!details.transactionAmount.amount.numberString.isEmpty())
            amount = details.transactionAmount.amount;
        else
            amount = details.instructedAmouont.amount;
    }
    return {std::move(amount),
            m_creditDebitIndicator.makeElement(),
            rareValue(m_amountDetails),
            rareValue(m_bankTransactionCode, m_bankTransactionCodes),
            mergedCharges(m_charges.elements()),
            rareValue(m_relatedParties),
            rareValue(m_relatedAgents),
            rareValue(m_purpose, m_purposes),
            rareValue(m_remittanceInfo),
            rareValue(m_relatedDates),
            rareValue(m_relatedPrice),
            rareValue(m_returnInfo),
            m_addInfo.element(),
            rareValue(m_references)};
}

} // namespace tarnwick
