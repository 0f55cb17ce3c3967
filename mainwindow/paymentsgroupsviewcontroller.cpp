/*
 * Fills and runs the sidebar outline: a title and three fixed groups, then smart folders, then
 * tags, with the debit accounts as children of the groups. Three fetched-results controllers
 * supply accounts, tags and folders; when one changes, contentChanged judges the old selection,
 * has reloadItems rebuild the rows, and tells the delegate if the choice is no longer the same or
 * was touched. The rows are kept twice, in m_items and in the model, and must match, since view
 * indexes are used to look up both. m_selecting is set while code moves the selection, so that a
 * user's click reaches the delegate through selectionChanged and a programmatic one only through
 * tellDelegate. Drops are resolved to payments by the delegate and then change those payments
 * directly.
 */
#include "paymentsgroupsviewcontroller.h"

#include "draggingpaymentsinfo.h"
#include "paymentstablemodel.h"

#include <model/basepayment.h>
#include <model/debitaccount.h>
#include <model/organisingentities.h>
#include <platform/notificationcenter.h>
#include <platform/store/fetchedresultscontroller.h>
#include <platform/store/objectcontext.h>
#include <platform/store/persistentstore.h>
#include <resources/imageasset.h>
#include <resources/localizedstrings.h>
#include <rules/paymentviewmodel.h>
#include <ui/documentwindow.h>

#include <QAbstractItemModel>
#include <QDropEvent>
#include <QFont>
#include <QHash>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMimeData>
#include <QSet>
#include <QShowEvent>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

using Item = PaymentsGroupsViewController::Item;

QString groupKey(SidebarGroup group)
{
    switch (group) {
    case SidebarGroup::payments:
        return u"payments.groups.new"_s;
    case SidebarGroup::sent:
        return u"payments.groups.prepared"_s;
    case SidebarGroup::trash:
        return u"payments.groups.trash"_s;
    }
    return {};
}

QString groupImage(SidebarGroup group)
{
    switch (group) {
    case SidebarGroup::payments:
        return u"NewPaymentsGroup"_s;
    case SidebarGroup::sent:
        return u"ArchiveGroup"_s;
    case SidebarGroup::trash:
        return u"Trash"_s;
    }
    return {};
}

// Loads an image on first use and keeps it by name for the life of the process. The reference
// points into the hash, so copy the icon before another call, which may insert and rehash; the
// callers here turn it into a QVariant at once.
const QIcon &icon(const QString &name)
{
    static QHash<QString, QIcon> icons;
    auto found = icons.find(name);
    if (found == icons.end())
        found = icons.insert(name, QIcon(ImageAsset{name}.image()));
    return *found;
}

// Keeps the order of the fetch and skips objects of another type. A null controller gives an empty
// list, which lets reloadItems run before a context is set.
template<typename T>
QList<T *> objectsOf(const platform::FetchedResultsController *controller)
{
    QList<T *> objects;
    if (!controller)
        return objects;
    for (platform::ManagedObject *object : controller->fetchedObjects())
        if (T *typed = dynamic_cast<T *>(object))
            objects.append(typed);
    return objects;
}

} // namespace

// Compares the kind first, then just the field that kind uses. Folders and tags match by object,
// not by name: a renamed tag is still the same item, and two tags of one name differ. Headers have
// nothing but their text, so the blank spacer rows equal one another.
bool operator==(const Item &left, const Item &right)
{
    if (left.kind != right.kind)
        return false;
    switch (left.kind) {
    case Item::Kind::header:
        return left.text == right.text;
    case Item::Kind::group:
        return left.group == right.group;
    case Item::Kind::smartFolder:
        return left.smartFolder == right.smartFolder;
    case Item::Kind::tag:
        return left.tag == right.tag;
    }
    return false;
}

/// The outline's rows: the items at the top, the accounts under each group row while there are
/// two or more of them. A child index carries its parent's row plus one as internal id.
class PaymentsGroupsModel final : public QAbstractItemModel {
public:
    explicit PaymentsGroupsModel(PaymentsGroupsViewController *controller)
        : QAbstractItemModel(controller)
        , m_controller(controller)
    {}

    // Both lists change inside one reset, so the view can't pair new groups with old accounts. A
    // reset costs the view its selection and its open rows, which is why reloadItems saves and
    // restores them around this call.
    void reset(QList<Item> items, QList<DebitAccount *> accounts)
    {
        beginResetModel();
        m_items = std::move(items);
        m_accounts = std::move(accounts);
        endResetModel();
    }
    void clear() { reset({}, {}); }
    const QList<Item> &items() const { return m_items; }
    const QList<DebitAccount *> &accounts() const { return m_accounts; }
    bool groupsExpand() const { return m_accounts.size() >= 2; }

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override
    {
        if (!hasIndex(row, column, parent))
            return {};
        return createIndex(row, column, parent.isValid() ? quintptr(parent.row() + 1) : 0);
    }
    QModelIndex parent(const QModelIndex &child) const override
    {
        if (!child.isValid() || child.internalId() == 0)
            return {};
        // Undoes the packing done in index(). The second account under the group at row 2 has row
        // 1 and internal id 3, and 3 - 1 gives back row 2. Id 0 is kept for top-level rows, hence
        // the plus one: a parent at row 0 would otherwise look like no parent.
        return createIndex(int(child.internalId() - 1), 0, quintptr(0));
    }
    int rowCount(const QModelIndex &parent = {}) const override
    {
        if (!parent.isValid())
            return int(m_items.size());
        // Accounts have no children, so the outline is two levels deep. This must come before the
        // lookup below, because the row of an account counts within m_accounts and would pick an
        // unrelated entry of m_items.
        if (parent.internalId() != 0 || parent.column() != 0)
            return 0;
        // Group rows unfold only with two accounts or more.
        const Item &item = m_items.at(parent.row());
        return item.kind == Item::Kind::group && groupsExpand() ? int(m_accounts.size()) : 0;
    }
    int columnCount(const QModelIndex & = {}) const override { return 1; }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        // Headers can't be selected, and both selectRow and reloadItems rely on this flag to skip
        // them. The id is tested first because an account's row number says nothing about m_items.
        if (index.internalId() == 0 && m_items.at(index.row()).kind == Item::Kind::header)
            return Qt::ItemIsEnabled;
        // Drops are enabled here for groups and smart folders too; whether a given drag is
        // accepted is settled in canDropMimeData.
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
    }
    QStringList mimeTypes() const override { return {DraggingPaymentsInfo::pasteboardType()}; }
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    // Drops land on rows only, never between them.
    bool canDropMimeData(const QMimeData *data, Qt::DropAction, int row, int,
                         const QModelIndex &parent) const override
    {
        // Qt passes row -1 when the pointer is on an item, with that item as parent. Over the
        // empty area below the rows the parent is invalid, and canDrop refuses it.
        return data && row < 0 && m_controller->canDrop(*data, parent);
    }
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override
    {
        // The check runs first and also rules out null data, which the dereference after it
        // depends on.
        return canDropMimeData(data, action, row, column, parent) &&
               m_controller->drop(*data, parent);
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        // An account row shows its own name but the picture of the group it sits under, found
        // through the internal id. The same account therefore appears once below each group, with
        // a different icon each time.
        if (index.internalId() != 0) {
            const DebitAccount *account = m_accounts.value(index.row());
            const Item &group = m_items.at(int(index.internalId() - 1));
            if (role == Qt::DisplayRole)
                return account ? account->name().value_or(QString()) : QString();
            if (role == Qt::DecorationRole)
                return icon(groupImage(group.group));
            return {};
        }
        const Item &item = m_items.at(index.row());
        switch (role) {
        case Qt::DisplayRole:
            return text(item);
        case Qt::DecorationRole:
            return decoration(item);
        case Qt::FontRole:
            if (item.kind == Item::Kind::header) {
                QFont bold;
                bold.setBold(true);
                return bold;
            }
            return {};
        default:
            return {};
        }
    }

private:
    static QString text(const Item &item)
    {
        switch (item.kind) {
        case Item::Kind::header:
            return item.text;
        case Item::Kind::group:
            return LocalizedStrings::lookup(groupKey(item.group));
        case Item::Kind::smartFolder:
            return item.smartFolder->name().value_or(QString());
        case Item::Kind::tag:
            return item.tag->stringValue().value_or(QString());
        }
        return {};
    }
    static QVariant decoration(const Item &item)
    {
        switch (item.kind) {
        case Item::Kind::header:
            return {};
        case Item::Kind::group:
            return icon(groupImage(item.group));
        case Item::Kind::smartFolder:
            return icon(u"SmartFolder"_s);
        case Item::Kind::tag:
            return icon(u"Tag"_s);
        }
        return {};
    }

    PaymentsGroupsViewController *m_controller;
    // Copy of the controller's m_items, replaced through reset(). The rows of both lists have to
    // agree, because the controller looks up its own list with indexes made here.
    QList<Item> m_items;
    QList<DebitAccount *> m_accounts;
};

PaymentsGroupsViewController::PaymentsGroupsViewController(QWidget *parent)
    : QWidget(parent)
{
    m_model = new PaymentsGroupsModel(this);
    m_outline = new QTreeView(this);
    m_outline->setModel(m_model);
    m_outline->setHeaderHidden(true);
    m_outline->setSelectionMode(QAbstractItemView::SingleSelection);
    m_outline->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_outline->setContextMenuPolicy(Qt::CustomContextMenu);
    m_outline->setDragDropMode(QAbstractItemView::DropOnly);
    // With overwrite mode on, the view treats a position within a row as on that row rather than
    // above or below it, which suits canDropMimeData refusing drops between rows.
    m_outline->setDragDropOverwriteMode(true);
    m_outline->setDefaultDropAction(Qt::MoveAction);
    // Drag events of a scroll area arrive at its viewport, so a filter on the tree view itself
    // would miss them.
    m_outline->viewport()->installEventFilter(this);
    connect(m_outline, &QWidget::customContextMenuRequested, this,
            &PaymentsGroupsViewController::showContextMenu);
    // Has to follow setModel, which gives the view a new selection model; a connection made
    // earlier would be to the wrong object.
    connect(m_outline->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &PaymentsGroupsViewController::selectionChanged);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_outline);

    // A first tag may come before its fetch has seen it.
    platform::NotificationCenter::defaultCenter().addObserver(
        paymentNotifications::didCreateTag, nullptr, this, [this](const platform::Notification &) {
            if (m_tagsController)
                (void)m_tagsController->performFetch();
            reloadItems();
        });
}

PaymentsGroupsViewController::~PaymentsGroupsViewController()
{
    // The outline goes after this object: it must not call back into it.
    disconnect(m_outline->selectionModel(), nullptr, this, nullptr);
    m_delegate = nullptr;
}

// Moves the outline to another context, or to none. The old controllers are deleted and nulled
// first because setUpFetches builds only those that are null. With a null context no fetch is set
// up, and reloadItems leaves just the fixed rows and the tags title.
void PaymentsGroupsViewController::setManagedObjectContext(platform::ObjectContext *context)
{
    if (m_context == context)
        return;
    if (m_context)
        disconnect(m_context, nullptr, this, nullptr);
    delete m_accountsController;
    delete m_tagsController;
    delete m_smartFoldersController;
    m_accountsController = m_tagsController = m_smartFoldersController = nullptr;
    m_context = context;
    if (context)
        connect(context, &QObject::destroyed, this,
                &PaymentsGroupsViewController::contextDestroyed);
    setUpFetches();
    reloadItems();
    // A hidden sidebar needs no selection yet: showEvent chooses row 1 when it appears.
    if (isVisible())
        selectRow(1);
}

namespace {

/// Whether \a changes may change what the chosen row lists or how the list orders it: a change
/// of the chosen smart folder or tag itself, or of an account beyond its lists of payments,
/// templates or orders (the list sorts by account names; an update whose keys went unrecorded,
/// one read in from another context, counts as any change). Accounts gaining or losing payments,
/// as every import and order makes them, and rows of other tags or folders coming and going
/// change neither; choosing the row again would only fetch the whole list anew.
bool touchesChosenRow(const platform::FetchedResultsController::Changes &changes,
                      const std::optional<PaymentsGroupsViewController::Selection> &chosen)
{
    const auto isChosen = [&chosen](const platform::ManagedObject *object) {
        return chosen && ((chosen->item.smartFolder && object == chosen->item.smartFolder) ||
                          (chosen->item.tag && object == chosen->item.tag));
    };
    // The chosen folder or tag counts in whichever list it turns up, its deletion included.
    // Accounts are examined further down, and only when updated; one that comes or goes is noticed
    // in contentChanged, by comparing the selection before and after.
    for (const QList<platform::ManagedObject *> *list :
         {&changes.inserted, &changes.deleted, &changes.updated, &changes.moved})
        if (std::any_of(list->cbegin(), list->cend(), isChosen))
            return true;
    static const QStringList lists = {u"payments"_s, u"paymentTemplates"_s,
                                      u"paymentInstructions"_s};
    for (const platform::ManagedObject *object : changes.updated) {
        if (!dynamic_cast<const DebitAccount *>(object))
            continue;
        const QVariantMap changed = changes.previousValues.value(object);
        if (changed.isEmpty())
            return true;
        // One key outside the three lists is enough. An account whose changes are just "payments"
        // leaves the choice untouched, while "payments" together with "name" touches it, since the
        // name takes part in the sorting.
        for (auto key = changed.keyBegin(); key != changed.keyEnd(); ++key)
            if (!lists.contains(*key))
                return true;
    }
    return false;
}

} // namespace

// Creates the controllers that are still null, so a repeated call leaves existing ones alone. Each
// is a child of this widget, sorted ascending by one key.
void PaymentsGroupsViewController::setUpFetches()
{
    if (!m_context)
        return;
    const auto make = [this](const QString &entity, const platform::Predicate &predicate,
                             const QString &sortKey) {
        platform::FetchRequest request;
        request.entityName = entity;
        request.predicate = predicate;
        request.sortDescriptors = {{sortKey, true}};
        auto *controller = new platform::FetchedResultsController(m_context, request, this);
        // A failed fetch shows an empty section.
        (void)controller->performFetch();
        // Connected after the first fetch, so nothing sent during that fetch can start a reload
        // while the members below are still being assigned.
        connect(controller, &platform::FetchedResultsController::didChangeContent, this,
                [this](const platform::FetchedResultsController::Changes &changes) {
                    // The selection is read here, before contentChanged reloads the rows, so the
                    // change is judged against what was chosen when it came in.
                    contentChanged(touchesChosenRow(changes, selectedItem()));
                });
        return controller;
    };
    if (!m_accountsController)
        m_accountsController = make(DebitAccount::entityName.toString(),
                                    platform::Predicate::format(u"isDone = true"_s), u"name"_s);
    // A tag without payments gets no row, so it can't be a drop target either; its first payment
    // has to be tagged by other means.
    if (!m_tagsController)
        m_tagsController =
            make(Tag::entityName.toString(), platform::Predicate::format(u"payments.@count > 0"_s),
                 u"stringValue"_s);
    if (!m_smartFoldersController)
        m_smartFoldersController =
            make(SmartFolder::entityName.toString(), platform::Predicate(), u"name"_s);
}

QList<DebitAccount *> PaymentsGroupsViewController::accounts() const
{
    return m_model->accounts();
}

void PaymentsGroupsViewController::reloadItems()
{
    // The first four rows are fixed: title 0, new payments 1, sent 2, trash 3. Calls of
    // selectRow(1) depend on this order. The folder section is left out when empty, while the tags
    // title stays. Without folders the first tag is at row 6; with two folders they take rows 6
    // and 7 and the first tag moves to row 10.
    QList<Item> items = {Item::header(LocalizedStrings::lookup(u"payments.groups.title"_s)),
                         Item::ofGroup(Group::payments), Item::ofGroup(Group::sent),
                         Item::ofGroup(Group::trash)};
    const QList<SmartFolder *> folders = objectsOf<SmartFolder>(m_smartFoldersController);
    if (!folders.isEmpty()) {
        items.append(Item::header(QString()));
        items.append(Item::header(LocalizedStrings::lookup(u"main_window.smart_folders.title"_s)));
        for (SmartFolder *folder : folders)
            items.append(Item::ofSmartFolder(folder));
    }
    items.append(Item::header(QString()));
    items.append(Item::header(LocalizedStrings::lookup(u"general.menu.master_data.tags"_s)));
    for (Tag *tag : objectsOf<Tag>(m_tagsController))
        items.append(Item::ofTag(tag));

    // A reset folds every row: groups that were open open again.
    QSet<int> expanded;
    // Remembering plain row numbers is enough, because only the groups have children and their
    // rows 1 to 3 do not move in a reload.
    for (int row = 0; row < m_model->rowCount(); ++row)
        if (m_outline->isExpanded(m_model->index(row, 0)))
            expanded.insert(row);
    // Read before the reset, which clears the selection.
    const auto [row, child] = selectedPosition();
    m_items = items;
    // Puts back the former value at the end instead of false, so a reload running inside another
    // muted section doesn't end the silence of that section early.
    const bool selecting = std::exchange(m_selecting, true);
    m_model->reset(items, objectsOf<DebitAccount>(m_accountsController));
    for (const int open : std::as_const(expanded))
        if (open < m_model->rowCount())
            m_outline->setExpanded(m_model->index(open, 0), true);
    // The same place stays selected, whatever row sits there now; nobody is told.
    QModelIndex index = m_model->index(row, 0);
    if (child >= 0)
        index = m_model->index(child, 0, index);
    // When the old place is gone or now holds a header, nothing is selected after the reload.
    if (index.isValid() && (m_model->flags(index) & Qt::ItemIsSelectable))
        m_outline->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    m_selecting = selecting;
}

// Gives the top-level row and the account's row below it, -1 standing for none. The second account
// under row 2 is {2, 1}, the group itself {2, -1}, and no selection {-1, -1}. Taking the first
// index is enough as the view allows a single selection.
std::pair<int, int> PaymentsGroupsViewController::selectedPosition() const
{
    const QModelIndexList selected = m_outline->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return {-1, -1};
    const QModelIndex index = selected.first();
    if (index.internalId() != 0)
        return {int(index.internalId() - 1), index.row()};
    return {index.row(), -1};
}

std::optional<PaymentsGroupsViewController::Selection>
PaymentsGroupsViewController::selectedItem() const
{
    const QModelIndexList selected = m_outline->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return std::nullopt;
    const QModelIndex index = selected.first();
    // For an account the result holds the parent group's item as well as the account, so the
    // delegate learns which group's payments of that account are meant.
    if (index.internalId() != 0) {
        const Item &group = m_items.value(int(index.internalId() - 1));
        return Selection{group, m_model->accounts().value(index.row())};
    }
    const Item &item = m_items.value(index.row());
    if (item.kind == Item::Kind::header)
        return std::nullopt;
    return Selection{item, nullptr};
}

// Selects a row and tells the delegate exactly once, even when that row was selected already and
// Qt would report no change. A missing row or a header leaves the selection as it is and tells
// nobody.
void PaymentsGroupsViewController::selectRow(int row, int child)
{
    QModelIndex index = m_model->index(row, 0);
    if (child >= 0)
        index = m_model->index(child, 0, index);
    if (!index.isValid() || !(m_model->flags(index) & Qt::ItemIsSelectable))
        return;
    const bool selecting = std::exchange(m_selecting, true);
    m_outline->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    m_selecting = selecting;
    tellDelegate();
}

// Clears the selection without a word to the delegate.
void PaymentsGroupsViewController::deselectAll()
{
    const bool selecting = std::exchange(m_selecting, true);
    m_outline->selectionModel()->clearSelection();
    m_selecting = selecting;
}

// Spontaneous show events come from the window system, for example when a minimised window is
// restored; these leave the user's choice alone.
void PaymentsGroupsViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The sidebar opens on the new payments every time it appears.
    if (!event->spontaneous())
        selectRow(1);
}

bool PaymentsGroupsViewController::eventFilter(QObject *watched, QEvent *event)
{
    // Row numbers in a drag mean rows of this window's list: drags from elsewhere are refused.
    if (watched == m_outline->viewport() &&
        (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove ||
         event->type() == QEvent::Drop)) {
        // The cast holds for all three event types, as the enter and move events derive from
        // QDropEvent. A drag from another application has a null source and is refused, as is
        // every drag while no drag source is set. Returning true keeps the view from handling the
        // event and accepting it after all.
        auto *drag = static_cast<QDropEvent *>(event);
        if (!m_dragSource || drag->source() != m_dragSource) {
            drag->ignore();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Turns the row numbers in the drag into payments by asking the delegate. The result is empty when
// there is no delegate, when the generation is absent or not a number, or when the delegate finds
// no answer for those rows and that generation.
std::optional<QList<Payment *>>
PaymentsGroupsViewController::droppedPayments(const QMimeData &dragged) const
{
    if (!m_delegate)
        return std::nullopt;
    const DraggingPaymentsInfo info = DraggingPaymentsInfo::fromString(
        QString::fromUtf8(dragged.data(DraggingPaymentsInfo::pasteboardType())));
    bool known = false;
    const quint64 generation =
        dragged.data(PaymentsTableModel::generationType()).toULongLong(&known);
    if (!known)
        return std::nullopt;
    return m_delegate->draggedPayments(info.rowIndexes(), generation);
}

bool PaymentsGroupsViewController::canDrop(const QMimeData &dragged,
                                           const QModelIndex &target) const
{
    // A document open read-only takes no drop: it would move or tag payments.
    if (!target.isValid() || !m_context || m_context->store().isReadOnly())
        return false;
    if (target.internalId() != 0) {
        // An account takes only new payments, and only under the new payments; whether they
        // are new is asked of the payments themselves, not of the drag's flag.
        if (m_items.value(int(target.internalId() - 1)).group != Group::payments)
            return false;
        // One payment from another group refuses the whole drag; there is no partial drop. The
        // payments are looked up anew on each call, so the answer follows their state at that
        // moment.
        const std::optional<QList<Payment *>> payments = droppedPayments(dragged);
        return payments && std::all_of(payments->cbegin(), payments->cend(), [](Payment *p) {
                   return p->listGroup() == SidebarGroup::payments;
               });
    }
    // Among the top-level rows only tags take drops. It is enough that the payments can be
    // resolved: unlike an account, a tag accepts them from any group.
    return m_items.value(target.row()).kind == Item::Kind::tag && droppedPayments(dragged);
}

bool PaymentsGroupsViewController::drop(const QMimeData &dragged, const QModelIndex &target)
{
    if (!canDrop(dragged, target))
        return false;
    const QList<Payment *> payments = droppedPayments(dragged).value_or(QList<Payment *>());
    if (target.internalId() != 0) {
        // The target is looked up once, before any payment changes, so a reload caused by those
        // changes can't move another account to this row halfway through the loop. The tag below
        // is fetched early in the same way.
        DebitAccount *account = m_model->accounts().value(target.row());
        for (Payment *payment : payments)
            payment->setDebitAccount(account);
        return true;
    }
    Tag *tag = m_items.value(target.row()).tag;
    for (Payment *payment : payments)
        payment->addObject(u"tags"_s, tag);
    return true;
}

// Rebuilds the rows after a fetch changed and decides whether the delegate must hear of it. The
// position wins over the item: with two folders and tags at rows 10 and 11, deleting a folder
// while the first tag is chosen puts the second tag at row 10, and the delegate is told of that
// one.
void PaymentsGroupsViewController::contentChanged(bool touched)
{
    const std::optional<Selection> chosen = selectedItem();
    auto [row, child] = selectedPosition();
    const bool couldExpand = m_model->groupsExpand();
    reloadItems();
    // True when the number of accounts crosses between one and two, in either direction. A
    // position such as {2, 1} may then no longer exist, so it is dropped rather than kept.
    if (couldExpand != m_model->groupsExpand()) {
        // The account rows came or went: back to the new payments.
        row = 1;
        child = -1;
    }
    // The reload kept the place selected; when that is still the same item, untouched, the
    // list already shows what it would show again.
    const std::optional<Selection> now = selectedItem();
    // All of these must hold to stay silent. With the sent group chosen, a new tag further down
    // changes neither item, account nor position {2, -1}, and the payment list is not loaded
    // again.
    if (!touched && chosen && now && now->item == chosen->item && now->account == chosen->account &&
        selectedPosition() == std::pair(row, child))
        return;
    selectRow(row, child);
}

void PaymentsGroupsViewController::selectionChanged()
{
    if (!m_selecting)
        tellDelegate();
}

// An empty selection is not passed on, so the delegate hears of choices but not of their removal.
void PaymentsGroupsViewController::tellDelegate()
{
    const std::optional<Selection> selection = selectedItem();
    if (selection && m_delegate)
        m_delegate->didSelect(selection->item, selection->account);
}

// Empties the outline completely, the fixed groups included, because the items and accounts point
// to objects of the context that is going away. The rows come back with the next context set.
void PaymentsGroupsViewController::contextDestroyed()
{
    delete m_accountsController;
    delete m_tagsController;
    delete m_smartFoldersController;
    m_accountsController = m_tagsController = m_smartFoldersController = nullptr;
    m_items.clear();
    m_model->clear();
}

void PaymentsGroupsViewController::showContextMenu(const QPoint &at)
{
    const QModelIndex index = m_outline->indexAt(at);
    // Account rows are left out before the lookup, since their row number would find an unrelated
    // item in m_items.
    if (!index.isValid() || index.internalId() != 0)
        return;
    SmartFolder *folder = m_items.value(index.row()).smartFolder;
    if (!folder || !m_context)
        return;
    QMenu menu;
    QAction *create =
        menu.addAction(LocalizedStrings::lookup(u"general.menu.master_data.create_smart_folder"_s));
    // A null folder asks the delegate for a new smart folder; the edit action below passes the
    // folder that was clicked.
    connect(create, &QAction::triggered, this, [this] {
        if (m_delegate)
            m_delegate->handleMenuEvent(nullptr);
    });
    menu.addSeparator();
    QAction *edit =
        menu.addAction(LocalizedStrings::lookup(u"main_window.smart_folders.edit_folder"_s));
    connect(edit, &QAction::triggered, this, [this, folder] {
        if (m_delegate)
            m_delegate->handleMenuEvent(folder);
    });
    QAction *remove =
        menu.addAction(LocalizedStrings::lookup(u"main_window.smart_folders.delete_folder"_s));
    // Deleting a smart folder asks nothing: it holds no payments of its own.
    connect(remove, &QAction::triggered, this, [this, folder] {
        // Checked again because the menu runs its own event loop, during which the context may
        // disappear or change.
        if (m_context && !m_context->store().isReadOnly())
            m_context->deleteObject(folder);
    });
    if (m_context->store().isReadOnly()) {
        // A QMenu shows no tooltips unless told to, and the reason for the disabled actions would
        // stay hidden.
        menu.setToolTipsVisible(true);
        for (QAction *item : {create, edit, remove}) {
            item->setEnabled(false);
            item->setToolTip(readOnlyReason(this));
        }
    }
    // Blocks until the menu closes, which is what lets the menu live on the stack. The position is
    // relative to the viewport, as indexAt above also expects, so the viewport does the mapping.
    menu.exec(m_outline->viewport()->mapToGlobal(at));
}

} // namespace tarnwick
