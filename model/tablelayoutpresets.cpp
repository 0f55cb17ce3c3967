// The presets side of column layouts: the default layout, saved layouts, and their ties to the
// rows of the payments sidebar.

#include "tablelayout.h"

#include "debitaccount.h"
#include <platform/store/objectcontext.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

struct DefaultColumn {
    TableLayoutColumnID id;
    double width;
    bool shown;
};

// The columns of a new document's list, in order.
constexpr DefaultColumn defaultColumns[] = {
    {TableLayoutColumnID::date, 120, true},
    {TableLayoutColumnID::currency, 40, true},
    {TableLayoutColumnID::amount, 80, true},
    {TableLayoutColumnID::debitAccount, 140, true},
    {TableLayoutColumnID::debitNumber, 210, false},
    {TableLayoutColumnID::addressName, 140, true},
    {TableLayoutColumnID::accountID, 210, false},
    {TableLayoutColumnID::message, 220, false},
    {TableLayoutColumnID::accountingText, 200, true},
    {TableLayoutColumnID::invoiceID, 124, true},
    {TableLayoutColumnID::invoiceDate, 120, false},
    {TableLayoutColumnID::tags, 220, false},
};

template<class T>
QList<T *> fetchAll(platform::FetchRequest request, platform::ObjectContext &context)
{
    QList<T *> found;
    // A failed fetch counts as no rows.
    if (const auto fetched = context.fetch(request))
        for (platform::ManagedObject *object : *fetched)
            if (auto *typed = dynamic_cast<T *>(object))
                found.append(typed);
    return found;
}

std::optional<QString> trimmedName(const std::optional<QString> &name)
{
    if (!name)
        return std::nullopt;
    qsizetype begin = 0;
    qsizetype end = name->size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (begin < end && blank(name->at(begin)))
        ++begin;
    while (end > begin && blank(name->at(end - 1)))
        --end;
    return name->mid(begin, end - begin);
}

TableLayoutColumn *appendColumn(TableLayout &layout, const TableLayout::ColumnState &state)
{
    TableLayoutColumn *column = TableLayoutColumn::insertNew(*layout.context());
    column->setId(state.id);
    column->setIsDisplayed(state.isDisplayed);
    column->setWidth(state.width);
    layout.addObject(u"columns"_s, column);
    return column;
}

} // namespace

TableLayoutColumn *TableLayoutColumn::insertNew(platform::ObjectContext &context)
{
    return context.insert<TableLayoutColumn>(entityName.toString());
}

TableLayout *TableLayout::insertNew(platform::ObjectContext &context, bool withDefaultColumns)
{
    auto *layout = context.insert<TableLayout>(entityName.toString());
    layout->setIsDefault(false);
    layout->setIsLastUsed(false);
    if (withDefaultColumns)
        for (const DefaultColumn &column : defaultColumns)
            appendColumn(*layout, {columnIDText(column.id), column.shown, column.width});
    return layout;
}

TableLayout *TableLayout::defaultLayout(platform::ObjectContext &context)
{
    platform::FetchRequest request = fetchRequest();
    request.predicate = platform::Predicate::format(u"isDefault = true"_s);
    request.limit = 1;
    if (const QList<TableLayout *> found = fetchAll<TableLayout>(request, context);
        !found.isEmpty())
        return found.first();
    TableLayout *layout = insertNew(context, true);
    layout->setIsDefault(true);
    return layout;
}

QList<TableLayout *> TableLayout::presets(platform::ObjectContext &context)
{
    platform::FetchRequest request = fetchRequest();
    request.predicate = platform::Predicate::format(u"isDefault = false and isLastUsed = false"_s);
    request.sortDescriptors = {{u"name"_s, true, platform::SortDescriptor::Comparison::Localized}};
    return fetchAll<TableLayout>(request, context);
}

TableLayout *TableLayout::preset(const QString &name, platform::ObjectContext &context)
{
    platform::FetchRequest request = fetchRequest();
    request.predicate = platform::Predicate::format(u"name = %@"_s, name);
    request.limit = 1;
    return fetchAll<TableLayout>(request, context).value(0);
}

std::optional<QString> TableLayout::displayName() const
{
    return trimmedName(name());
}

void TableLayout::setDisplayName(const std::optional<QString> &value)
{
    setName(trimmedName(value));
}

void TableLayout::assign(SidebarGroup group, DebitAccount *account)
{
    if (!context())
        return;
    platform::FetchRequest request = TableLayoutPaymentGroup::fetchRequest();
    request.predicate = platform::Predicate::format(u"rawGroup = %@ and layout != nil"_s,
                                                    QVariant(rawGroup(group)));
    // Only one layout holds a place; the rows it held before are of no further use.
    for (TableLayoutPaymentGroup *row : fetchAll<TableLayoutPaymentGroup>(request, *context()))
        if (row->account() == account)
            context()->deleteObject(row);
    TableLayoutPaymentGroup *row = TableLayoutPaymentGroup::insertNew(*context());
    row->setAccount(account);
    row->setRawGroup(rawGroup(group));
    row->setLayout(this);
}

bool TableLayout::isAssigned(SidebarGroup group, DebitAccount *account) const
{
    const QList<TableLayoutPaymentGroup *> rows = paymentGroups();
    return std::any_of(rows.cbegin(), rows.cend(), [group, account](const auto *row) {
        return row->rawGroup() == rawGroup(group) && row->account() == account;
    });
}

void TableLayout::update(const QList<ColumnState> &columns, const std::optional<QString> &sortKey,
                         bool ascending)
{
    if (!context())
        return;
    // Columns without a layout would only pile up with every save.
    for (TableLayoutColumn *column : this->columns())
        context()->deleteObject(column);
    setObjects(u"columns"_s, {});
    for (const ColumnState &state : columns)
        if (columnIDFromText(state.id))
            appendColumn(*this, state);
    setSortOrderColumn(sortKey);
    setAscending(sortKey ? ascending : false);
}

TableLayout *TableLayout::duplicateLayout() const
{
    if (!context())
        return nullptr;
    TableLayout *copy = insertNew(*context(), false);
    copy->setAscending(ascending());
    copy->setSortOrderColumn(sortOrderColumn());
    copy->setName(name());
    for (const TableLayoutColumn *column : columns())
        appendColumn(*copy,
                     {column->id().value_or(QString()), column->isDisplayed(), column->width()});
    return copy;
}

} // namespace tarnwick
