#pragma once

#include <platform/store/lenttargets.h>

#include <QList>
#include <QStringList>

namespace tarnwick {

class Payment;

/// The addresses of a list of payments, lent a run of payments at a time as a walk through the
/// list reaches them: judging or writing an order of a million payments reads each payment's
/// addresses once, and keeps none of them as an object of the document afterwards. Addresses
/// the document holds already (changed or new ones too) are read as they are; nothing may
/// change the payments' addresses during the walk.
class AddressLending {
public:
    /// Every address of each payment.
    explicit AddressLending(const QList<Payment *> &payments);
    /// Only the creditor's address of each payment (for naming payments).
    static AddressLending creditors(const QList<Payment *> &payments);

    /// Called with each index of the walk, in order: lends the run that begins at \a index,
    /// giving back the one before.
    void reach(qsizetype index)
    {
        if (index >= m_runEnd)
            lendFrom(index);
    }

private:
    AddressLending(const QList<Payment *> &payments, QStringList keys);
    void lendFrom(qsizetype index);

    const QList<Payment *> &m_payments;
    QStringList m_keys;
    qsizetype m_runEnd = 0;
    platform::LentTargets m_lent;
};

} // namespace tarnwick
