#pragma once

#include <QDate>
#include <QPointer>
#include <QSet>

#include <memory>

namespace tarnwick {

namespace platform {
class ObjectContext;
}

class DebitAccount;
class Payment;
class PaymentCheckLookups;

/// The payments one run of the order step found fit for a file (`InstructionFileWriter::refusal`
/// gave nothing), with the master-data answers they were judged by. The writer takes a verdict
/// instead of judging the payment again only while the document has not changed since the
/// judging began: its context's change count proves it, so that an edit made while the express
/// sheet asks, or anything else, sends every payment through the whole judgement again. The
/// changes the run makes itself between judging and writing (the orders, their groups, the
/// identifiers a file stores), on which no verdict rests, are declared with `ownChanges`.
class PaymentVerdicts {
public:
    /// Judging begins now, over the documents of \a context with \a lookups.
    PaymentVerdicts(platform::ObjectContext &context, std::unique_ptr<PaymentCheckLookups> lookups);
    ~PaymentVerdicts();
    PaymentVerdicts(const PaymentVerdicts &) = delete;
    PaymentVerdicts &operator=(const PaymentVerdicts &) = delete;

    const PaymentCheckLookups &lookups() const { return *m_lookups; }

    /// Notes that \a payment was judged fit.
    void notePassed(const Payment &payment);
    /// Whether \a payment was judged fit and nothing in the document has changed since, so that
    /// its verdict holds for a file of \a writingAccount, the account it was judged for.
    bool vouchesFor(const Payment &payment, const DebitAccount *writingAccount) const;
    /// Whether nothing in the document has changed since the judging began, besides the changes
    /// declared with `ownChanges`, and it is still the day it began. Once false it stays false.
    bool isCurrent() const;

    /// The run has written its files: the verdicts let go of what they hold, and vouch for
    /// nothing from now on.
    void release();

    /// Runs \a change, which changes nothing a verdict rests on, and lets the verdicts hold
    /// across it when they held before it.
    template<typename Change>
    void ownChanges(Change &&change)
    {
        const bool held = isCurrent();
        change();
        if (held)
            restamp();
    }

private:
    void restamp();

    QPointer<platform::ObjectContext> m_context;
    std::unique_ptr<PaymentCheckLookups> m_lookups;
    mutable quint64 m_stamp = 0;
    QDate m_day;
    mutable bool m_current = true;
    QSet<const Payment *> m_passed;
};

} // namespace tarnwick
