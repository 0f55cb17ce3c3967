#include "basepayment.h"

#include "address.h"
#include "debitaccount.h"
#include "entityvalues.h"
#include "paymentsgroup.h"
#include "organisingentities.h"

#include <model/entityinfo.h>
#include "groupkey.h"
#include <platform/store/predicate.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

platform::FetchRequest BasePayment::fetchRequest()
{
    platform::FetchRequest request;
    request.entityName = entityName.toString();
    return request;
}

std::optional<platform::Decimal> BasePayment::amount() const
{
    return values::decimal(*this, u"amount"_s);
}

void BasePayment::setAmount(const std::optional<platform::Decimal> &value)
{
    values::setDecimal(*this, u"amount"_s, value);
}

std::optional<QString> BasePayment::currency() const
{
    return values::text(*this, u"currency"_s);
}

void BasePayment::setCurrency(const std::optional<QString> &value)
{
    values::setText(*this, u"currency"_s, value);
}

std::optional<QString> BasePayment::creditorAccountID() const
{
    return values::text(*this, u"creditorAccountID"_s);
}

void BasePayment::setCreditorAccountID(const std::optional<QString> &value)
{
    values::setText(*this, u"creditorAccountID"_s, value);
}

std::optional<QString> BasePayment::creditorAgentID() const
{
    return values::text(*this, u"creditorAgentID"_s);
}

void BasePayment::setCreditorAgentID(const std::optional<QString> &value)
{
    values::setText(*this, u"creditorAgentID"_s, value);
}

std::optional<QString> BasePayment::creditorAgentAccountID() const
{
    return values::text(*this, u"creditorAgentAccountID"_s);
}

void BasePayment::setCreditorAgentAccountID(const std::optional<QString> &value)
{
    values::setText(*this, u"creditorAgentAccountID"_s, value);
}

bool BasePayment::isCreditorAgentBIC() const
{
    return values::boolean(*this, u"isCreditorAgentBIC"_s);
}

void BasePayment::setIsCreditorAgentBIC(bool value)
{
    values::setBoolean(*this, u"isCreditorAgentBIC"_s, value);
}

std::optional<QString> BasePayment::referenceNumber() const
{
    return values::text(*this, u"referenceNumber"_s);
}

void BasePayment::setReferenceNumber(const std::optional<QString> &value)
{
    values::setText(*this, u"referenceNumber"_s, value);
}

std::optional<QString> BasePayment::message() const
{
    return values::text(*this, u"message"_s);
}

void BasePayment::setMessage(const std::optional<QString> &value)
{
    values::setText(*this, u"message"_s, value);
}

std::optional<QString> BasePayment::title() const
{
    return values::text(*this, u"title"_s);
}

void BasePayment::setTitle(const std::optional<QString> &value)
{
    values::setText(*this, u"title"_s, value);
}

std::optional<QString> BasePayment::accountingText() const
{
    return values::text(*this, u"accountingText"_s);
}

void BasePayment::setAccountingText(const std::optional<QString> &value)
{
    values::setText(*this, u"accountingText"_s, value);
}

std::optional<QString> BasePayment::accountingCreditID() const
{
    return values::text(*this, u"accountingCreditID"_s);
}

void BasePayment::setAccountingCreditID(const std::optional<QString> &value)
{
    values::setText(*this, u"accountingCreditID"_s, value);
}

std::optional<QString> BasePayment::invoiceID() const
{
    return values::text(*this, u"invoiceID"_s);
}

void BasePayment::setInvoiceID(const std::optional<QString> &value)
{
    values::setText(*this, u"invoiceID"_s, value);
}

std::optional<QDateTime> BasePayment::invoiceDate() const
{
    return values::date(*this, u"invoiceDate"_s);
}

void BasePayment::setInvoiceDate(const std::optional<QDateTime> &value)
{
    values::setDate(*this, u"invoiceDate"_s, value);
}

std::optional<QString> BasePayment::instructionForDebtorAgent() const
{
    return values::text(*this, u"instructionForDebtorAgent"_s);
}

void BasePayment::setInstructionForDebtorAgent(const std::optional<QString> &value)
{
    values::setText(*this, u"instructionForDebtorAgent"_s, value);
}

bool BasePayment::isSalaryPayment() const
{
    return values::boolean(*this, u"isSalaryPayment"_s);
}

void BasePayment::setIsSalaryPayment(bool value)
{
    values::setBoolean(*this, u"isSalaryPayment"_s, value);
}

qint32 BasePayment::rawType() const
{
    return values::integer(*this, u"rawType"_s);
}

void BasePayment::setRawType(qint32 value)
{
    values::setInteger(*this, u"rawType"_s, value);
}

qint32 BasePayment::rawViewType() const
{
    return values::integer(*this, u"rawViewType"_s);
}

void BasePayment::setRawViewType(qint32 value)
{
    values::setInteger(*this, u"rawViewType"_s, value);
}

qint32 BasePayment::rawChargeBearer() const
{
    return values::integer(*this, u"rawChargeBearer"_s);
}

void BasePayment::setRawChargeBearer(qint32 value)
{
    values::setInteger(*this, u"rawChargeBearer"_s, value);
}

qint32 BasePayment::rawServiceLevelCode() const
{
    return values::integer(*this, u"rawServiceLevelCode"_s);
}

void BasePayment::setRawServiceLevelCode(qint32 value)
{
    values::setInteger(*this, u"rawServiceLevelCode"_s, value);
}

Address *BasePayment::creditorAddress() const
{
    return dynamic_cast<Address *>(object(u"creditorAddress"_s));
}

void BasePayment::setCreditorAddress(Address *value)
{
    setObject(u"creditorAddress"_s, value);
}

Address *BasePayment::creditorAgentAddress() const
{
    return dynamic_cast<Address *>(object(u"creditorAgentAddress"_s));
}

void BasePayment::setCreditorAgentAddress(Address *value)
{
    setObject(u"creditorAgentAddress"_s, value);
}

Address *BasePayment::ultimateCreditorAddress() const
{
    return dynamic_cast<Address *>(object(u"ultimateCreditorAddress"_s));
}

void BasePayment::setUltimateCreditorAddress(Address *value)
{
    setObject(u"ultimateCreditorAddress"_s, value);
}

Address *BasePayment::ultimateDebtorAddress() const
{
    return dynamic_cast<Address *>(object(u"ultimateDebtorAddress"_s));
}

void BasePayment::setUltimateDebtorAddress(Address *value)
{
    setObject(u"ultimateDebtorAddress"_s, value);
}

EntityInfo *BasePayment::info() const
{
    return dynamic_cast<EntityInfo *>(object(u"info"_s));
}

void BasePayment::setInfo(EntityInfo *value)
{
    setObject(u"info"_s, value);
}

QList<Tag *> BasePayment::tags() const
{
    return values::objectsOf<Tag>(*this, u"tags"_s);
}

platform::FetchRequest Payment::fetchRequest()
{
    platform::FetchRequest request;
    request.entityName = entityName.toString();
    return request;
}

std::optional<QDateTime> Payment::executionDate() const
{
    return values::date(*this, u"executionDate"_s);
}

void Payment::setExecutionDate(const std::optional<QDateTime> &value)
{
    values::setDate(*this, u"executionDate"_s, value);
}

bool Payment::isActive() const
{
    return values::boolean(*this, u"isActive"_s);
}

void Payment::setIsActive(bool value)
{
    values::setBoolean(*this, u"isActive"_s, value);
}

bool Payment::isDone() const
{
    return values::boolean(*this, u"isDone"_s);
}

void Payment::setIsDone(bool value)
{
    values::setBoolean(*this, u"isDone"_s, value);
}

bool Payment::inArchive() const
{
    return values::boolean(*this, u"inArchive"_s);
}

void Payment::setInArchive(bool value)
{
    values::setBoolean(*this, u"inArchive"_s, value);
}

std::optional<QString> Payment::id() const
{
    return values::text(*this, u"id"_s);
}

void Payment::setId(const std::optional<QString> &value)
{
    values::setText(*this, u"id"_s, value);
}

std::optional<QString> Payment::endToEndID() const
{
    return values::text(*this, u"endToEndID"_s);
}

void Payment::setEndToEndID(const std::optional<QString> &value)
{
    values::setText(*this, u"endToEndID"_s, value);
}

qint32 Payment::formCode() const
{
    return values::integer(*this, u"formCode"_s);
}

void Payment::setFormCode(qint32 value)
{
    values::setInteger(*this, u"formCode"_s, value);
}

qint32 Payment::rawLegacyType() const
{
    return values::integer(*this, u"rawLegacyType"_s);
}

void Payment::setRawLegacyType(qint32 value)
{
    values::setInteger(*this, u"rawLegacyType"_s, value);
}

std::optional<QString> Payment::senderCurrencyISO() const
{
    return values::text(*this, u"senderCurrencyISO"_s);
}

void Payment::setSenderCurrencyISO(const std::optional<QString> &value)
{
    values::setText(*this, u"senderCurrencyISO"_s, value);
}

std::optional<QString> Payment::taxAccountID() const
{
    return values::text(*this, u"taxAccountID"_s);
}

void Payment::setTaxAccountID(const std::optional<QString> &value)
{
    values::setText(*this, u"taxAccountID"_s, value);
}

std::optional<QString> Payment::searchString() const
{
    return values::text(*this, u"searchString"_s);
}

void Payment::setSearchString(const std::optional<QString> &value)
{
    values::setText(*this, u"searchString"_s, value);
}

std::optional<QString> Payment::searchDateString() const
{
    return values::text(*this, u"searchDateString"_s);
}

void Payment::setSearchDateString(const std::optional<QString> &value)
{
    values::setText(*this, u"searchDateString"_s, value);
}

DebitAccount *Payment::debitAccount() const
{
    return dynamic_cast<DebitAccount *>(object(u"debitAccount"_s));
}

void Payment::setDebitAccount(DebitAccount *value)
{
    setObject(u"debitAccount"_s, value);
}

PaymentsGroup *Payment::paymentGroup() const
{
    return dynamic_cast<PaymentsGroup *>(object(u"paymentGroup"_s));
}

void Payment::setPaymentGroup(PaymentsGroup *value)
{
    setObject(u"paymentGroup"_s, value);
}

platform::FetchRequest PaymentTemplate::fetchRequest()
{
    platform::FetchRequest request;
    request.entityName = entityName.toString();
    return request;
}

bool PaymentTemplate::isValid() const
{
    return values::boolean(*this, u"isValid"_s);
}

void PaymentTemplate::setIsValid(bool value)
{
    values::setBoolean(*this, u"isValid"_s, value);
}

std::optional<QString> PaymentTemplate::ocrReferenceNumber() const
{
    return values::text(*this, u"ocrReferenceNumber"_s);
}

void PaymentTemplate::setOcrReferenceNumber(const std::optional<QString> &value)
{
    values::setText(*this, u"ocrReferenceNumber"_s, value);
}

DebitAccount *PaymentTemplate::debitAccount() const
{
    return dynamic_cast<DebitAccount *>(object(u"templateDebitAccount"_s));
}

void PaymentTemplate::setDebitAccount(DebitAccount *value)
{
    setObject(u"templateDebitAccount"_s, value);
}

namespace {

bool isAddressNotNil(const Address *address)
{
    if (!address)
        return false;
    if (values::hasText(address->name()))
        return true;
    return !address->codeAndCity().isEmpty();
}

std::optional<QString> withoutSpaces(std::optional<QString> text)
{
    if (text)
        text->remove(u' ');
    return text;
}

// The payment lies in a payment order or counts as sent from earlier products' data.
const platform::Predicate &sentPredicate()
{
    static const platform::Predicate predicate =
        platform::Predicate::format(u"paymentGroup != nil || inArchive = true"_s);
    return predicate;
}

} // namespace

std::optional<BasePayment::Kind> BasePayment::kind() const
{
    return fromRawValue<PaymentKind>(rawType());
}

bool BasePayment::isCreditorAddressNotNil() const
{
    return isAddressNotNil(creditorAddress());
}

bool BasePayment::isCreditorAgentAddressNotNil() const
{
    return isAddressNotNil(creditorAgentAddress());
}

bool BasePayment::isUltimateAddressNotNil() const
{
    return isAddressNotNil(ultimateCreditorAddress());
}

std::optional<QString> BasePayment::clearCreditorAccountID() const
{
    return withoutSpaces(creditorAccountID());
}

std::optional<QString> BasePayment::clearCreditorAgentID() const
{
    return withoutSpaces(creditorAgentID());
}

std::optional<QString> BasePayment::clearCreditorAgentAccountID() const
{
    return withoutSpaces(creditorAgentAccountID());
}

Address *BasePayment::displayCreditorAddress() const
{
    return creditorAddress();
}

std::optional<QString> BasePayment::displayCreditorID() const
{
    if (rawType() == rawValue(PaymentKind::isr)) {
        if (const auto participant = creditorAgentAccountID(); values::hasText(participant))
            return participant;
    }
    return creditorAccountID();
}

QString BasePayment::displayTitle() const
{
    if (const auto text = title(); values::hasText(text))
        return *text;
    if (const Address *address = displayCreditorAddress()) {
        if (const auto name = address->name(); values::hasText(name))
            return *name;
    }
    return creditorAccountID().value_or(QString());
}

EntityInfo *Payment::info() const
{
    return BasePayment::info();
}

void Payment::setInfo(EntityInfo *value)
{
    BasePayment::setInfo(value);
}

QString Payment::groupKey(bool express) const
{
    GroupKeyFields fields;
    fields.currency = currency();
    fields.executionDate = executionDate();
    fields.isSalary = isSalaryPayment();
    fields.isForeignSEPA = rawType() == rawValue(PaymentKind::foreignSEPA);
    if (const DebitAccount *account = debitAccount())
        fields.debitAccountNumber = account->number();
    fields.isHighPriority = express;
    fields.isISRMark = express && rawType() == rawValue(PaymentKind::isr);
    return tarnwick::groupKey(fields);
}

platform::Predicate Payment::predicate(SidebarGroup group)
{
    using platform::Predicate;
    switch (group) {
    case SidebarGroup::payments:
        return Predicate::andPredicate(
            {Predicate::format(u"isActive = true"_s), Predicate::notPredicate(sentPredicate())});
    case SidebarGroup::sent:
        return sentPredicate();
    case SidebarGroup::trash:
        return Predicate::andPredicate(
            {Predicate::format(u"isActive = false"_s), Predicate::notPredicate(sentPredicate())});
    }
    return Predicate::falsePredicate();
}

SidebarGroup Payment::listGroup() const
{
    static const platform::Predicate payments = predicate(SidebarGroup::payments);
    if (payments.evaluate(this))
        return SidebarGroup::payments;
    if (sentPredicate().evaluate(this))
        return SidebarGroup::sent;
    return SidebarGroup::trash;
}

EntityInfo *PaymentTemplate::info() const
{
    return BasePayment::info();
}

void PaymentTemplate::setInfo(EntityInfo *value)
{
    BasePayment::setInfo(value);
}

} // namespace tarnwick
