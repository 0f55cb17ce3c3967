#include "tablelayout.h"

#include "debitaccount.h"
#include "entityvalues.h"
#include "organisingentities.h"
#include <platform/store/objectcontext.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

// The accessors read these of many objects: each key remembers its property per entity.
namespace layoutKey {
const platform::PropertyKey name{u"name"_s};
const platform::PropertyKey isDefault{u"isDefault"_s};
const platform::PropertyKey isLastUsed{u"isLastUsed"_s};
const platform::PropertyKey sortOrderColumn{u"sortOrderColumn"_s};
const platform::PropertyKey ascending{u"ascending"_s};
const platform::PropertyKey id{u"id"_s};
const platform::PropertyKey isDisplayed{u"isDisplayed"_s};
const platform::PropertyKey width{u"width"_s};
const platform::PropertyKey rawGroup{u"rawGroup"_s};
const platform::PropertyKey layout{u"layout"_s};
const platform::PropertyKey account{u"account"_s};
} // namespace layoutKey

} // namespace

platform::FetchRequest TableLayout::fetchRequest()
{
    platform::FetchRequest request;
    request.entityName = entityName.toString();
    return request;
}

std::optional<QString> TableLayout::name() const
{
    return values::text(*this, layoutKey::name);
}

void TableLayout::setName(const std::optional<QString> &value)
{
    values::setText(*this, layoutKey::name, value);
}

bool TableLayout::isDefault() const
{
    return values::boolean(*this, layoutKey::isDefault);
}

void TableLayout::setIsDefault(bool value)
{
    values::setBoolean(*this, layoutKey::isDefault, value);
}

bool TableLayout::isLastUsed() const
{
    return values::boolean(*this, layoutKey::isLastUsed);
}

void TableLayout::setIsLastUsed(bool value)
{
    values::setBoolean(*this, layoutKey::isLastUsed, value);
}

std::optional<QString> TableLayout::sortOrderColumn() const
{
    return values::text(*this, layoutKey::sortOrderColumn);
}

void TableLayout::setSortOrderColumn(const std::optional<QString> &value)
{
    values::setText(*this, layoutKey::sortOrderColumn, value);
}

bool TableLayout::ascending() const
{
    return values::boolean(*this, layoutKey::ascending);
}

void TableLayout::setAscending(bool value)
{
    values::setBoolean(*this, layoutKey::ascending, value);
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
    return values::text(*this, layoutKey::id);
}

void TableLayoutColumn::setId(const std::optional<QString> &value)
{
    values::setText(*this, layoutKey::id, value);
}

bool TableLayoutColumn::isDisplayed() const
{
    return values::boolean(*this, layoutKey::isDisplayed);
}

void TableLayoutColumn::setIsDisplayed(bool value)
{
    values::setBoolean(*this, layoutKey::isDisplayed, value);
}

double TableLayoutColumn::width() const
{
    return values::real(*this, layoutKey::width);
}

void TableLayoutColumn::setWidth(double value)
{
    values::setReal(*this, layoutKey::width, value);
}

TableLayout *TableLayoutColumn::layout() const
{
    return dynamic_cast<TableLayout *>(values::object(*this, layoutKey::layout));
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
    return values::integer(*this, layoutKey::rawGroup);
}

void TableLayoutPaymentGroup::setRawGroup(qint32 value)
{
    values::setInteger(*this, layoutKey::rawGroup, value);
}

DebitAccount *TableLayoutPaymentGroup::account() const
{
    return dynamic_cast<DebitAccount *>(values::object(*this, layoutKey::account));
}

void TableLayoutPaymentGroup::setAccount(DebitAccount *value)
{
    setObject(u"account"_s, value);
}

TableLayout *TableLayoutPaymentGroup::layout() const
{
    return dynamic_cast<TableLayout *>(values::object(*this, layoutKey::layout));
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
