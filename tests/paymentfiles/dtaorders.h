#pragma once

#include "paymentorderfixture.h"

#include <paymentfiles/dta/dtaserialization.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tarnwick::test {

/// Payment orders of a DTA debit account, and a writer whose clock stands at
/// `PaymentOrderFixture::now()`.
class DTAOrders : public PaymentOrderFixture {
public:
    DTAOrders();

    DTASerialization dtaWriter() const;
    DTASerialization::PaymentData paymentData(const Payment &payment, int number = 1) const;

    /// An order of the account with one plain group, created on 31 January 2025 at 10:00.
    PaymentInstruction *dtaOrder();
    /// A payment of 100 CHF in the order's group, debited from the order's account and executed
    /// on 3 February 2025; to Anna Beispiel in Bern at a Swiss IBAN.
    Payment *dtaPayment(PaymentInstruction *order, PaymentKind kind);

    DebitAccount *account = nullptr;
};

/// The text cut into segments of 128 characters; a shorter rest is the last element.
QStringList segments(const QString &text);

/// The fixture file under "paymentfiles/dta/", or nothing when it is missing.
QByteArray readDTAFixture(const QString &name);

} // namespace tarnwick::test
