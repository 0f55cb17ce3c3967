#include "tablelayout.h"

#include "debitaccount.h"
#include "entityvalues.h"
#include "organisingentities.h"
#include <platform/store/objectcontext.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

platform::FetchRequest TableLayout::fetchRequest()
{
    platform::FetchRequest request;
    request.entityName = entityName.toString();
    return request;
}

std::optional<QString> TableLayout::name() const
{
    return values::text(*this, u"name"_s);
}

void TableLayout::setName(const std::optional<QString> &value)
{
    values::setText(*this, u"name"_s, value);
}

bool TableLayout::isDefault() const
{
    return values::boolean(*this, u"isDefault"_s);
}

void TableLayout::setIsDefault(bool value)
{
    values::setBoolean(*this, u"isDefault"_s, value);
}

bool TableLayout::isLastUsed() const
{
    return values::boolean(*this, u"isLastUsed"_s);
}

void TableLayout::setIsLastUsed(bool value)
{
    values::setBoolean(*this, u"isLastUsed"_s, value);
}

std::optional<QString> TableLayout::sortOrderColumn() const
{
    return values::text(*this, u"sortOrderColumn"_s);
}

void TableLayout::setSortOrderColumn(const std::optional<QString> &value)
{
    values::setText(*this, u"sortOrderColumn"_s, value);
}

bool TableLayout::ascending() const
{
    return values::boolean(*this, u"ascending"_s);
}

void TableLayout::setAscending(bool value)
{
    values::setBoolean(*this, u"ascending"_s, value);
}

QList<TableLayoutColumn *> TableLayout::columns() const
{
    return values::objectsOf<TableLayoutColumn>(*this, u"columns"_s);
}

QList<TableLayoutPaymentGroup *> TableLayout::paymentGroups() const
{
    return values::objectsOf<TableLayoutPaymentGroup>(*this, u"paymentGroups"_s);
}

QList<SmartFolder *> TableLayout::smartFolders() const
{
    return values::objectsOf<SmartFolder>(*this, u"smartFolders"_s);
}

QList<Tag *> TableLayout::tags() const
{
    return values::objectsOf<Tag>(*this, u"tags"_s);
}

platform::FetchRequest TableLayoutColumn::fetchRequest()
{
    platform::FetchRequest request;
    request.entityName = entityName.toString();
    return request;
}

std::optional<QString> TableLayoutColumn::id() const
{
    return values::text(*this, u"id"_s);
}

void TableLayoutColumn::setId(const std::optional<QString> &value)
{
    values::setText(*this, u"id"_s, value);
}

bool TableLayoutColumn::isDisplayed() const
{
    return values::boolean(*this, u"isDisplayed"_s);
}

void TableLayoutColumn::setIsDisplayed(bool value)
{
    values::setBoolean(*this, u"isDisplayed"_s, value);
}

double TableLayoutColumn::width() const
{
    return values::real(*this, u"width"_s);
}

void TableLayoutColumn::setWidth(double value)
{
    values::setReal(*this, u"width"_s, value);
}

TableLayout *TableLayoutColumn::layout() const
{
    return dynamic_cast<TableLayout *>(object(u"layout"_s));
}

void TableLayoutColumn::setLayout(TableLayout *value)
{
    setObject(u"layout"_s, value);
}

platform::FetchRequest TableLayoutPaymentGroup::fetchRequest()
{
    platform::FetchRequest request;
    request.entityName = entityName.toString();
    return request;
}

qint32 TableLayoutPaymentGroup::rawGroup() const
{
    return values::integer(*this, u"rawGroup"_s);
}

void TableLayoutPaymentGroup::setRawGroup(qint32 value)
{
    values::setInteger(*this, u"rawGroup"_s, value);
}

DebitAccount *TableLayoutPaymentGroup::account() const
{
    return dynamic_cast<DebitAccount *>(object(u"account"_s));
}

void TableLayoutPaymentGroup::setAccount(DebitAccount *value)
{
    setObject(u"account"_s, value);
}

TableLayout *TableLayoutPaymentGroup::layout() const
{
    return dynamic_cast<TableLayout *>(object(u"layout"_s));
}

void TableLayoutPaymentGroup::setLayout(TableLayout *value)
{
    setObject(u"layout"_s, value);
}

TableLayoutPaymentGroup *TableLayoutPaymentGroup::insertNew(platform::ObjectContext &context)
{
    return context.insert<TableLayoutPaymentGroup>(entityName.toString());
}

TableLayoutPaymentGroup *TableLayoutPaymentGroup::fetch(qint32 rawGroup, DebitAccount *account,
                                                        platform::ObjectContext &context)
{
    platform::FetchRequest request = fetchRequest();
    request.predicate =
        platform::Predicate::format(u"rawGroup = %@ and layout != nil"_s, QVariant(rawGroup));
    const auto fetched = context.fetch(request);
    if (!fetched)
        return nullptr;
    QList<TableLayoutPaymentGroup *> groups;
    for (platform::ManagedObject *object : *fetched) {
        if (auto *group = dynamic_cast<TableLayoutPaymentGroup *>(object))
            groups.append(group);
    }
    // The entry for this very account (or the one without account when none is asked for),
    // else the layout of the group as a whole.
    for (TableLayoutPaymentGroup *group : std::as_const(groups)) {
        if (group->account() == account)
            return group;
    }
    for (TableLayoutPaymentGroup *group : std::as_const(groups)) {
        if (!group->account())
            return group;
    }
    return nullptr;
}

} // namespace tarnwick
