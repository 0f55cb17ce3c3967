#include "camt053entries.h"

using namespace Qt::StringLiterals;

namespace tarnwick {

Camt053BatchDetailsDeserializer::Camt053BatchDetailsDeserializer()
    : m_messageID(u"MsgId"_s)
    , m_paymentID(u"PmtInfId"_s)
    , m_numberOfTransactions(u"NbOfTxs"_s)
    , m_totalAmount(u"TtlAmt"_s)
{}

Camt053BatchDetails Camt053BatchDetailsDeserializer::makeElement() const
{
    return {m_messageID.element(), m_paymentID.element(), m_numberOfTransactions.element(),
            m_totalAmount.element(), m_creditDebitIndicator.makeElement()};
}

Camt053AddInfoIndicatorDeserializer::Camt053AddInfoIndicatorDeserializer()
    : m_messageNameID(u"MsgNmId"_s)
    , m_messageID(u"MsgId"_s)
{}

const Camt053TransactionDetails &Camt053EntryDetails::transactionDetails() const
{
    static const Camt053TransactionDetails none;
    return transactions.isEmpty() ? none : transactions.first();
}

const XMLChildNames *Camt053EntryDetailsDeserializer::checkedChildren() const
{
    static constexpr QStringView names[] = {u"Btch", u"TxDtls"};
    static constexpr XMLChildNames children{names, u"an entry's batches and transactions"};
    return &children;
}

Camt053EntryDetails Camt053EntryDetailsDeserializer::makeElement() const
{
    return {Camt053Rare<Camt053BatchDetails>(m_batch.makeElement()), m_transactions.makeElement()};
}

Camt053EntityDeserializer::Camt053EntityDeserializer()
    : m_reference(u"NtryRef"_s)
    , m_bookingDate(u"BookgDt"_s)
    , m_valueDate(u"ValDt"_s)
    , m_accountServiceReference(u"AcctSvcrRef"_s)
    , m_reversalIndicator(u"RvslInd"_s)
    , m_addInfo(u"AddtlNtryInf"_s)
    , m_status(u"Sts"_s)
    , m_amountDetails(u"AmtDtls"_s)
{
    m_amountDetails.setChargedBytes(Camt053Rare<Camt053AmountDetails>::heldBytes);
}

Camt053Entity Camt053EntityDeserializer::makeElement() const
{
    const QString &reversal = m_reversalIndicator.element();
    return {m_reference.element(),
            m_amount.makeElement(),
            m_bookingDate.makeElement(),
            m_valueDate.makeElement(),
            m_accountServiceReference.element(),
            Camt053Rare<Camt053AddInfoIndicator>(m_addInfoIndicator.makeElement()),
            m_details.makeElement(),
            m_creditDebitIndicator.makeElement(),
            reversal == u"true" || reversal == u"1",
            m_addInfo.element(),
            m_statuses.make(m_status.makeElement()),
            m_bankTransactionCodes.make(m_bankTransactionCode.makeElement()),
            rareValue(m_amountDetails),
            mergedCharges(m_charges.elements())};
}

} // namespace tarnwick
