/*
 * Assembles statement entries, with their batches and transactions, from child readers that have
 * already collected the text. Each value is a braced list filled by position, so its order must
 * follow the fields of the struct. Where making and taking share one template, the constness of
 * the reader passed in selects between them. Parts that are often absent or repeated are held
 * apart, so that an entry costs little more than what it holds.
 */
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

// Gives the first transaction only. When there is none it returns a shared empty one, so the
// reference is always valid to read; otherwise it refers into this object's list and lasts no
// longer than that element.
const Camt053TransactionDetails &Camt053EntryDetails::transactionDetails() const
{
    static const Camt053TransactionDetails none;
    return transactions.isEmpty() ? none : transactions.first();
}

const XMLChildNames *Camt053EntryDetailsDeserializer::checkedChildren() const
{
    static constexpr QStringView names[] = {u"Btch", u"TxDtls"};
    static constexpr XMLChildNames children{names, u"an entry's batches and transactions"};
    // The table is static because its address outlives the call.
    return &children;
}

template<typename Self>
Camt053EntryDetails Camt053EntryDetailsDeserializer::make(Self &self)
{
    // The batch is made whether or not "Btch" appeared, and an empty one is then dropped, so an
    // element that held nothing looks the same as a missing one.
    return {Camt053Rare<Camt053BatchDetails>(self.m_batch.makeElement()),
            valueOf(self.m_transactions)};
}

Camt053EntryDetails Camt053EntryDetailsDeserializer::makeElement() const
{
    return make(*this);
}

Camt053EntryDetails Camt053EntryDetailsDeserializer::takeElement()
{
    return make(*this);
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
    // Amount details live in a block of their own, so the cost set here is that of such a block:
    // the part's size plus 24 bytes.
    m_amountDetails.setChargedBytes(Camt053Rare<Camt053AmountDetails>::heldBytes);
}

template<typename Self>
Camt053Entity Camt053EntityDeserializer::make(Self &self)
{
    // "true" and "1" mark a reversal; anything else, including "TRUE" or a missing element, does
    // not.
    const QString &reversal = self.m_reversalIndicator.element();
    // Status and bank transaction code pass through sharers that compare with the previous entry's
    // value: ten entries in a row with the same status hold one block between them. Amount details
    // are not shared, and are absent if their reader was never made.
    return {valueOf(self.m_reference),
            valueOf(self.m_amount),
            self.m_bookingDate.makeElement(),
            self.m_valueDate.makeElement(),
            valueOf(self.m_accountServiceReference),
            Camt053Rare<Camt053AddInfoIndicator>(self.m_addInfoIndicator.makeElement()),
            valueOf(self.m_details),
            self.m_creditDebitIndicator.makeElement(),
            reversal == u"true" || reversal == u"1",
            valueOf(self.m_addInfo),
            self.m_statuses.make(valueOf(self.m_status)),
            self.m_bankTransactionCodes.make(valueOf(self.m_bankTransactionCode)),
            rareValue(self.m_amountDetails),
            mergedCharges(self.m_charges.elements())};
}

Camt053Entity Camt053EntityDeserializer::makeElement() const
{
    return make(*this);
}

Camt053Entity Camt053EntityDeserializer::takeElement()
{
    return make(*this);
}

} // namespace tarnwick
