/*
 * Gives a debit account's stored properties typed accessors. The object holds no fields of its own
 * here: getters and setters for single values pass it to the values helpers with one of the keys
 * below, and what they read or write belongs to the managed object. Links to single objects are
 * read by key but written by property name through setObject, while the three lists are looked up
 * by name and can only be read. The last two methods turn raw integer codes into enum values on
 * request.
 */
#include "debitaccount.h"

#include "address.h"
#include "basepayment.h"
#include "entityvalues.h"
#include "organisingentities.h"
#include "paymentinstruction.h"

#include <model/entityinfo.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

// The accessors read these of many objects: each key remembers its property per entity.
namespace accountKey {
// The quoted text is what names the property; the C++ identifier beside it is free. The compiler
// cannot notice a misspelt name, so a rename in the entity has to be repeated here by hand. These
// objects are shared by all accounts.
const platform::PropertyKey name{u"name"_s};
const platform::PropertyKey number{u"number"_s};
const platform::PropertyKey currency{u"currency"_s};
const platform::PropertyKey rawFormat{u"rawFormat"_s};
const platform::PropertyKey fileTemplate{u"fileTemplate"_s};
const platform::PropertyKey storageLocation{u"storageLocation"_s};
const platform::PropertyKey feeAccountNumber{u"feeAccountNumber"_s};
const platform::PropertyKey rawDebitAdvice{u"rawDebitAdvice"_s};
const platform::PropertyKey accountingDebitID{u"accountingDebitID"_s};
const platform::PropertyKey ebankingURL{u"ebankingURL"_s};
const platform::PropertyKey ebankingBrowser{u"ebankingBrowser"_s};
const platform::PropertyKey isActive{u"isActive"_s};
const platform::PropertyKey isDefault{u"isDefault"_s};
const platform::PropertyKey isDone{u"isDone"_s};
// This key and the next two serve the getters only. The matching setters spell the name again, so
// a rename must change both places.
const platform::PropertyKey address{u"address"_s};
const platform::PropertyKey info{u"info"_s};
const platform::PropertyKey oldVersionData{u"oldVersionData"_s};
} // namespace accountKey

} // namespace

// Callers complete the request themselves, as DBItemsObserver does when it sets the predicate and
// sort descriptors on the one it is given.
platform::FetchRequest DebitAccount::fetchRequest()
{
    platform::FetchRequest request;
    // The class constant is a view, so toString() makes the QString that the request keeps.
    request.entityName = entityName.toString();
    return request;
}

std::optional<QString> DebitAccount::name() const
{
    return values::text(*this, accountKey::name);
}

void DebitAccount::setName(const std::optional<QString> &value)
{
    values::setText(*this, accountKey::name, value);
}

std::optional<QString> DebitAccount::number() const
{
    return values::text(*this, accountKey::number);
}

void DebitAccount::setNumber(const std::optional<QString> &value)
{
    values::setText(*this, accountKey::number, value);
}

std::optional<QString> DebitAccount::currency() const
{
    return values::text(*this, accountKey::currency);
}

void DebitAccount::setCurrency(const std::optional<QString> &value)
{
    values::setText(*this, accountKey::currency, value);
}

qint32 DebitAccount::rawFormat() const
{
    return values::integer(*this, accountKey::rawFormat);
}

// Takes the number as it comes, without comparing it with the Format values; the mapping happens
// only when format() is called.
void DebitAccount::setRawFormat(qint32 value)
{
    values::setInteger(*this, accountKey::rawFormat, value);
}

std::optional<QString> DebitAccount::fileTemplate() const
{
    return values::text(*this, accountKey::fileTemplate);
}

void DebitAccount::setFileTemplate(const std::optional<QString> &value)
{
    values::setText(*this, accountKey::fileTemplate, value);
}

std::optional<QString> DebitAccount::storageLocation() const
{
    return values::text(*this, accountKey::storageLocation);
}

void DebitAccount::setStorageLocation(const std::optional<QString> &value)
{
    values::setText(*this, accountKey::storageLocation, value);
}

std::optional<QString> DebitAccount::feeAccountNumber() const
{
    return values::text(*this, accountKey::feeAccountNumber);
}

void DebitAccount::setFeeAccountNumber(const std::optional<QString> &value)
{
    values::setText(*this, accountKey::feeAccountNumber, value);
}

qint32 DebitAccount::rawDebitAdvice() const
{
    return values::integer(*this, accountKey::rawDebitAdvice);
}

void DebitAccount::setRawDebitAdvice(qint32 value)
{
    values::setInteger(*this, accountKey::rawDebitAdvice, value);
}

std::optional<QString> DebitAccount::accountingDebitID() const
{
    return values::text(*this, accountKey::accountingDebitID);
}

void DebitAccount::setAccountingDebitID(const std::optional<QString> &value)
{
    values::setText(*this, accountKey::accountingDebitID, value);
}

// Handed out as text rather than as a QUrl, so a caller that wants to open it has to parse it and
// deal with a bad address.
std::optional<QString> DebitAccount::ebankingURL() const
{
    return values::text(*this, accountKey::ebankingURL);
}

void DebitAccount::setEbankingURL(const std::optional<QString> &value)
{
    values::setText(*this, accountKey::ebankingURL, value);
}

std::optional<QString> DebitAccount::ebankingBrowser() const
{
    return values::text(*this, accountKey::ebankingBrowser);
}

void DebitAccount::setEbankingBrowser(const std::optional<QString> &value)
{
    values::setText(*this, accountKey::ebankingBrowser, value);
}

bool DebitAccount::isActive() const
{
    return values::boolean(*this, accountKey::isActive);
}

void DebitAccount::setIsActive(bool value)
{
    values::setBoolean(*this, accountKey::isActive, value);
}

bool DebitAccount::isDefault() const
{
    return values::boolean(*this, accountKey::isDefault);
}

// Passes only this account to the helper; no other account is named here, so a caller that wants a
// single default must clear the previous one itself.
void DebitAccount::setIsDefault(bool value)
{
    values::setBoolean(*this, accountKey::isDefault, value);
}

bool DebitAccount::isDone() const
{
    return values::boolean(*this, accountKey::isDone);
}

void DebitAccount::setIsDone(bool value)
{
    values::setBoolean(*this, accountKey::isDone, value);
}

Address *DebitAccount::address() const
{
    // The cast gives null both when there is no linked object and when the object is not an
    // Address, so callers must test the result. It also needs the full class, which the header
    // only declares forward.
    return dynamic_cast<Address *>(values::object(*this, accountKey::address));
}

void DebitAccount::setAddress(Address *value)
{
    setObject(u"address"_s, value);
}

EntityInfo *DebitAccount::info() const
{
    return dynamic_cast<EntityInfo *>(values::object(*this, accountKey::info));
}

void DebitAccount::setInfo(EntityInfo *value)
{
    setObject(u"info"_s, value);
}

OldVersionDebitData *DebitAccount::oldVersionData() const
{
    return dynamic_cast<OldVersionDebitData *>(values::object(*this, accountKey::oldVersionData));
}

void DebitAccount::setOldVersionData(OldVersionDebitData *value)
{
    setObject(u"oldVersionData"_s, value);
}

// The list is returned by value, so adding to or removing from it does not alter the account's
// payments. The call asks for no order; sort the result where order matters.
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

// Worked out from the raw number at each call and not cached, so it follows setRawFormat() without
// further steps. The result may be empty, so check it before use; rawFormat() still gives the
// number itself.
std::optional<DebitAccount::Format> DebitAccount::format() const
{
    return debitAccountFormat(rawFormat());
}

std::optional<DebitAccount::DebitAdvice> DebitAccount::debitAdvice() const
{
    return debitAccountDebitAdvice(rawDebitAdvice());
}

} // namespace tarnwick
