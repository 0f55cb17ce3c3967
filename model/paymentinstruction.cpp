/*
 * Reads and writes the stored fields of a payment order through shared property keys; the class
 * itself holds no member that mirrors them. Text, date and decimal fields travel as optionals,
 * which keeps a missing value apart from an empty or zero one, while the archive mark is a plain
 * bool. The order reaches its payments only through its groups: `childs` gives the groups and
 * `payments` joins their lists.
 */
#include "paymentinstruction.h"

#include "basepayment.h"
#include "debitaccount.h"
#include "entityvalues.h"
#include "paymentsgroup.h"

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

// The accessors read these of many objects: each key remembers its property per entity.
namespace instructionKey {
const platform::PropertyKey id{u"id"_s};
const platform::PropertyKey name{u"name"_s};
const platform::PropertyKey creationDate{u"creationDate"_s};
const platform::PropertyKey path{u"path"_s};
const platform::PropertyKey sum{u"sum"_s};
const platform::PropertyKey inArchive{u"inArchive"_s};
const platform::PropertyKey debitAccount{u"debitAccount"_s};
} // namespace instructionKey

} // namespace

platform::FetchRequest PaymentInstruction::fetchRequest()
{
    platform::FetchRequest request;
    request.entityName = entityName.toString();
    return request;
}

std::optional<QString> PaymentInstruction::id() const
{
    return values::text(*this, instructionKey::id);
}

void PaymentInstruction::setId(const std::optional<QString> &value)
{
    values::setText(*this, instructionKey::id, value);
}

std::optional<QString> PaymentInstruction::name() const
{
    return values::text(*this, instructionKey::name);
}

void PaymentInstruction::setName(const std::optional<QString> &value)
{
    values::setText(*this, instructionKey::name, value);
}

std::optional<QDateTime> PaymentInstruction::creationDate() const
{
    return values::date(*this, instructionKey::creationDate);
}

void PaymentInstruction::setCreationDate(const std::optional<QDateTime> &value)
{
    values::setDate(*this, instructionKey::creationDate, value);
}

std::optional<QString> PaymentInstruction::path() const
{
    return values::text(*this, instructionKey::path);
}

void PaymentInstruction::setPath(const std::optional<QString> &value)
{
    values::setText(*this, instructionKey::path, value);
}

std::optional<platform::Decimal> PaymentInstruction::sum() const
{
    return values::decimal(*this, instructionKey::sum);
}

// A plain store of the given number: nothing here ties it to the payments, so code that changes
// the groups or their amounts must set it again, as `refreshGroups` does.
void PaymentInstruction::setSum(const std::optional<platform::Decimal> &value)
{
    values::setDecimal(*this, instructionKey::sum, value);
}

bool PaymentInstruction::inArchive() const
{
    return values::boolean(*this, instructionKey::inArchive);
}

void PaymentInstruction::setInArchive(bool value)
{
    values::setBoolean(*this, instructionKey::inArchive, value);
}

QList<PaymentsGroup *> PaymentInstruction::childs() const
{
    return values::objectsOf<PaymentsGroup>(*this, u"childs"_s);
}

// Null also when the related object is of another class, since the cast is checked.
DebitAccount *PaymentInstruction::debitAccount() const
{
    return dynamic_cast<DebitAccount *>(values::object(*this, instructionKey::debitAccount));
}

void PaymentInstruction::setDebitAccount(DebitAccount *value)
{
    setObject(u"debitAccount"_s, value);
}

// Walks the groups on each call and builds a fresh list, so a list taken earlier does not follow
// later changes. Groups holding A, B and C give A, B, C. A group not yet linked to the order
// contributes nothing.
QList<Payment *> PaymentInstruction::payments() const
{
    QList<Payment *> result;
    for (const PaymentsGroup *group : childs())
        result += group->payments();
    return result;
}

} // namespace tarnwick
