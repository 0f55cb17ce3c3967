#pragma once

#include <model/storedcodes.h>

#include <QList>
#include <QSet>

namespace tarnwick {

namespace platform {
class ObjectContext;
}

class Payment;

/// The payments among \a payments that are still in the document of \a context; none without
/// a context. A sheet or an undo step may outlive a payment it was made for.
QList<Payment *> livePayments(const QList<Payment *> &payments,
                              const platform::ObjectContext *context);

/// What a set of payments allows: the sidebar groups they fall into, and whether they may be
/// made into payment orders. Made afresh from the current payments whenever it is asked.
class PaymentsSelection {
public:
    explicit PaymentsSelection(QList<Payment *> payments);

    const QList<Payment *> &payments() const { return m_payments; }
    const QSet<SidebarGroup> &groups();
    /// True when every payment is new, dated today or later, with an active debit account and
    /// complete data.
    bool canGenerateInstruction();

private:
    void calculate();

    QList<Payment *> m_payments;
    bool m_shouldCalculate = true;
    QSet<SidebarGroup> m_groups;
    bool m_canGenerateInstruction = false;
};

} // namespace tarnwick
