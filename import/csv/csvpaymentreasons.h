#pragma once

#include <rules/paymentorderability.h>

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tarnwick {

class Payment;

/// What the CSV import tells about a payment it made from a line: each reason names whose field
/// it is and which field ("Bank des Begünstigten: Ort fehlt"), and an account names the check it
/// failed, as the account editor does.
class CSVPaymentReasons {
public:
    /// The text of a refusal of the payment file, as the order step words it.
    using RefusalDescription = std::function<QString(const PaymentOrderability::Refusal &)>;

    CSVPaymentReasons() = delete;

    /// Why \a payment, as stored, cannot go to the bank; empty when it can. Judged by the
    /// payment validator's checks for stored payments and by `isQRIBANOutsideQRBill`. Without
    /// \a describeRefusal a refusal of the payment file is told in general words.
    static QStringList failures(Payment &payment, const RefusalDescription &describeRefusal = {});

    /// Whether the payment sends money to a QR-IBAN other than as a QR bill: such an account
    /// takes only payments with a QR reference, which no other form carries.
    static bool isQRIBANOutsideQRBill(const Payment &payment);

    /// The warning for an execution date the order step refuses for \a refusal, with the next
    /// day it would take (\a next; none when there is none).
    static QString executionDateWarning(const PaymentOrderability::Refusal &refusal,
                                        const QDateTime &date,
                                        const std::optional<QDateTime> &next);

    /// The warning for an execution date the order step takes but calls late (today's), with
    /// the next day it takes in time (\a next; none when there is none).
    static QString lateExecutionDateWarning(const QDateTime &date,
                                            const std::optional<QDateTime> &next);

    /// A day with its weekday and a four-digit year, in the user's language ("Sa., 14.06.2025").
    static QString dayText(const QDateTime &date);
};

} // namespace tarnwick
