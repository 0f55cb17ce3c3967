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

Camt053ReturnInfoDeserializer::Camt053ReturnInfoDeserializer()
    : m_originalBankTransactionCode(u"OrgnlBkTxCd"_s)
{}

Camt053TransactionDetailsDeserializer::Camt053TransactionDetailsDeserializer()
    : m_relatedPrice(u"RltdPric"_s)
    , m_addInfo(u"AddtlTxInf"_s)
{}

Camt053TransactionDetails Camt053TransactionDetailsDeserializer::makeElement() const
{
    return {m_amount.makeElement(),
            m_creditDebitIndicator.makeElement(),
            m_amountDetails.makeElement(),
            m_bankTransactionCode.makeElement(),
            m_charges.makeElement(),
            m_relatedParties.makeElement(),
            m_relatedAgents.makeElement(),
            m_purpose.makeElement(),
            m_remittanceInfo.makeElement(),
            m_relatedDates.makeElement(),
            m_relatedPrice.element(),
            m_returnInfo.makeElement(),
            m_addInfo.element()};
}

} // namespace tarnwick
