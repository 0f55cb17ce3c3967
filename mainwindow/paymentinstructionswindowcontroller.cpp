/*
 * Joins the accounts list, the order outline and the details pane into one window and runs its
 * commands from the toolbar, the context menu and named menu items. Selecting an account sets the
 * outline's filter and reloads it; selecting rows comes back through `didSelect`, which sets the
 * toolbar's state and the payment in the details pane. Typing in the search field starts a timer,
 * and the outline is searched when it runs out. Commands read the selection from the outline when
 * they run, and a store open read-only blocks deletion on each of these ways.
 */
#include "paymentinstructionswindowcontroller.h"

#include "filemanager.h"

#include "mainpagealertfactory.h"
#include "paymentlistdetailsviewcontroller.h"
#include "printer.h"

#include <model/basepayment.h>
#include <model/debitaccount.h>
#include <model/paymentinstruction.h>
#include <platform/store/objectcontext.h>
#include <platform/store/persistentstore.h>
#include <platform/userdefaults.h>
#include <resources/localizedstrings.h>
#include <ui/frameautosave.h>
#include <ui/toolbaritems.h>
#include <ui/windowdocument.h>

#include <QAction>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

// A document open read-only keeps its orders: another program has it open for changes.
bool isReadOnly(const platform::ObjectContext *context)
{
    // Without a context nothing counts as read-only.
    return context && context->store().isReadOnly();
}

// The names under which the window's frame and its two split views are kept.
const QString frameName = u"list_instructions."_s;
const QString groupsSplitName = u"list_instructions_groups_split."_s;
const QString listSplitName = u"list_instructions_split."_s;

// An empty `browser` leaves the choice to the desktop. The result tells whether the start
// succeeded, not whether the page opened.
bool openInBrowser(const QUrl &url, const QString &browser)
{
    // The browser is started directly, never through a shell: the path and the address come
    // from the document.
    if (!browser.isEmpty())
        return QProcess::startDetached(browser, {url.toString()});
    return QDesktopServices::openUrl(url);
}

} // namespace

// The order matters: the toolbar comes before the delegates are set, because `didSelect` uses its
// actions, and before the search timer is connected to its field. Stored frames come last, so that
// they replace the default sizes.
PaymentInstructionsWindowController::PaymentInstructionsWindowController(QWidget *parent)
    : DocumentWindowController(LocalizedStrings::lookup(u"general.windows.main.instructions"_s),
                               parent)
{
    // Alerts, the file manager, the browser and the save dialog are reached through function
    // members, so the commands do not call them directly.
    m_presentAlert = [this](const AlertDescription &alert, std::function<void()> completion) {
        MainPageAlertFactory::show(this, alert, std::move(completion));
    };
    m_revealFile = [](const QString &path) { revealInFileManager({path}); };
    m_openURL = openInBrowser;
    m_chooseSaveFile = [this](const QString &proposed) {
        return QFileDialog::getSaveFileName(this, QString(), proposed);
    };
    // The document is looked up at each call; a window without one opens nothing.
    m_opener = [this](Payment *payment) {
        if (WindowDocument *owner = document())
            owner->showPaymentDetails(payment);
    };

    m_printer = new Printer(this);
    // Created without a parent: the splitters take ownership when the widgets are added.
    m_accountsController = new PaymentInstructionsAccountsViewController;
    m_listController = new PaymentInstructionsListViewController;
    m_detailsController = new PaymentListDetailsViewController;
    m_listSplit = new QSplitter(Qt::Horizontal);
    m_listSplit->addWidget(m_listController);
    m_listSplit->addWidget(m_detailsController);
    m_listSplit->setStretchFactor(0, 3);
    m_listSplit->setStretchFactor(1, 1);
    // The list's own size hint would leave the details pane a sliver until the user drags it.
    m_listSplit->setSizes({600, 300});
    m_groupsSplit = new QSplitter(Qt::Horizontal);
    m_groupsSplit->addWidget(m_accountsController);
    m_groupsSplit->addWidget(m_listSplit);
    // Only the right part stretches, so a wider window leaves the accounts list at its width.
    m_groupsSplit->setStretchFactor(1, 1);
    m_groupsSplit->setSizes({200, 900});
    createToolBar();
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolbar);
    layout->addWidget(m_groupsSplit, 1);
    setContentViewController(content);

    m_accountsController->setDelegate(this);
    m_listController->setDelegate(this);
    QTreeView *outline = m_listController->outlineView();
    connect(outline, &QWidget::customContextMenuRequested, this,
            &PaymentInstructionsWindowController::showContextMenu);
    // Order and group rows have no action of their own on a double click.
    connect(outline, &QTreeView::doubleClicked, this, [this](const QModelIndex &index) {
        if (const std::optional<Node> node = m_listController->node(index);
            node && node->kind == Node::Kind::payment)
            viewPayment(index);
    });

    m_searchTimer = new QTimer(this);
    // A single shot gives one search for each pause, not a repeated one.
    m_searchTimer->setSingleShot(true);
    m_searchTimer->setInterval(searchDelayMilliseconds);
    connect(m_searchTimer, &QTimer::timeout, this,
            &PaymentInstructionsWindowController::searchWithField);
    // Each keystroke starts the wait anew, so one search runs once the typing pauses.
    connect(m_searchField, &QLineEdit::textChanged, m_searchTimer, qOverload<>(&QTimer::start));

    // The outline filled itself before it had a delegate, so the empty state is set here by hand.
    // The spelled-out type picks the overload for rows instead of the one for an account.
    didSelect(QList<Node>{});
    // Hides the accounts list until at least two accounts are reported.
    didChangeAccountsCount(0);
    resize(1000, 600);
    restoreFrames();
}

PaymentInstructionsWindowController::~PaymentInstructionsWindowController()
{
    // Has to happen while the splitters still exist; as children they are deleted only after this
    // destructor body.
    saveFrames();
    // The lists must not call into this half-destroyed window while they go.
    m_accountsController->setDelegate(nullptr);
    m_listController->setDelegate(nullptr);
}

// The qualified name is needed because the method hides the free function of the same name.
// `saveFrames` must use the same keys, or the stored sizes will not be found again.
void PaymentInstructionsWindowController::restoreFrames()
{
    tarnwick::restoreFrames(this, frameName,
                            {{m_groupsSplit, groupsSplitName}, {m_listSplit, listSplitName}});
}

void PaymentInstructionsWindowController::saveFrames() const
{
    tarnwick::saveFrames(this, frameName,
                         {{m_groupsSplit, groupsSplitName}, {m_listSplit, listSplitName}});
}

// Creates the actions that `didSelect` later enables and disables. It must run once, before any
// selection is reported, since their pointers are used without a check.
void PaymentInstructionsWindowController::createToolBar()
{
    m_toolbar = new QToolBar(this);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_finderItem = addToolBarAction(m_toolbar, u"finderAction"_s, u"payments.name_button.finder"_s,
                                    u"payments.name_button.finder"_s);
    connect(m_finderItem, &QAction::triggered, this,
            &PaymentInstructionsWindowController::showInFinder);
    m_deleteItem = addToolBarAction(m_toolbar, u"removeAction"_s, u"general.menu.edit.delete"_s,
                                    u"payment_instructions.delete_files"_s);
    connect(m_deleteItem, &QAction::triggered, this, &PaymentInstructionsWindowController::remove);
    m_printItem = addToolBarAction(m_toolbar, u"printAction"_s, u"payment_instructions.print"_s,
                                   u"payment_instructions.print"_s);
    // The selection is read when the action is triggered, so the action need not be renewed when
    // the selection changes.
    connect(m_printItem, &QAction::triggered, this, [this] {
        if (const QList<PaymentInstruction *> orders = selectedInstructions(); !orders.isEmpty())
            print(orders);
    });
    m_exportItem = addToolBarAction(m_toolbar, u"exportScriptAction"_s,
                                    u"payment_instructions.run_export_script"_s,
                                    u"payment_instructions.run_export_script"_s);
    connect(m_exportItem, &QAction::triggered, this, [this] {
        if (!selectedInstructions().isEmpty())
            runExportScript();
    });
    m_browserItem =
        addToolBarAction(m_toolbar, u"ebankingAction"_s, u"payment_instructions.ebanking.title"_s,
                         u"payment_instructions.ebanking.tooltip"_s);
    connect(m_browserItem, &QAction::triggered, this,
            &PaymentInstructionsWindowController::openEBanking);

    // The empty widget takes the free width and pushes the search field to the far end.
    auto *spacer = new QWidget(m_toolbar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_toolbar->addWidget(spacer);
    m_searchField = addToolBarSearchField(m_toolbar, u"searchWithField"_s);
    m_searchField->setMaximumWidth(260);
}

QAction *PaymentInstructionsWindowController::toolbarAction(const QString &name) const
{
    return toolBarAction(m_toolbar, name);
}

// Also accepts null, which leaves the outline empty.
void PaymentInstructionsWindowController::setManagedObjectContext(platform::ObjectContext *context)
{
    // Set before the lists: the outline reloads at once and reports an empty selection, and
    // `didSelect` then asks this context whether it is read-only.
    m_context = context;
    m_accountsController->setManagedObjectContext(context);
    m_listController->setManagedObjectContext(context);
    m_accountsController->reload();
}

bool PaymentInstructionsWindowController::isAccountsListShown() const
{
    // `isHidden` tells whether the list itself was hidden. `isVisible` would also be false while
    // the window has not been shown yet.
    return !m_accountsController->isHidden();
}

// An order counts only if its own row is selected, not if just one of its groups or payments is.
QList<PaymentInstruction *> PaymentInstructionsWindowController::selectedInstructions() const
{
    QList<PaymentInstruction *> orders;
    for (const Node &node : m_listController->selectedNodes())
        if (node.kind == Node::Kind::instruction)
            orders.append(node.instruction);
    return orders;
}

QList<Payment *> PaymentInstructionsWindowController::selectedPaymentItems() const
{
    QList<Payment *> payments;
    for (const Node &node : m_listController->selectedNodes())
        if (node.kind == Node::Kind::payment)
            payments.append(node.payment);
    return payments;
}

// The row number alone is not enough, since each parent counts its rows from zero.
bool PaymentInstructionsWindowController::isSelected(const QModelIndex &index) const
{
    return index.isValid() && m_listController->outlineView()->selectionModel()->isRowSelected(
                                  index.row(), index.parent());
}

// A click inside the selection means the whole selection, a click outside it only the clicked row.
// With orders 1 to 3 selected, a click on order 2 gives all three and a click on order 5 gives
// only that one. Empty if the clicked row is not an order.
QList<PaymentInstruction *>
PaymentInstructionsWindowController::clickedInstructions(const QModelIndex &clicked) const
{
    if (isSelected(clicked) && !m_listController->selectedNodes().isEmpty())
        return selectedInstructions();
    if (const std::optional<Node> node = m_listController->node(clicked);
        node && node->kind == Node::Kind::instruction)
        return {node->instruction};
    return {};
}

// The same rule for payments: orders and groups that are selected as well are left out of the
// result.
QList<Payment *>
PaymentInstructionsWindowController::clickedPaymentItems(const QModelIndex &clicked) const
{
    if (isSelected(clicked) && !m_listController->selectedNodes().isEmpty())
        return selectedPaymentItems();
    if (const std::optional<Node> node = m_listController->node(clicked);
        node && node->kind == Node::Kind::payment)
        return {node->payment};
    return {};
}

// Builds the menu for the clicked row without showing it. A click beside the rows gives an empty
// menu, and so does a group row.
QMenu *PaymentInstructionsWindowController::buildContextMenu(const QModelIndex &clicked)
{
    auto *menu = new QMenu(this);
    const std::optional<Node> node = m_listController->node(clicked);
    if (!node)
        return menu;
    // Menus do not show the tooltips of their actions by default, and the reason for a disabled
    // deletion is given in one.
    menu->setToolTipsVisible(true);
    // Returns the action so that the caller can still disable it.
    const auto add = [this, menu](const QString &key, auto action) {
        QAction *item = menu->addAction(LocalizedStrings::lookup(key));
        connect(item, &QAction::triggered, this, action);
        return item;
    };
    // In a document open read-only, deleting is there, disabled, with why.
    const auto refuseInReadOnly = [this](QAction *item) {
        if (!isReadOnly(m_context))
            return;
        item->setEnabled(false);
        item->setToolTip(readOnlyReason(this));
    };
    const qsizetype selectedRows = m_listController->selectedNodes().size();
    switch (node->kind) {
    case Node::Kind::instruction: {
        // Fixed when the menu is built, so the entries work on these orders even if the selection
        // changes while the menu is open.
        const QList<PaymentInstruction *> orders = clickedInstructions(clicked);
        add(u"payment_instructions.print"_s, [this, orders] {
            if (!orders.isEmpty())
                print(orders);
        });
        // Offered for any number of orders but acts only on exactly one.
        add(u"payments.name_button.finder"_s, [this, orders] {
            if (orders.size() == 1)
                m_revealFile(orders.constFirst()->path().value_or(QString()));
        });
        // Deleting is offered only where it is plain what goes: orders alone.
        if (selectedRows == 0 || selectedRows == selectedInstructions().size())
            refuseInReadOnly(add(u"payment_instructions.delete_files"_s,
                                 [this, orders] { confirmRemoval(orders); }));
        break;
    }
    case Node::Kind::payment:
        // The index is persistent: it follows its row when others are inserted or removed, and
        // becomes invalid if the outline is refilled while the menu is open.
        add(u"general.button.edit"_s,
            [this, clicked = QPersistentModelIndex(clicked)] { viewPayment(clicked); });
        // Offered only if payments alone are selected. Three selected rows with two payments among
        // them give 3 against 2, and the entry is left out. No selection at all is allowed, as the
        // clicked row then stands for itself.
        if (selectedRows == 0 || selectedRows == selectedPaymentItems().size())
            refuseInReadOnly(add(u"payment_instructions.delete_payments"_s, [this, clicked] {
                removePayments(clickedPaymentItems(clicked));
            }));
        break;
    case Node::Kind::group:
        break;
    }
    return menu;
}

void PaymentInstructionsWindowController::showContextMenu(const QPoint &at)
{
    QTreeView *outline = m_listController->outlineView();
    // The position is relative to the viewport, as scroll areas report it, so it can be used for
    // the lookup as it is and is mapped to the screen from there.
    QMenu *menu = buildContextMenu(outline->indexAt(at));
    // A menu is built for each click, so each has to delete itself on closing or they would pile
    // up as children of the window.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(outline->viewport()->mapToGlobal(at));
}

void PaymentInstructionsWindowController::searchWithField()
{
    // When called before the timer has run out, this saves a second search for the same text.
    m_searchTimer->stop();
    // The text goes first, because `reload` copies it for the worker as it starts.
    m_listController->setSearchString(m_searchField->text());
    m_listController->reload(true);
}

void PaymentInstructionsWindowController::findAction()
{
    m_searchField->setFocus(Qt::ShortcutFocusReason);
    // With the old text selected, typing replaces it.
    m_searchField->selectAll();
}

void PaymentInstructionsWindowController::didChangeAccountsCount(int count)
{
    // One account filters nothing.
    m_accountsController->setHidden(count < 2);
}

// Null stands for all accounts. `setPredicate` only stores the filter; the reload applies it.
void PaymentInstructionsWindowController::didSelect(DebitAccount *account)
{
    // Empties the details pane and resets the actions before the rows behind them are replaced.
    didSelect(QList<Node>{});
    m_listController->setPredicate(
        account ? std::optional(platform::Predicate::format(u"debitAccount = %@"_s, account))
                : std::nullopt);
    // The search text has not changed, so its parsed filter stays in force and nothing is parsed
    // again.
    m_listController->reload(false);
}

// Sets all that depends on the selection: the state of the actions and the payment in the details
// pane. Groups count as neither orders nor payments, so a selected group disables deletion.
void PaymentInstructionsWindowController::didSelect(const QList<Node> &items)
{
    qsizetype orders = 0;
    qsizetype payments = 0;
    Payment *shown = nullptr;
    for (const Node &node : items) {
        if (node.kind == Node::Kind::instruction)
            ++orders;
        if (node.kind == Node::Kind::payment) {
            ++payments;
            // With several payments selected, the details show the topmost one, since the nodes
            // come in row order.
            if (!shown)
                shown = node.payment;
        }
    }
    m_exportItem->setEnabled(orders >= 1);
    m_printItem->setEnabled(orders >= 1);
    m_browserItem->setEnabled(orders == 1);
    m_finderItem->setEnabled(orders == 1);
    // Two orders of two rows enable deletion of files, an order and a payment do not. An empty
    // selection comes here too, as 0 equals 0.
    if (orders == items.size()) {
        m_deleteItem->setEnabled(true);
        m_deleteItem->setToolTip(LocalizedStrings::lookup(u"payment_instructions.delete_files"_s));
    } else if (payments == items.size()) {
        m_deleteItem->setEnabled(true);
        m_deleteItem->setToolTip(
            LocalizedStrings::lookup(u"payment_instructions.delete_payments"_s));
    } else {
        m_deleteItem->setEnabled(false);
    }
    // Comes after the choice above, because a read-only store overrides it whatever is selected.
    if (isReadOnly(m_context)) {
        m_deleteItem->setEnabled(false);
        m_deleteItem->setToolTip(readOnlyReason(this));
    }
    m_detailsController->setPayments(shown ? QList<Payment *>{shown} : QList<Payment *>());
}

// Runs a menu command by its name. The result says whether the name is known here, not whether
// something was done: printing without a selected order still returns true.
bool PaymentInstructionsWindowController::perform(const QString &item)
{
    if (item == u"delete"_s) {
        // Checked here as well, since this way does not pass through the toolbar's disabled
        // action.
        if (!isReadOnly(m_context))
            remove();
    } else if (item == u"find"_s)
        findAction();
    else if (item == u"print"_s) {
        if (const QList<PaymentInstruction *> orders = selectedInstructions(); !orders.isEmpty())
            print(orders);
    } else if (item == u"showInFinder"_s)
        showInFinder();
    else if (item == u"selectAll"_s)
        m_listController->outlineView()->selectAll();
    else if (item == u"ebanking"_s)
        openEBanking();
    else if (item == u"exportPaymentFile"_s) {
        if (!selectedInstructions().isEmpty())
            runExportScript();
    } else
        return false;
    return true;
}

// Covers the same names as `perform`; a command added to one belongs in the other. An unknown name
// gives no answer instead of a no.
std::optional<bool> PaymentInstructionsWindowController::validate(const QString &item, int)
{
    const qsizetype orders = selectedInstructions().size();
    // Depends on the store alone, not on the selection.
    if (item == u"delete"_s)
        return !isReadOnly(m_context);
    if (item == u"find"_s)
        return true;
    if (item == u"showInFinder"_s || item == u"ebanking"_s)
        return orders == 1;
    if (item == u"exportPaymentFile"_s || item == u"print"_s)
        return orders >= 1;
    if (item == u"selectAll"_s) {
        // Counts the top-level rows, so an outline emptied by a search has nothing to select.
        const QAbstractItemModel *rows = m_listController->outlineView()->model();
        return rows && rows->rowCount() > 0;
    }
    return std::nullopt;
}

// Only the text can be out of date here; `didSelect` has already disabled the action.
void PaymentInstructionsWindowController::documentReadOnlyReasonChanged()
{
    if (isReadOnly(m_context))
        m_deleteItem->setToolTip(readOnlyReason(this));
}

// Empty for every other command, and for deletion while the store can be changed.
QString PaymentInstructionsWindowController::disabledReason(const QString &item) const
{
    if (item == u"delete"_s && isReadOnly(m_context))
        return readOnlyReason(this);
    return {};
}

} // namespace tarnwick
