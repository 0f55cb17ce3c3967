#include "paymentinstruction.h"

#include "basepayment.h"
#include "debitaccount.h"
#include "entityvalues.h"
#include "paymentsgroup.h"

using namespace Qt::StringLiterals;

namespace tarnwick {

platform::FetchRequest PaymentInstruction::fetchRequest()
{
    platform::FetchRequest request;
    request.entityName = entityName.toString();
    return request;
}

std::optional<QString> PaymentInstruction::id() const
{
    return values::text(*this, u"id"_s);
}

void PaymentInstruction::setId(const std::optional<QString> &value)
{
    values::setText(*this, u"id"_s, value);
}

std::optional<QString> PaymentInstruction::name() const
{
    return values::text(*this, u"name"_s);
}

void PaymentInstruction::setName(const std::optional<QString> &value)
{
    values::setText(*this, u"name"_s, value);
}

std::optional<QDateTime> PaymentInstruction::creationDate() const
{
    return values::date(*this, u"creationDate"_s);
}

void PaymentInstruction::setCreationDate(const std::optional<QDateTime> &value)
{
    values::setDate(*this, u"creationDate"_s, value);
}

std::optional<QString> PaymentInstruction::path() const
{
    return values::text(*this, u"path"_s);
}

void PaymentInstruction::setPath(const std::optional<QString> &value)
{
    values::setText(*this, u"path"_s, value);
}

std::optional<platform::Decimal> PaymentInstruction::sum() const
{
    return values::decimal(*this, u"sum"_s);
}

void PaymentInstruction::setSum(const std::optional<platform::Decimal> &value)
{
    values::setDecimal(*this, u"sum"_s, value);
}

bool PaymentInstruction::inArchive() const
{
    return values::boolean(*this, u"inArchive"_s);
}

void PaymentInstruction::setInArchive(bool value)
{
    values::setBoolean(*this, u"inArchive"_s, value);
}

QList<PaymentsGroup *> PaymentInstruction::childs() const
{
    return values::objectsOf<PaymentsGroup>(*this, u"childs"_s);
}

DebitAccount *PaymentInstruction::debitAccount() const
{
    return dynamic_cast<DebitAccount *>(object(u"debitAccount"_s));
}

void PaymentInstruction::setDebitAccount(DebitAccount *value)
{
    setObject(u"debitAccount"_s, value);
}

QList<Payment *> PaymentInstruction::payments() const
{
    QList<Payment *> result;
    for (const PaymentsGroup *group : childs())
        result += group->payments();
    return result;
}

} // namespace tarnwick
