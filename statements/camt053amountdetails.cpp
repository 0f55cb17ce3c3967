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

Camt053ProprietaryBankTransactionCodeDeserializer::
    Camt053ProprietaryBankTransactionCodeDeserializer()
    : m_code(u"Cd"_s)
    , m_issuer(u"Issr"_s)
{}

Camt053BankTransactionCodeDeserializer::Camt053BankTransactionCodeDeserializer()
    : Camt053BankTransactionCodeDeserializer(u"BkTxCd"_s)
{}

Camt053BankTransactionCodeDeserializer::Camt053BankTransactionCodeDeserializer(QString key)
    : m_key(std::move(key))
    , m_proprietary(u"Prtry"_s)
{}

Camt053TaxDeserializer::Camt053TaxDeserializer()
    : m_id(u"Id"_s)
    , m_rate(u"Rate"_s)
{}

Camt053ChargesRecordDeserializer::Camt053ChargesRecordDeserializer()
    : m_chargeIncludedIndicator(u"ChrgInclInd"_s)
    , m_bearer(u"Br"_s)
    , m_tax(u"Tax"_s)
{}

Camt053ChargesRecord Camt053ChargesRecordDeserializer::makeElement() const
{
    return {m_amount.makeElement(), m_creditDebitIndicator.makeElement(),
            m_chargeIncludedIndicator.element(), m_bearer.element(), m_tax.makeElement()};
}

Camt053ChargesDeserializer::Camt053ChargesDeserializer()
    : m_totalChargesAndTaxAmount(u"TtlChrgsAndTaxAmt"_s)
    , m_bearer(u"Br"_s)
    , m_tax(u"Tax"_s)
{}

Camt053Charges Camt053ChargesDeserializer::makeElement() const
{
    Camt053Charges charges{m_totalChargesAndTaxAmount.element(), m_records.makeElement()};
    if (m_amount.numberString()) {
        charges.records.append({m_amount.makeElement(), m_creditDebitIndicator.makeElement(),
                                QString(), m_bearer.element(), m_tax.makeElement()});
    }
    return charges;
}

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
