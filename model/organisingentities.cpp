#include "organisingentities.h"

#include "basepayment.h"
#include "debitaccount.h"
#include "entityvalues.h"
#include "tablelayout.h"
#include <platform/store/objectcontext.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

platform::FetchRequest Tag::fetchRequest()
{
    platform::FetchRequest request;
    request.entityName = entityName.toString();
    return request;
}

std::optional<QString> Tag::stringValue() const
{
    return values::text(*this, u"stringValue"_s);
}

void Tag::setStringValue(const std::optional<QString> &value)
{
    values::setText(*this, u"stringValue"_s, value);
}

QList<BasePayment *> Tag::payments() const
{
    return values::objectsOf<BasePayment>(*this, u"payments"_s);
}

TableLayout *Tag::layout() const
{
    return dynamic_cast<TableLayout *>(object(u"layout"_s));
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
    return values::text(*this, u"name"_s);
}

void SmartFolder::setName(const std::optional<QString> &value)
{
    values::setText(*this, u"name"_s, value);
}

qint32 SmartFolder::type() const
{
    return values::integer(*this, u"type"_s);
}

void SmartFolder::setType(qint32 value)
{
    values::setInteger(*this, u"type"_s, value);
}

bool SmartFolder::fromArchive() const
{
    return values::boolean(*this, u"fromArchive"_s);
}

void SmartFolder::setFromArchive(bool value)
{
    values::setBoolean(*this, u"fromArchive"_s, value);
}

bool SmartFolder::fromTrash() const
{
    return values::boolean(*this, u"fromTrash"_s);
}

void SmartFolder::setFromTrash(bool value)
{
    values::setBoolean(*this, u"fromTrash"_s, value);
}

QList<SmartFolderConditionObject *> SmartFolder::conditions() const
{
    return values::objectsOf<SmartFolderConditionObject>(*this, u"conditions"_s);
}

TableLayout *SmartFolder::layout() const
{
    return dynamic_cast<TableLayout *>(object(u"layout"_s));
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
    return values::integer(*this, u"type"_s);
}

void SmartFolderConditionObject::setType(qint32 value)
{
    values::setInteger(*this, u"type"_s, value);
}

qint32 SmartFolderConditionObject::valueType() const
{
    return values::integer(*this, u"valueType"_s);
}

void SmartFolderConditionObject::setValueType(qint32 value)
{
    values::setInteger(*this, u"valueType"_s, value);
}

std::optional<QString> SmartFolderConditionObject::value1() const
{
    return values::text(*this, u"value1"_s);
}

void SmartFolderConditionObject::setValue1(const std::optional<QString> &value)
{
    values::setText(*this, u"value1"_s, value);
}

std::optional<QString> SmartFolderConditionObject::value2() const
{
    return values::text(*this, u"value2"_s);
}

void SmartFolderConditionObject::setValue2(const std::optional<QString> &value)
{
    values::setText(*this, u"value2"_s, value);
}

DebitAccount *SmartFolderConditionObject::debitAccount() const
{
    return dynamic_cast<DebitAccount *>(object(u"debitAccount"_s));
}

void SmartFolderConditionObject::setDebitAccount(DebitAccount *value)
{
    setObject(u"debitAccount"_s, value);
}

Tag *SmartFolderConditionObject::tag() const
{
    return dynamic_cast<Tag *>(object(u"tag"_s));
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
    return values::text(*this, u"accountID"_s);
}

void OldVersionDebitData::setAccountID(const std::optional<QString> &value)
{
    values::setText(*this, u"accountID"_s, value);
}

std::optional<QString> OldVersionDebitData::clearingID() const
{
    return values::text(*this, u"clearingID"_s);
}

void OldVersionDebitData::setClearingID(const std::optional<QString> &value)
{
    values::setText(*this, u"clearingID"_s, value);
}

qint32 OldVersionDebitData::rawFormat() const
{
    return values::integer(*this, u"rawFormat"_s);
}

void OldVersionDebitData::setRawFormat(qint32 value)
{
    values::setInteger(*this, u"rawFormat"_s, value);
}

std::optional<QString> OldVersionDebitData::exportTemplate() const
{
    return values::text(*this, u"template"_s);
}

void OldVersionDebitData::setExportTemplate(const std::optional<QString> &value)
{
    values::setText(*this, u"template"_s, value);
}

Tag *Tag::insertNew(platform::ObjectContext &context)
{
    return context.insert<Tag>(entityName.toString());
}

SmartFolder *SmartFolder::insertNew(platform::ObjectContext &context)
{
    return context.insert<SmartFolder>(entityName.toString());
}

SmartFolderConditionObject *SmartFolderConditionObject::insertNew(platform::ObjectContext &context)
{
    return context.insert<SmartFolderConditionObject>(entityName.toString());
}

OldVersionDebitData *OldVersionDebitData::create(platform::ObjectContext &context)
{
    return context.insert<OldVersionDebitData>(entityName.toString());
}

} // namespace tarnwick
