#include "debitaccount.h"

#include "address.h"
#include "basepayment.h"
#include "entityvalues.h"
#include "organisingentities.h"
#include "paymentinstruction.h"

#include <model/entityinfo.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

platform::FetchRequest DebitAccount::fetchRequest()
{
    platform::FetchRequest request;
    request.entityName = entityName.toString();
    return request;
}

std::optional<QString> DebitAccount::name() const
{
    return values::text(*this, u"name"_s);
}

void DebitAccount::setName(const std::optional<QString> &value)
{
    values::setText(*this, u"name"_s, value);
}

std::optional<QString> DebitAccount::number() const
{
    return values::text(*this, u"number"_s);
}

void DebitAccount::setNumber(const std::optional<QString> &value)
{
    values::setText(*this, u"number"_s, value);
}

std::optional<QString> DebitAccount::currency() const
{
    return values::text(*this, u"currency"_s);
}

void DebitAccount::setCurrency(const std::optional<QString> &value)
{
    values::setText(*this, u"currency"_s, value);
}

qint32 DebitAccount::rawFormat() const
{
    return values::integer(*this, u"rawFormat"_s);
}

void DebitAccount::setRawFormat(qint32 value)
{
    values::setInteger(*this, u"rawFormat"_s, value);
}

std::optional<QString> DebitAccount::fileTemplate() const
{
    return values::text(*this, u"fileTemplate"_s);
}

void DebitAccount::setFileTemplate(const std::optional<QString> &value)
{
    values::setText(*this, u"fileTemplate"_s, value);
}

std::optional<QString> DebitAccount::storageLocation() const
{
    return values::text(*this, u"storageLocation"_s);
}

void DebitAccount::setStorageLocation(const std::optional<QString> &value)
{
    values::setText(*this, u"storageLocation"_s, value);
}

std::optional<QString> DebitAccount::feeAccountNumber() const
{
    return values::text(*this, u"feeAccountNumber"_s);
}

void DebitAccount::setFeeAccountNumber(const std::optional<QString> &value)
{
    values::setText(*this, u"feeAccountNumber"_s, value);
}

qint32 DebitAccount::rawDebitAdvice() const
{
    return values::integer(*this, u"rawDebitAdvice"_s);
}

void DebitAccount::setRawDebitAdvice(qint32 value)
{
    values::setInteger(*this, u"rawDebitAdvice"_s, value);
}

std::optional<QString> DebitAccount::accountingDebitID() const
{
    return values::text(*this, u"accountingDebitID"_s);
}

void DebitAccount::setAccountingDebitID(const std::optional<QString> &value)
{
    values::setText(*this, u"accountingDebitID"_s, value);
}

std::optional<QString> DebitAccount::ebankingURL() const
{
    return values::text(*this, u"ebankingURL"_s);
}

void DebitAccount::setEbankingURL(const std::optional<QString> &value)
{
    values::setText(*this, u"ebankingURL"_s, value);
}

std::optional<QString> DebitAccount::ebankingBrowser() const
{
    return values::text(*this, u"ebankingBrowser"_s);
}

void DebitAccount::setEbankingBrowser(const std::optional<QString> &value)
{
    values::setText(*this, u"ebankingBrowser"_s, value);
}

bool DebitAccount::isActive() const
{
    return values::boolean(*this, u"isActive"_s);
}

void DebitAccount::setIsActive(bool value)
{
    values::setBoolean(*this, u"isActive"_s, value);
}

bool DebitAccount::isDefault() const
{
    return values::boolean(*this, u"isDefault"_s);
}

void DebitAccount::setIsDefault(bool value)
{
    values::setBoolean(*this, u"isDefault"_s, value);
}

bool DebitAccount::isDone() const
{
    return values::boolean(*this, u"isDone"_s);
}

void DebitAccount::setIsDone(bool value)
{
    values::setBoolean(*this, u"isDone"_s, value);
}

Address *DebitAccount::address() const
{
    return dynamic_cast<Address *>(object(u"address"_s));
}

void DebitAccount::setAddress(Address *value)
{
    setObject(u"address"_s, value);
}

EntityInfo *DebitAccount::info() const
{
    return dynamic_cast<EntityInfo *>(object(u"info"_s));
}

void DebitAccount::setInfo(EntityInfo *value)
{
    setObject(u"info"_s, value);
}

OldVersionDebitData *DebitAccount::oldVersionData() const
{
    return dynamic_cast<OldVersionDebitData *>(object(u"oldVersionData"_s));
}

void DebitAccount::setOldVersionData(OldVersionDebitData *value)
{
    setObject(u"oldVersionData"_s, value);
}

QList<Payment *> DebitAccount::payments() const
{
    return values::objectsOf<Payment>(*this, u"payments"_s);
}

QList<PaymentTemplate *> DebitAccount::paymentTemplates() const
{
    return values::objectsOf<PaymentTemplate>(*this, u"paymentTemplates"_s);
}

QList<PaymentInstruction *> DebitAccount::paymentInstructions() const
{
    return values::objectsOf<PaymentInstruction>(*this, u"paymentInstructions"_s);
}

std::optional<DebitAccount::Format> DebitAccount::format() const
{
    return debitAccountFormat(rawFormat());
}

std::optional<DebitAccount::DebitAdvice> DebitAccount::debitAdvice() const
{
    return debitAccountDebitAdvice(rawDebitAdvice());
}

} // namespace tarnwick
