/*
 * Gives four entity classes typed accessors over properties that a managed object stores under
 * text names. Attributes are read and written through the `values` helpers with keys shared by the
 * accessors below, while relationship setters and to-many reads pass the property name as text.
 * The classes have no data members of their own, so state lives in the managed object and a getter
 * asks for it on every call. New objects are made through an `ObjectContext`, by the same
 * `entityName` constant that the fetch requests use.
 */
#include "organisingentities.h"

#include "basepayment.h"
#include "debitaccount.h"
#include "entityvalues.h"
#include "tablelayout.h"
#include <platform/store/objectcontext.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

// The accessors read these of many objects: each key remembers its property per entity.
namespace organisingKey {
// The text has to match the property's name in the data model, which the compiler cannot check.
// The constant's own name matters only in this file.
const platform::PropertyKey stringValue{u"stringValue"_s};
const platform::PropertyKey name{u"name"_s};
// Serves both `SmartFolder` and `SmartFolderConditionObject`, which each have a property of this
// name. Changing the text for one entity would change it for the other as well.
const platform::PropertyKey type{u"type"_s};
const platform::PropertyKey fromArchive{u"fromArchive"_s};
const platform::PropertyKey fromTrash{u"fromTrash"_s};
const platform::PropertyKey valueType{u"valueType"_s};
const platform::PropertyKey value1{u"value1"_s};
const platform::PropertyKey value2{u"value2"_s};
const platform::PropertyKey accountID{u"accountID"_s};
const platform::PropertyKey clearingID{u"clearingID"_s};
const platform::PropertyKey rawFormat{u"rawFormat"_s};
// The property is called "template", a reserved word in C++, so neither this constant nor the
// accessor `exportTemplate` can bear its name.
const platform::PropertyKey templateText{u"template"_s};
// Shared by `Tag` and `SmartFolder`, for reading only: the setters repeat the name as a literal,
// so both places must change together. The same holds for `debitAccount` and `tag`.
const platform::PropertyKey layout{u"layout"_s};
const platform::PropertyKey debitAccount{u"debitAccount"_s};
const platform::PropertyKey tag{u"tag"_s};
} // namespace organisingKey

} // namespace

platform::FetchRequest Tag::fetchRequest()
{
    // Built anew on each call, so a caller may add a predicate or sort to its request without
    // affecting another's.
    platform::FetchRequest request;
    request.entityName = entityName.toString();
    return request;
}

std::optional<QString> Tag::stringValue() const
{
    return values::text(*this, organisingKey::stringValue);
}

void Tag::setStringValue(const std::optional<QString> &value)
{
    values::setText(*this, organisingKey::stringValue, value);
}

QList<BasePayment *> Tag::payments() const
{
    // The list is returned by value: adding to it or removing from it leaves the relationship as
    // it was.
    return values::objectsOf<BasePayment>(*this, u"payments"_s);
}

TableLayout *Tag::layout() const
{
    // Gives null both when no layout is set and when the object is of another class, so callers
    // must check. The cast needs the full definition of `TableLayout`, which the header only
    // declares.
    return dynamic_cast<TableLayout *>(values::object(*this, organisingKey::layout));
}

void Tag::setLayout(TableLayout *value)
{
    setObject(u"layout"_s, value);
}

platform::FetchRequest SmartFolder::fetchRequest()
{
    platform::FetchRequest request;
    request.entityName = entityName.toString();
    return request;
}

std::optional<QString> SmartFolder::name() const
{
    return values::text(*this, organisingKey::name);
}

void SmartFolder::setName(const std::optional<QString> &value)
{
    values::setText(*this, organisingKey::name, value);
}

qint32 SmartFolder::type() const
{
    // The bare number is passed on without a check against known kinds, so callers must cope with
    // one they do not recognise.
    return values::integer(*this, organisingKey::type);
}

void SmartFolder::setType(qint32 value)
{
    values::setInteger(*this, organisingKey::type, value);
}

bool SmartFolder::fromArchive() const
{
    return values::boolean(*this, organisingKey::fromArchive);
}

void SmartFolder::setFromArchive(bool value)
{
    values::setBoolean(*this, organisingKey::fromArchive, value);
}

bool SmartFolder::fromTrash() const
{
    return values::boolean(*this, organisingKey::fromTrash);
}

void SmartFolder::setFromTrash(bool value)
{
    // Independent of `fromArchive`: neither setter looks at the other flag, so both can be on at
    // once.
    values::setBoolean(*this, organisingKey::fromTrash, value);
}

QList<SmartFolderConditionObject *> SmartFolder::conditions() const
{
    return values::objectsOf<SmartFolderConditionObject>(*this, u"conditions"_s);
}

TableLayout *SmartFolder::layout() const
{
    return dynamic_cast<TableLayout *>(values::object(*this, organisingKey::layout));
}

void SmartFolder::setLayout(TableLayout *value)
{
    setObject(u"layout"_s, value);
}

platform::FetchRequest SmartFolderConditionObject::fetchRequest()
{
    platform::FetchRequest request;
    request.entityName = entityName.toString();
    return request;
}

qint32 SmartFolderConditionObject::type() const
{
    return values::integer(*this, organisingKey::type);
}

void SmartFolderConditionObject::setType(qint32 value)
{
    values::setInteger(*this, organisingKey::type, value);
}

qint32 SmartFolderConditionObject::valueType() const
{
    return values::integer(*this, organisingKey::valueType);
}

void SmartFolderConditionObject::setValueType(qint32 value)
{
    // Nothing here ties this number to `value1`, `value2`, `debitAccount` or `tag`. Code that
    // changes it must bring those into line itself.
    values::setInteger(*this, organisingKey::valueType, value);
}

std::optional<QString> SmartFolderConditionObject::value1() const
{
    return values::text(*this, organisingKey::value1);
}

void SmartFolderConditionObject::setValue1(const std::optional<QString> &value)
{
    values::setText(*this, organisingKey::value1, value);
}

std::optional<QString> SmartFolderConditionObject::value2() const
{
    return values::text(*this, organisingKey::value2);
}

void SmartFolderConditionObject::setValue2(const std::optional<QString> &value)
{
    values::setText(*this, organisingKey::value2, value);
}

DebitAccount *SmartFolderConditionObject::debitAccount() const
{
    // The condition refers to the account object instead of copying its data, so later changes to
    // the account are seen through it.
    return dynamic_cast<DebitAccount *>(values::object(*this, organisingKey::debitAccount));
}

void SmartFolderConditionObject::setDebitAccount(DebitAccount *value)
{
    setObject(u"debitAccount"_s, value);
}

Tag *SmartFolderConditionObject::tag() const
{
    return dynamic_cast<Tag *>(values::object(*this, organisingKey::tag));
}

void SmartFolderConditionObject::setTag(Tag *value)
{
    setObject(u"tag"_s, value);
}

platform::FetchRequest OldVersionDebitData::fetchRequest()
{
    platform::FetchRequest request;
    request.entityName = entityName.toString();
    return request;
}

std::optional<QString> OldVersionDebitData::accountID() const
{
    return values::text(*this, organisingKey::accountID);
}

void OldVersionDebitData::setAccountID(const std::optional<QString> &value)
{
    values::setText(*this, organisingKey::accountID, value);
}

std::optional<QString> OldVersionDebitData::clearingID() const
{
    return values::text(*this, organisingKey::clearingID);
}

void OldVersionDebitData::setClearingID(const std::optional<QString> &value)
{
    values::setText(*this, organisingKey::clearingID, value);
}

qint32 OldVersionDebitData::rawFormat() const
{
    return values::integer(*this, organisingKey::rawFormat);
}

void OldVersionDebitData::setRawFormat(qint32 value)
{
    values::setInteger(*this, organisingKey::rawFormat, value);
}

std::optional<QString> OldVersionDebitData::exportTemplate() const
{
    return values::text(*this, organisingKey::templateText);
}

void OldVersionDebitData::setExportTemplate(const std::optional<QString> &value)
{
    values::setText(*this, organisingKey::templateText, value);
}

Tag *Tag::insertNew(platform::ObjectContext &context)
{
    // The class and the entity name are given separately and must agree. No attribute is set here:
    // filling in the new tag is left to the caller.
    return context.insert<Tag>(entityName.toString());
}

SmartFolder *SmartFolder::insertNew(platform::ObjectContext &context)
{
    return context.insert<SmartFolder>(entityName.toString());
}

SmartFolderConditionObject *SmartFolderConditionObject::insertNew(platform::ObjectContext &context)
{
    // This call links the condition to no folder, so it has to be attached before
    // `SmartFolder::conditions` can list it.
    return context.insert<SmartFolderConditionObject>(entityName.toString());
}

OldVersionDebitData *OldVersionDebitData::create(platform::ObjectContext &context)
{
    // Works as `insertNew` does for the other entities, under a different name.
    return context.insert<OldVersionDebitData>(entityName.toString());
}

} // namespace tarnwick
