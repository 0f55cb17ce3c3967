#pragma once

#include "scriptingreference.h"
#include "storedcodes.h"

#include <platform/decimal.h>
#include <platform/store/fetchrequest.h>
#include <platform/store/managedobject.h>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace tarnwick::platform {
class ObjectContext;
class Predicate;
} // namespace tarnwick::platform

namespace tarnwick {

class DateFormatter;
class Payment;
class PaymentInstruction;

/// One group of a payment order, whose payments the bank executes together.
class PaymentsGroup : public platform::ManagedObject, public Scriptable {
public:
    static constexpr QStringView scriptingClass = u"payment group";
    static constexpr QStringView entityName = u"PaymentsGroup";
    /// A fetch request for this entity, without predicate or sort.
    static platform::FetchRequest fetchRequest();

    std::optional<QString> id() const;
    void setId(const std::optional<QString> &value);
    std::optional<QString> currency() const;
    void setCurrency(const std::optional<QString> &value);
    std::optional<QDateTime> executionDate() const;
    void setExecutionDate(const std::optional<QDateTime> &value);
    std::optional<platform::Decimal> totalAmount() const;
    void setTotalAmount(const std::optional<platform::Decimal> &value);
    bool batchBooking() const;
    void setBatchBooking(bool value);
    bool isSalary() const;
    void setIsSalary(bool value);
    bool isSEPA() const;
    void setIsSEPA(bool value);
    qint32 rawDebitAdvice() const;
    void setRawDebitAdvice(qint32 value);
    qint32 rawInstructionPriority() const;
    void setRawInstructionPriority(qint32 value);
    qint32 rawPaymentMethod() const;
    void setRawPaymentMethod(qint32 value);
    PaymentInstruction *instruction() const;
    void setInstruction(PaymentInstruction *value);
    QList<Payment *> payments() const;

    using DebitAdvice = GroupDebitAdvice;

    std::optional<DebitAdvice> debitAdvice() const;
    /// Whether the group asks for express execution.
    bool isExpress() const;
    /// Whether the bank pays the group's payments by cheque rather than by transfer.
    bool isCheque() const;
    /// The key its payments share, read from the group and its first payment.
    QString groupKey() const;
    /// A new group for `payment`, the first of it, with the given index in its identifier.
    static PaymentsGroup *create(Payment &payment, int index, platform::ObjectContext &context);
    /// The total (0 when absent) with the group's ISO currency code.
    QString displayTotalAmount() const;
    /// The stamp of group and payment identifiers.
    static const DateFormatter &idDateFormatter();
    /// The group's payments by amount, each set up to be named as element i of the group's
    /// "scriptingPayments"; empty without context or when the fetch fails.
    QList<Payment *> scriptingPayments();
};

} // namespace tarnwick
