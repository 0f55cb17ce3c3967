/*
 * Borrows payment addresses from the store in runs of up to 4096 payments, holding one run at a
 * time. Starting a run first gives back the last, then asks the context for the addresses named by
 * the keys. The payment list is kept by reference, so it must outlive the walk.
 */
#include "addresslending.h"

#include <model/basepayment.h>
#include <platform/store/objectcontext.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

// Enough payments for one query to be cheap per payment, few enough that their addresses are
// small beside the order.
constexpr qsizetype runLength = 4096;

} // namespace

AddressLending::AddressLending(const QList<Payment *> &payments)
    : AddressLending(payments, {u"creditorAddress"_s, u"creditorAgentAddress"_s,
                                u"ultimateCreditorAddress"_s, u"ultimateDebtorAddress"_s})
{}

AddressLending::AddressLending(const QList<Payment *> &payments, QStringList keys)
    : m_payments(payments)
    , m_keys(std::move(keys))
{}

AddressLending AddressLending::creditors(const QList<Payment *> &payments)
{
    return AddressLending(payments, {u"creditorAddress"_s});
}

void AddressLending::lendFrom(qsizetype index)
{
    m_lent.giveBack();
    // For 10000 payments walked from 0, the runs end at 4096, 8192 and 10000.
    m_runEnd = std::min(index + runLength, m_payments.size());
    std::vector<platform::ManagedObject *> owners;
    owners.reserve(std::size_t(m_runEnd - index));
    platform::ObjectContext *context = nullptr;
    for (qsizetype i = index; i < m_runEnd; ++i) {
        Payment *payment = m_payments.at(i);
        if (!context)
            context = payment->context();
        owners.push_back(payment);
    }
    // Nothing is lent without a context, yet m_runEnd has moved on, so the run is not tried again.
    if (!context)
        return;
    m_lent = context->lendToOnes(owners, m_keys);
}

} // namespace tarnwick
