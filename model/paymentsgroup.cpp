/*
 * Gives typed access to the stored fields of a group of payments and to its two neighbours, the
 * order above it and the payments below. Values pass through shared property keys, and the class
 * keeps none of them in members here. Priority and payment method are stored as raw integers,
 * which `isExpress` and `isCheque` compare with the enum values. Setters store what they are given
 * and adjust nothing else, so totals and order membership are the caller's concern.
 */
#include "paymentsgroup.h"

#include "basepayment.h"
#include "entityvalues.h"
#include "paymentinstruction.h"

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

// The accessors read these of many objects: each key remembers its property per entity.
namespace groupKeys {
const platform::PropertyKey id{u"id"_s};
const platform::PropertyKey currency{u"currency"_s};
const platform::PropertyKey executionDate{u"executionDate"_s};
const platform::PropertyKey totalAmount{u"totalAmount"_s};
const platform::PropertyKey batchBooking{u"batchBooking"_s};
const platform::PropertyKey isSalary{u"isSalary"_s};
const platform::PropertyKey isSEPA{u"isSEPA"_s};
const platform::PropertyKey rawDebitAdvice{u"rawDebitAdvice"_s};
const platform::PropertyKey rawInstructionPriority{u"rawInstructionPriority"_s};
const platform::PropertyKey rawPaymentMethod{u"rawPaymentMethod"_s};
const platform::PropertyKey instruction{u"instruction"_s};
} // namespace groupKeys

} // namespace

// Names only the entity, so as it stands it matches groups of all orders; callers narrow it with a
// predicate.
platform::FetchRequest PaymentsGroup::fetchRequest()
{
    platform::FetchRequest request;
    request.entityName = entityName.toString();
    return request;
}

std::optional<QString> PaymentsGroup::id() const
{
    return values::text(*this, groupKeys::id);
}

void PaymentsGroup::setId(const std::optional<QString> &value)
{
    values::setText(*this, groupKeys::id, value);
}

std::optional<QString> PaymentsGroup::currency() const
{
    return values::text(*this, groupKeys::currency);
}

void PaymentsGroup::setCurrency(const std::optional<QString> &value)
{
    values::setText(*this, groupKeys::currency, value);
}

// An optional, because the ordering of groups treats a missing date differently from a date: it
// then falls back to the totals.
std::optional<QDateTime> PaymentsGroup::executionDate() const
{
    return values::date(*this, groupKeys::executionDate);
}

void PaymentsGroup::setExecutionDate(const std::optional<QDateTime> &value)
{
    values::setDate(*this, groupKeys::executionDate, value);
}

std::optional<platform::Decimal> PaymentsGroup::totalAmount() const
{
    return values::decimal(*this, groupKeys::totalAmount);
}

// Not recomputed when payments come or go. Code that changes the members must set it again or call
// `refreshGroups`; a group of 40 and 60 that loses the 40 would otherwise still say 100.
void PaymentsGroup::setTotalAmount(const std::optional<platform::Decimal> &value)
{
    values::setDecimal(*this, groupKeys::totalAmount, value);
}

bool PaymentsGroup::batchBooking() const
{
    return values::boolean(*this, groupKeys::batchBooking);
}

void PaymentsGroup::setBatchBooking(bool value)
{
    values::setBoolean(*this, groupKeys::batchBooking, value);
}

bool PaymentsGroup::isSalary() const
{
    return values::boolean(*this, groupKeys::isSalary);
}

void PaymentsGroup::setIsSalary(bool value)
{
    values::setBoolean(*this, groupKeys::isSalary, value);
}

bool PaymentsGroup::isSEPA() const
{
    return values::boolean(*this, groupKeys::isSEPA);
}

void PaymentsGroup::setIsSEPA(bool value)
{
    values::setBoolean(*this, groupKeys::isSEPA, value);
}

qint32 PaymentsGroup::rawDebitAdvice() const
{
    return values::integer(*this, groupKeys::rawDebitAdvice);
}

void PaymentsGroup::setRawDebitAdvice(qint32 value)
{
    values::setInteger(*this, groupKeys::rawDebitAdvice, value);
}

qint32 PaymentsGroup::rawInstructionPriority() const
{
    return values::integer(*this, groupKeys::rawInstructionPriority);
}

// Takes the raw number unchecked; pass `rawValue` of the enum. The setting also feeds regrouping,
// where `isExpress` decides the key a payment is looked up by, so a new group must receive it
// before later payments are matched against it.
void PaymentsGroup::setRawInstructionPriority(qint32 value)
{
    values::setInteger(*this, groupKeys::rawInstructionPriority, value);
}

qint32 PaymentsGroup::rawPaymentMethod() const
{
    return values::integer(*this, groupKeys::rawPaymentMethod);
}

void PaymentsGroup::setRawPaymentMethod(qint32 value)
{
    values::setInteger(*this, groupKeys::rawPaymentMethod, value);
}

// Derived from the stored priority on each call, so there is no second flag to keep in step. A raw
// number other than the express value simply reads as not express.
bool PaymentsGroup::isExpress() const
{
    return rawInstructionPriority() == rawValue(InstructionPriority::express);
}

bool PaymentsGroup::isCheque() const
{
    return rawPaymentMethod() == rawValue(GroupPaymentMethod::cheque);
}

// Null for a group that lies in no order, and for a related object of another class. Callers such
// as `regroupPaymentsInInstructions` skip the payment in that case.
PaymentInstruction *PaymentsGroup::instruction() const
{
    return dynamic_cast<PaymentInstruction *>(values::object(*this, groupKeys::instruction));
}

void PaymentsGroup::setInstruction(PaymentInstruction *value)
{
    setObject(u"instruction"_s, value);
}

// Returns a list of pointers to the stored payments: changing the list does not change the group,
// but changing a payment through it does change the stored object. Members are added and removed
// through the "payments" relation.
QList<Payment *> PaymentsGroup::payments() const
{
    return values::objectsOf<Payment>(*this, u"payments"_s);
}

} // namespace tarnwick
