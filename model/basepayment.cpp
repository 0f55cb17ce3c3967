/*
 * Gives payments and payment templates typed access to their stored properties and derives from
 * them display texts, group keys and the list a payment belongs to. The values live in the managed
 * object, not in members, and the derived results are worked out from the current properties at
 * each call. What payments and templates share sits in BasePayment, and the two classes add their
 * own properties to it. Whether a payment counts as sent is decided by one predicate, which the
 * list predicates and the check of a single payment share, so that both sort a payment alike.
 */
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

namespace {

// The accessors read these of many objects: each key remembers its property per entity.
namespace paymentKey {
// The text is the property's name in the store. The relationship setters below spell such names
// again as plain strings, so a rename has to reach both places.
const platform::PropertyKey amount{u"amount"_s};
const platform::PropertyKey currency{u"currency"_s};
const platform::PropertyKey creditorAccountID{u"creditorAccountID"_s};
const platform::PropertyKey creditorAgentID{u"creditorAgentID"_s};
const platform::PropertyKey creditorAgentAccountID{u"creditorAgentAccountID"_s};
const platform::PropertyKey isCreditorAgentBIC{u"isCreditorAgentBIC"_s};
const platform::PropertyKey referenceNumber{u"referenceNumber"_s};
const platform::PropertyKey message{u"message"_s};
const platform::PropertyKey title{u"title"_s};
const platform::PropertyKey accountingText{u"accountingText"_s};
const platform::PropertyKey accountingCreditID{u"accountingCreditID"_s};
const platform::PropertyKey invoiceID{u"invoiceID"_s};
const platform::PropertyKey invoiceDate{u"invoiceDate"_s};
const platform::PropertyKey instructionForDebtorAgent{u"instructionForDebtorAgent"_s};
const platform::PropertyKey isSalaryPayment{u"isSalaryPayment"_s};
const platform::PropertyKey rawType{u"rawType"_s};
const platform::PropertyKey rawViewType{u"rawViewType"_s};
const platform::PropertyKey rawChargeBearer{u"rawChargeBearer"_s};
const platform::PropertyKey rawServiceLevelCode{u"rawServiceLevelCode"_s};
const platform::PropertyKey executionDate{u"executionDate"_s};
const platform::PropertyKey isActive{u"isActive"_s};
const platform::PropertyKey isDone{u"isDone"_s};
const platform::PropertyKey inArchive{u"inArchive"_s};
const platform::PropertyKey id{u"id"_s};
const platform::PropertyKey endToEndID{u"endToEndID"_s};
const platform::PropertyKey formCode{u"formCode"_s};
const platform::PropertyKey rawLegacyType{u"rawLegacyType"_s};
const platform::PropertyKey senderCurrencyISO{u"senderCurrencyISO"_s};
const platform::PropertyKey taxAccountID{u"taxAccountID"_s};
const platform::PropertyKey searchString{u"searchString"_s};
const platform::PropertyKey searchDateString{u"searchDateString"_s};
const platform::PropertyKey isValid{u"isValid"_s};
const platform::PropertyKey ocrReferenceNumber{u"ocrReferenceNumber"_s};
const platform::PropertyKey creditorAddress{u"creditorAddress"_s};
const platform::PropertyKey creditorAgentAddress{u"creditorAgentAddress"_s};
const platform::PropertyKey ultimateCreditorAddress{u"ultimateCreditorAddress"_s};
const platform::PropertyKey ultimateDebtorAddress{u"ultimateDebtorAddress"_s};
const platform::PropertyKey info{u"info"_s};
// Payments and templates keep their debit account under different names: Payment uses this one,
// PaymentTemplate the last key of the list.
const platform::PropertyKey debitAccount{u"debitAccount"_s};
const platform::PropertyKey paymentGroup{u"paymentGroup"_s};
const platform::PropertyKey templateDebitAccount{u"templateDebitAccount"_s};
} // namespace paymentKey

} // namespace

platform::FetchRequest BasePayment::fetchRequest()
{
    platform::FetchRequest request;
    request.entityName = entityName.toString();
    return request;
}

std::optional<platform::Decimal> BasePayment::amount() const
{
    // An absent amount and an amount of zero are different results, so callers test the optional
    // before they calculate. The currency is a property of its own.
    return values::decimal(*this, paymentKey::amount);
}

void BasePayment::setAmount(const std::optional<platform::Decimal> &value)
{
    values::setDecimal(*this, paymentKey::amount, value);
}

std::optional<QString> BasePayment::currency() const
{
    return values::text(*this, paymentKey::currency);
}

void BasePayment::setCurrency(const std::optional<QString> &value)
{
    values::setText(*this, paymentKey::currency, value);
}

std::optional<QString> BasePayment::creditorAccountID() const
{
    // Returned as stored, spaces included; clearCreditorAccountID gives the same text without
    // them.
    return values::text(*this, paymentKey::creditorAccountID);
}

void BasePayment::setCreditorAccountID(const std::optional<QString> &value)
{
    values::setText(*this, paymentKey::creditorAccountID, value);
}

std::optional<QString> BasePayment::creditorAgentID() const
{
    return values::text(*this, paymentKey::creditorAgentID);
}

void BasePayment::setCreditorAgentID(const std::optional<QString> &value)
{
    values::setText(*this, paymentKey::creditorAgentID, value);
}

std::optional<QString> BasePayment::creditorAgentAccountID() const
{
    // For a payment of kind isr, displayCreditorID prefers this text to the creditor's account.
    return values::text(*this, paymentKey::creditorAgentAccountID);
}

void BasePayment::setCreditorAgentAccountID(const std::optional<QString> &value)
{
    values::setText(*this, paymentKey::creditorAgentAccountID, value);
}

bool BasePayment::isCreditorAgentBIC() const
{
    return values::boolean(*this, paymentKey::isCreditorAgentBIC);
}

void BasePayment::setIsCreditorAgentBIC(bool value)
{
    values::setBoolean(*this, paymentKey::isCreditorAgentBIC, value);
}

std::optional<QString> BasePayment::referenceNumber() const
{
    return values::text(*this, paymentKey::referenceNumber);
}

void BasePayment::setReferenceNumber(const std::optional<QString> &value)
{
    values::setText(*this, paymentKey::referenceNumber, value);
}

std::optional<QString> BasePayment::message() const
{
    return values::text(*this, paymentKey::message);
}

void BasePayment::setMessage(const std::optional<QString> &value)
{
    values::setText(*this, paymentKey::message, value);
}

std::optional<QString> BasePayment::title() const
{
    return values::text(*this, paymentKey::title);
}

void BasePayment::setTitle(const std::optional<QString> &value)
{
    // displayTitle puts this text before the creditor's name and account, so setting it hides both
    // there.
    values::setText(*this, paymentKey::title, value);
}

std::optional<QString> BasePayment::accountingText() const
{
    // Variables such as "${MONTH}" are not expanded here;
    // AccountingTextTransformer::expandWildcards replaces them for a given date.
    return values::text(*this, paymentKey::accountingText);
}

void BasePayment::setAccountingText(const std::optional<QString> &value)
{
    values::setText(*this, paymentKey::accountingText, value);
}

std::optional<QString> BasePayment::accountingCreditID() const
{
    return values::text(*this, paymentKey::accountingCreditID);
}

void BasePayment::setAccountingCreditID(const std::optional<QString> &value)
{
    values::setText(*this, paymentKey::accountingCreditID, value);
}

std::optional<QString> BasePayment::invoiceID() const
{
    return values::text(*this, paymentKey::invoiceID);
}

void BasePayment::setInvoiceID(const std::optional<QString> &value)
{
    values::setText(*this, paymentKey::invoiceID, value);
}

std::optional<QDateTime> BasePayment::invoiceDate() const
{
    return values::date(*this, paymentKey::invoiceDate);
}

void BasePayment::setInvoiceDate(const std::optional<QDateTime> &value)
{
    values::setDate(*this, paymentKey::invoiceDate, value);
}

std::optional<QString> BasePayment::instructionForDebtorAgent() const
{
    return values::text(*this, paymentKey::instructionForDebtorAgent);
}

void BasePayment::setInstructionForDebtorAgent(const std::optional<QString> &value)
{
    values::setText(*this, paymentKey::instructionForDebtorAgent, value);
}

bool BasePayment::isSalaryPayment() const
{
    return values::boolean(*this, paymentKey::isSalaryPayment);
}

void BasePayment::setIsSalaryPayment(bool value)
{
    // Goes into the group key, so a change can alter which payments this one is grouped with.
    values::setBoolean(*this, paymentKey::isSalaryPayment, value);
}

qint32 BasePayment::rawType() const
{
    // The plain number, which need not match a PaymentKind. kind() converts it, while groupKey and
    // displayCreditorID compare it with the raw value of a single kind.
    return values::integer(*this, paymentKey::rawType);
}

void BasePayment::setRawType(qint32 value)
{
    values::setInteger(*this, paymentKey::rawType, value);
}

qint32 BasePayment::rawViewType() const
{
    return values::integer(*this, paymentKey::rawViewType);
}

void BasePayment::setRawViewType(qint32 value)
{
    values::setInteger(*this, paymentKey::rawViewType, value);
}

qint32 BasePayment::rawChargeBearer() const
{
    return values::integer(*this, paymentKey::rawChargeBearer);
}

void BasePayment::setRawChargeBearer(qint32 value)
{
    values::setInteger(*this, paymentKey::rawChargeBearer, value);
}

qint32 BasePayment::rawServiceLevelCode() const
{
    return values::integer(*this, paymentKey::rawServiceLevelCode);
}

void BasePayment::setRawServiceLevelCode(qint32 value)
{
    values::setInteger(*this, paymentKey::rawServiceLevelCode, value);
}

Address *BasePayment::creditorAddress() const
{
    // The cast gives null for an object of another class as well as for a missing one, so callers
    // check the result before use. The other relationship getters work the same way.
    return dynamic_cast<Address *>(values::object(*this, paymentKey::creditorAddress));
}

void BasePayment::setCreditorAddress(Address *value)
{
    // Relationships are written through setObject, by name rather than by key; the name has to be
    // the one that the getter's key holds.
    setObject(u"creditorAddress"_s, value);
}

Address *BasePayment::creditorAgentAddress() const
{
    return dynamic_cast<Address *>(values::object(*this, paymentKey::creditorAgentAddress));
}

void BasePayment::setCreditorAgentAddress(Address *value)
{
    setObject(u"creditorAgentAddress"_s, value);
}

Address *BasePayment::ultimateCreditorAddress() const
{
    return dynamic_cast<Address *>(values::object(*this, paymentKey::ultimateCreditorAddress));
}

void BasePayment::setUltimateCreditorAddress(Address *value)
{
    setObject(u"ultimateCreditorAddress"_s, value);
}

Address *BasePayment::ultimateDebtorAddress() const
{
    return dynamic_cast<Address *>(values::object(*this, paymentKey::ultimateDebtorAddress));
}

void BasePayment::setUltimateDebtorAddress(Address *value)
{
    setObject(u"ultimateDebtorAddress"_s, value);
}

EntityInfo *BasePayment::info() const
{
    return dynamic_cast<EntityInfo *>(values::object(*this, paymentKey::info));
}

void BasePayment::setInfo(EntityInfo *value)
{
    setObject(u"info"_s, value);
}

QList<Tag *> BasePayment::tags() const
{
    // Collects the related objects typed as Tag. The relationship has no key in the list above, so
    // its name is spelled here.
    return values::objectsOf<Tag>(*this, u"tags"_s);
}

platform::FetchRequest Payment::fetchRequest()
{
    // Names the entity and sets nothing else; the condition for one of the lists comes from
    // Payment::predicate and is for the caller to add.
    platform::FetchRequest request;
    request.entityName = entityName.toString();
    return request;
}

std::optional<QDateTime> Payment::executionDate() const
{
    return values::date(*this, paymentKey::executionDate);
}

void Payment::setExecutionDate(const std::optional<QDateTime> &value)
{
    values::setDate(*this, paymentKey::executionDate, value);
}

bool Payment::isActive() const
{
    // Separates the payments list from the trash, but only while the payment is unsent; a sent one
    // stays in the sent list whatever this flag says.
    return values::boolean(*this, paymentKey::isActive);
}

void Payment::setIsActive(bool value)
{
    values::setBoolean(*this, paymentKey::isActive, value);
}

bool Payment::isDone() const
{
    // No list depends on this flag: neither predicate() nor listGroup() reads it.
    return values::boolean(*this, paymentKey::isDone);
}

void Payment::setIsDone(bool value)
{
    values::setBoolean(*this, paymentKey::isDone, value);
}

bool Payment::inArchive() const
{
    // True is enough to count as sent, even without a payment group.
    return values::boolean(*this, paymentKey::inArchive);
}

void Payment::setInArchive(bool value)
{
    values::setBoolean(*this, paymentKey::inArchive, value);
}

std::optional<QString> Payment::id() const
{
    return values::text(*this, paymentKey::id);
}

void Payment::setId(const std::optional<QString> &value)
{
    values::setText(*this, paymentKey::id, value);
}

std::optional<QString> Payment::endToEndID() const
{
    return values::text(*this, paymentKey::endToEndID);
}

void Payment::setEndToEndID(const std::optional<QString> &value)
{
    values::setText(*this, paymentKey::endToEndID, value);
}

qint32 Payment::formCode() const
{
    return values::integer(*this, paymentKey::formCode);
}

void Payment::setFormCode(qint32 value)
{
    values::setInteger(*this, paymentKey::formCode, value);
}

qint32 Payment::rawLegacyType() const
{
    return values::integer(*this, paymentKey::rawLegacyType);
}

void Payment::setRawLegacyType(qint32 value)
{
    values::setInteger(*this, paymentKey::rawLegacyType, value);
}

std::optional<QString> Payment::senderCurrencyISO() const
{
    // Not the currency that groupKey uses; that one comes from currency().
    return values::text(*this, paymentKey::senderCurrencyISO);
}

void Payment::setSenderCurrencyISO(const std::optional<QString> &value)
{
    values::setText(*this, paymentKey::senderCurrencyISO, value);
}

std::optional<QString> Payment::taxAccountID() const
{
    return values::text(*this, paymentKey::taxAccountID);
}

void Payment::setTaxAccountID(const std::optional<QString> &value)
{
    values::setText(*this, paymentKey::taxAccountID, value);
}

std::optional<QString> Payment::searchString() const
{
    return values::text(*this, paymentKey::searchString);
}

void Payment::setSearchString(const std::optional<QString> &value)
{
    values::setText(*this, paymentKey::searchString, value);
}

std::optional<QString> Payment::searchDateString() const
{
    return values::text(*this, paymentKey::searchDateString);
}

void Payment::setSearchDateString(const std::optional<QString> &value)
{
    values::setText(*this, paymentKey::searchDateString, value);
}

DebitAccount *Payment::debitAccount() const
{
    return dynamic_cast<DebitAccount *>(values::object(*this, paymentKey::debitAccount));
}

void Payment::setDebitAccount(DebitAccount *value)
{
    setObject(u"debitAccount"_s, value);
}

PaymentsGroup *Payment::paymentGroup() const
{
    return dynamic_cast<PaymentsGroup *>(values::object(*this, paymentKey::paymentGroup));
}

void Payment::setPaymentGroup(PaymentsGroup *value)
{
    // A payment with a group counts as sent, so setting one takes it out of the payments list or
    // the trash without a change to isActive.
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
    // A stored flag, not a check made now; the setters here do not update it when another field
    // changes.
    return values::boolean(*this, paymentKey::isValid);
}

void PaymentTemplate::setIsValid(bool value)
{
    values::setBoolean(*this, paymentKey::isValid, value);
}

std::optional<QString> PaymentTemplate::ocrReferenceNumber() const
{
    return values::text(*this, paymentKey::ocrReferenceNumber);
}

void PaymentTemplate::setOcrReferenceNumber(const std::optional<QString> &value)
{
    values::setText(*this, paymentKey::ocrReferenceNumber, value);
}

DebitAccount *PaymentTemplate::debitAccount() const
{
    // Reads templateDebitAccount, not the debitAccount property of payments; a predicate on
    // templates has to use the longer name.
    return dynamic_cast<DebitAccount *>(values::object(*this, paymentKey::templateDebitAccount));
}

void PaymentTemplate::setDebitAccount(DebitAccount *value)
{
    setObject(u"templateDebitAccount"_s, value);
}

namespace {

// An address counts as there when it has a name, a postal code or a town. With a street or a
// country code alone it counts as missing, since neither is asked.
bool isAddressNotNil(const Address *address)
{
    if (!address)
        return false;
    if (values::hasText(address->name()))
        return true;
    return !address->codeAndCity().isEmpty();
}

// Works on its own copy, so the stored text keeps its spaces: "12 345 6" gives "123456". Only the
// plain space goes, not tabs or no-break spaces. No text stays no text, and a text of nothing but
// spaces becomes an empty one.
std::optional<QString> withoutSpaces(std::optional<QString> text)
{
    if (text)
        text->remove(u' ');
    return text;
}

// The payment lies in a payment order or counts as sent from earlier products' data.
const platform::Predicate &sentPredicate()
{
    // Parsed once, on the first call. Either condition is enough: a payment without a group but
    // with inArchive true is sent, and so is one with a group and inArchive false.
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
    // Asks about the ultimate creditor alone; the ultimate debtor's address does not count.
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
    // Payments of kind isr show the agent account in place of the creditor's account, but only
    // when it has a text; otherwise they fall through to the creditor's account like the other
    // kinds.
    if (rawType() == rawValue(PaymentKind::isr)) {
        if (const auto participant = creditorAgentAccountID(); values::hasText(participant))
            return participant;
    }
    return creditorAccountID();
}

QString BasePayment::displayTitle() const
{
    // The first text found wins: the title, then the name in the creditor's address, then the
    // creditor's account. Without a title and with the name "Shop" the result is "Shop"; with
    // neither it is the account as stored, or an empty text when there is none.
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
    // The class name in front is needed: a plain info() would call this method again without end.
    return BasePayment::info();
}

void Payment::setInfo(EntityInfo *value)
{
    BasePayment::setInfo(value);
}

QString Payment::groupKey(bool express) const
{
    // The key depends on the payment through these fields alone; amount, creditor and message have
    // no part in it.
    GroupKeyFields fields;
    fields.currency = currency();
    fields.executionDate = executionDate();
    fields.isSalary = isSalaryPayment();
    fields.isForeignSEPA = rawType() == rawValue(PaymentKind::foreignSEPA);
    if (const DebitAccount *account = debitAccount())
        fields.debitAccountNumber = account->number();
    fields.isHighPriority = express;
    // Needs both: an isr payment without express, or an express payment of another kind, leaves
    // the mark false.
    fields.isISRMark = express && rawType() == rawValue(PaymentKind::isr);
    // The qualified name reaches the free function, which the member of the same name would
    // otherwise hide.
    return tarnwick::groupKey(fields);
}

platform::Predicate Payment::predicate(SidebarGroup group)
{
    using platform::Predicate;
    // Splits payments over three lists without overlap. Sent payments are taken out of the other
    // two, so an active payment with a group appears under sent alone, and an inactive one with
    // inArchive true does not appear in the trash.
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
    // A value outside the three groups matches no payment instead of all of them.
    return Predicate::falsePredicate();
}

SidebarGroup Payment::listGroup() const
{
    // Built on the first call and reused. It comes from predicate(), so this check and a fetch of
    // the payments list follow the same condition.
    static const platform::Predicate payments = predicate(SidebarGroup::payments);
    if (payments.evaluate(this))
        return SidebarGroup::payments;
    if (sentPredicate().evaluate(this))
        return SidebarGroup::sent;
    // What is neither in the payments list nor sent is left for the trash, so the trash predicate
    // need not be evaluated.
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
