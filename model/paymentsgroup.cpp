#include "paymentsgroup.h"

#include "basepayment.h"
#include "entityvalues.h"
#include "paymentinstruction.h"

using namespace Qt::StringLiterals;

namespace tarnwick {

platform::FetchRequest PaymentsGroup::fetchRequest()
{
    platform::FetchRequest request;
    request.entityName = entityName.toString();
    return request;
}

std::optional<QString> PaymentsGroup::id() const
{
    return values::text(*this, u"id"_s);
}

void PaymentsGroup::setId(const std::optional<QString> &value)
{
    values::setText(*this, u"id"_s, value);
}

std::optional<QString> PaymentsGroup::currency() const
{
    return values::text(*this, u"currency"_s);
}

void PaymentsGroup::setCurrency(const std::optional<QString> &value)
{
    values::setText(*this, u"currency"_s, value);
}

std::optional<QDateTime> PaymentsGroup::executionDate() const
{
    return values::date(*this, u"executionDate"_s);
}

void PaymentsGroup::setExecutionDate(const std::optional<QDateTime> &value)
{
    values::setDate(*this, u"executionDate"_s, value);
}

std::optional<platform::Decimal> PaymentsGroup::totalAmount() const
{
    return values::decimal(*this, u"totalAmount"_s);
}

void PaymentsGroup::setTotalAmount(const std::optional<platform::Decimal> &value)
{
    values::setDecimal(*this, u"totalAmount"_s, value);
}

bool PaymentsGroup::batchBooking() const
{
    return values::boolean(*this, u"batchBooking"_s);
}

void PaymentsGroup::setBatchBooking(bool value)
{
    values::setBoolean(*this, u"batchBooking"_s, value);
}

bool PaymentsGroup::isSalary() const
{
    return values::boolean(*this, u"isSalary"_s);
}

void PaymentsGroup::setIsSalary(bool value)
{
    values::setBoolean(*this, u"isSalary"_s, value);
}

bool PaymentsGroup::isSEPA() const
{
    return values::boolean(*this, u"isSEPA"_s);
}

void PaymentsGroup::setIsSEPA(bool value)
{
    values::setBoolean(*this, u"isSEPA"_s, value);
}

qint32 PaymentsGroup::rawDebitAdvice() const
{
    return values::integer(*this, u"rawDebitAdvice"_s);
}

void PaymentsGroup::setRawDebitAdvice(qint32 value)
{
    values::setInteger(*this, u"rawDebitAdvice"_s, value);
}

qint32 PaymentsGroup::rawInstructionPriority() const
{
    return values::integer(*this, u"rawInstructionPriority"_s);
}

void PaymentsGroup::setRawInstructionPriority(qint32 value)
{
    values::setInteger(*this, u"rawInstructionPriority"_s, value);
}

qint32 PaymentsGroup::rawPaymentMethod() const
{
    return values::integer(*this, u"rawPaymentMethod"_s);
}

void PaymentsGroup::setRawPaymentMethod(qint32 value)
{
    values::setInteger(*this, u"rawPaymentMethod"_s, value);
}

bool PaymentsGroup::isExpress() const
{
    return rawInstructionPriority() == rawValue(InstructionPriority::express);
}

bool PaymentsGroup::isCheque() const
{
    return rawPaymentMethod() == rawValue(GroupPaymentMethod::cheque);
}

PaymentInstruction *PaymentsGroup::instruction() const
{
    return dynamic_cast<PaymentInstruction *>(object(u"instruction"_s));
}

void PaymentsGroup::setInstruction(PaymentInstruction *value)
{
    setObject(u"instruction"_s, value);
}

QList<Payment *> PaymentsGroup::payments() const
{
    return values::objectsOf<Payment>(*this, u"payments"_s);
}

} // namespace tarnwick
