#include "camt053amountdetails.h"

using namespace Qt::StringLiterals;

namespace tarnwick {

Camt053DomainFamilyDeserializer::Camt053DomainFamilyDeserializer()
    : m_code(u"Cd"_s)
    , m_subCode(u"SubFmlyCd"_s)
{}

Camt053DomainDeserializer::Camt053DomainDeserializer()
    : m_code(u"Cd"_s)
{}

Camt053ChargesRecordDeserializer::Camt053ChargesRecordDeserializer()
    : m_chargeIncludedIndicator(u"ChrgInclInd"_s)
    , m_bearer(u"Br"_s)
    , m_tax(u"Tax"_s)
{}

Camt053ChargesRecord Camt053ChargesRecordDeserializer::makeElement() const
{
    return {m_amount.makeElement(), m_creditDebitIndicator.makeElement(),
            m_chargeIncludedIndicator.element(), m_bearer.element(), m_tax.element()};
}

Camt053ChargesDeserializer::Camt053ChargesDeserializer()
    : m_totalChargesAndTaxAmount(u"TtlChrgsAndTaxAmt"_s)
{}

Camt053ExchangeRateDeserializer::Camt053ExchangeRateDeserializer()
    : m_sourceCurrency(u"SrcCcy"_s)
    , m_targetCurrency(u"TrgtCcy"_s)
    , m_rate(u"XchgRate"_s)
{}

Camt053ExchangeAmountDeserializer::Camt053ExchangeAmountDeserializer(QString key)
    : m_key(std::move(key))
{}

Camt053AmountDetailsDeserializer::Camt053AmountDetailsDeserializer()
    : m_instructedAmount(u"InstdAmt"_s)
    , m_transactionAmount(u"TxAmt"_s)
    , m_counterValueAmount(u"CntrValAmt"_s)
{}

} // namespace tarnwick
