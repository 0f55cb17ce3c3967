/*
 * Builds a document's main window and links its sidebar, payment list, details pane, toolbar and
 * search field. A chosen sidebar row arrives in didSelect, which gives the list a predicate and,
 * where the row has one, a layout; typed text reaches the list through a timer and
 * searchWithField. The two ways of filling the list replace each other, so each resets the other's
 * control. Selection changes end in updateToolbar, which refreshes the details pane and the
 * toolbar. The constructor builds the widgets, setManagedObjectContext then supplies the data, and
 * a read-only store switches off the actions that change the document.
 */
#include "mainpagewindowcontroller.h"

#include "paymentlistdetailsviewcontroller.h"
#include "paymentslistviewcontroller.h"
#include "paymentsselection.h"
#include "printer.h"
#include "savedfilesbar.h"

#include <model/basepayment.h>
#include <model/debitaccount.h>
#include <model/organisingentities.h>
#include <model/tablelayout.h>
#include <organise/createsmartfolderviewcontroller.h>
#include <paymentfiles/paymentorderwriting.h>
#include <model/createsmartfolderviewmodel.h>
#include <platform/store/persistentstore.h>
#include <platform/userdefaults.h>
#include <resources/localizedstrings.h>
#include <ui/frameautosave.h>
#include <ui/toolbaritems.h>
#include <ui/windowdocument.h>
#include <ui/windowkeys.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSet>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tarnwick {

// The order of the create calls matters. createContent lays out the toolbar and the split view
// made before it, createSteps hands over the saved-files bar that createContent makes, and
// createSearchTimer connects to the field made with the toolbar. updateToolbar needs the list, the
// details pane and the actions. The frames are restored last, so that a stored size wins over the
// default 1100 by 650.
MainPageWindowController::MainPageWindowController(QWidget *parent)
    : DocumentWindowController(LocalizedStrings::lookup(u"general.windows.main.payments"_s), parent)
{
    setShouldCloseDocument(true);
    // The document is looked up at each call, not captured here, since the window may have none
    // yet; without one, opening does nothing.
    m_opener = [this](Payment *payment) {
        if (WindowDocument *owner = document())
            owner->showPaymentDetails(payment);
    };
    m_presentAlert = [this](const AlertDescription &alert,
                            MainPageAlertFactory::Completion completion) {
        MainPageAlertFactory::show(this, alert, std::move(completion));
    };

    m_printer = new Printer(this);
    m_presetsMenuHandler = new LayoutPresetsMenuDelegate(this);
    createPanes();
    createToolBar();
    createContent();
    createSteps();
    connectPanes();
    createSearchTimer();
    updateToolbar();
    resize(1100, 650);
    restoreFrames();
}

MainPageWindowController::~MainPageWindowController()
{
    // Runs first, while the split views still exist to be measured.
    saveFrames();
    // The panes must not call into this half-destroyed window while they go.
    m_groupsController->setDelegate(nullptr);
    // Empty functions replace the callbacks, which capture this window. The list is a child widget
    // and is destroyed by the base class, after this class's own members are gone.
    m_listController->setPaymentsChanged({});
    m_listController->setOpenPayment({});
    disconnect(m_listController, nullptr, this, nullptr);
}

namespace {

// The names under which the window's frame and its two split views are kept.
const QString frameName = u"list_payments."_s;
// Saving and restoring share these names. A changed name no longer finds the positions stored
// under the old one.
const QString groupsSplitName = u"list_payments_groups_split."_s;
const QString listSplitName = u"list_payments_split."_s;

} // namespace

void MainPageWindowController::createContent()
{
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The toolbar was created as a child of the window; adding it to this layout moves it into the
    // content widget.
    layout->addWidget(m_toolbar);
    m_readOnlyNotice = new QLabel(content);
    m_readOnlyNotice->setObjectName(u"readOnlyNotice"_s);
    m_readOnlyNotice->setWordWrap(true);
    m_readOnlyNotice->setContentsMargins(8, 4, 8, 4);
    // Stays hidden until setManagedObjectContext knows whether the store is read-only.
    m_readOnlyNotice->hide();
    layout->addWidget(m_readOnlyNotice);
    m_savedFilesBar = new SavedFilesBar(content);
    layout->addWidget(m_savedFilesBar);
    // Only the split view has a stretch factor, so it takes the spare height and the bars above
    // keep theirs.
    layout->addWidget(m_groupsSplit, 1);
    setContentViewController(content);
}

void MainPageWindowController::connectPanes()
{
    m_groupsController->setDelegate(this);
    m_presetsMenuHandler->setList(m_listController);
    m_groupsController->setDragSource(m_listController->tableView());
    m_listController->setOpenPayment([this](Payment *payment) { open(payment); });
    // A change to the payments refreshes the toolbar even when the selection stays the same,
    // because the enabled states depend on the groups the selected payments are in.
    m_listController->setPaymentsChanged([this] { updateToolbar(); });
    connect(m_listController, &PaymentsListViewController::loaded, this,
            &MainPageWindowController::loaded);
    connect(m_listController, &PaymentsListViewController::selectionChanged, this,
            &MainPageWindowController::updateToolbar);
    // The custom policy makes the table emit customContextMenuRequested instead of handling the
    // menu itself, which leads to showContextMenu.
    QTableView *table = m_listController->tableView();
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(table, &QWidget::customContextMenuRequested, this,
            &MainPageWindowController::showContextMenu);
    // As the Edit menu's Delete: to the trash, undoably, or for good from the trash after asking.
    deleteOnKey(table, [this] { remove(m_listController->selectedPayments()); });
}

// Restarting a running single-shot timer discards the time already waited. With the 700 ms delay,
// keystrokes at 0, 300 and 600 ms give one search at 1300 ms.
void MainPageWindowController::createSearchTimer()
{
    m_searchTimer = new QTimer(this);
    m_searchTimer->setSingleShot(true);
    m_searchTimer->setInterval(searchDelayMilliseconds);
    connect(m_searchTimer, &QTimer::timeout, this, &MainPageWindowController::searchWithField);
    // Each keystroke starts the wait anew, so one search runs once the typing pauses.
    connect(m_searchField, &QLineEdit::textChanged, m_searchTimer, qOverload<>(&QTimer::start));
}

void MainPageWindowController::createSteps()
{
    // Through the window's presenter of the moment, which tests replace.
    const auto presentAlert = [this](const AlertDescription &alert,
                                     MainPageAlertFactory::Completion completion) {
        m_presentAlert(alert, std::move(completion));
    };
    m_orderStep = new PaymentOrderStep(this, m_savedFilesBar, presentAlert);
    m_orderStep->setInstructionsOpener([this] {
        if (WindowDocument *owner = document())
            owner->showPaymentInstructions();
    });
    // The orders and their files are one step: the document is written between them.
    m_orderStep->setDocumentWriting(
        [this] {
            // A window without a document has nothing to write, so that counts as success and the
            // order step may go on. With a document, the result of saveChanges decides.
            WindowDocument *owner = document();
            return !owner || owner->saveChanges();
        },
        [this] {
            WindowDocument *owner = document();
            return owner ? paymentOrderFilesRecord(owner->filePath()) : QString();
        });
    m_changeDate = new ChangeDateStep(this, presentAlert);
    // The QPointer turns null when the window is destroyed, so a late call from the date step does
    // nothing.
    m_changeDate->setDatesChanged([window = QPointer(this)] {
        if (window)
            window->m_listController->updateFilter();
    });
}

void MainPageWindowController::restoreFrames()
{
    // The namespace must be written out: inside the class the plain name finds this member
    // function, which takes no arguments. The pairs of split view and name must match those in
    // saveFrames.
    tarnwick::restoreFrames(this, frameName,
                            {{m_groupsSplit, groupsSplitName}, {m_listSplit, listSplitName}});
}

void MainPageWindowController::saveFrames() const
{
    tarnwick::saveFrames(this, frameName,
                         {{m_groupsSplit, groupsSplitName}, {m_listSplit, listSplitName}});
}

// Two nested splits: the inner one holds the list and the details, the outer one the sidebar and
// the inner split. The panes are made without a parent because addWidget gives them to their
// splitter; the outer splitter gets its parent in createContent.
void MainPageWindowController::createPanes()
{
    m_groupsController = new PaymentsGroupsViewController;
    m_listController = new PaymentsListViewController;
    m_detailsController = new PaymentListDetailsViewController;
    m_listSplit = new QSplitter(Qt::Horizontal);
    m_listSplit->addWidget(m_listController);
    m_listSplit->addWidget(m_detailsController);
    m_listSplit->setStretchFactor(0, 3);
    m_listSplit->setStretchFactor(1, 1);
    // The list's own size hint would leave the details pane a sliver until the user drags it.
    m_listSplit->setSizes({600, 300});
    m_groupsSplit = new QSplitter(Qt::Horizontal);
    m_groupsSplit->addWidget(m_groupsController);
    m_groupsSplit->addWidget(m_listSplit);
    // The sidebar keeps a stretch of 0, so widening the window benefits the list side.
    m_groupsSplit->setStretchFactor(1, 1);
    // 200 and 900 add up to the window's default width of 1100, and the 900 is what the inner
    // split shares out as 600 and 300. A splitter scales such sizes to the room it really has.
    m_groupsSplit->setSizes({200, 900});
}

// The actions appear in the order they are added here. Their object names are what toolbarAction
// searches for, so renaming one breaks lookups by the old name.
void MainPageWindowController::createToolBar()
{
    m_toolbar = new QToolBar(this);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_createNewItem = addToolBarAction(m_toolbar, u"addPayment"_s, u"general.button.create"_s,
                                       u"payments.tooltips.create_new"_s);
    connect(m_createNewItem, &QAction::triggered, this, &MainPageWindowController::addPayment);
    m_editItem = addToolBarAction(m_toolbar, u"editAction"_s, u"general.button.edit"_s,
                                  u"general.button.edit"_s);
    connect(m_editItem, &QAction::triggered, this, &MainPageWindowController::edit);
    m_generateInstructionItem =
        addToolBarAction(m_toolbar, u"makeInstruction"_s, u"payments.name_button.prepare"_s,
                         u"payments.tooltips.prepare"_s);
    // makeInstruction is overloaded; qOverload<> picks the form without arguments, which reads the
    // selection itself.
    connect(m_generateInstructionItem, &QAction::triggered, this,
            qOverload<>(&MainPageWindowController::makeInstruction));
    m_trashItem = addToolBarAction(m_toolbar, u"removeAction"_s, u"general.menu.edit.delete"_s,
                                   u"payments.tooltips.move_to_trash"_s);
    // The selection is read when the action fires, not when it is connected.
    connect(m_trashItem, &QAction::triggered, this,
            [this] { remove(m_listController->selectedPayments()); });
    m_duplicateItem = addToolBarAction(m_toolbar, u"copyAction"_s, u"payments.duplicate"_s,
                                       u"payments.duplicate.tooltip"_s);
    connect(m_duplicateItem, &QAction::triggered, this,
            [this] { duplicate(m_listController->selectedPayments()); });
    m_changeDateItem = addToolBarAction(m_toolbar, u"changeDate"_s, u"changing_date.title"_s,
                                        u"changing_date.title"_s);
    connect(m_changeDateItem, &QAction::triggered, this,
            [this] { changeDate(m_listController->selectedPayments()); });
    m_printItem = addToolBarAction(m_toolbar, u"printAction"_s, u"payment_instructions.print"_s,
                                   u"payment_instructions.print"_s);
    connect(m_printItem, &QAction::triggered, this, qOverload<>(&MainPageWindowController::print));
    createPresetsMenu();
    createSearchField();
}

void MainPageWindowController::createPresetsMenu()
{
    // No member keeps this action. updateToolbar finds it again as "presetsAction", so the name
    // must be the same in both places.
    QAction *presets =
        addToolBarAction(m_toolbar, u"presetsAction"_s, u"layout_presets.menu.presets"_s,
                         u"layout_presets.menu.presets"_s);
    m_presetsMenu = new QMenu(this);
    presets->setMenu(m_presetsMenu);
    // Filling the menu just before it shows lets it follow the sidebar row selected at that
    // moment.
    connect(m_presetsMenu, &QMenu::aboutToShow, this, [this] {
        m_presetsMenuHandler->fillMenu(*m_presetsMenu, m_groupsController->selectedItem());
    });
}

void MainPageWindowController::createSearchField()
{
    // The empty expanding widget takes the spare width and pushes the search field to the far end
    // of the toolbar.
    auto *spacer = new QWidget(m_toolbar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_toolbar->addWidget(spacer);
    m_searchField = addToolBarSearchField(m_toolbar, u"searchWithField"_s);
    m_searchField->setMaximumWidth(260);
}

QAction *MainPageWindowController::toolbarAction(const QString &name) const
{
    return toolBarAction(m_toolbar, name);
}

void MainPageWindowController::setManagedObjectContext(platform::ObjectContext *context)
{
    // Set before the rest because isReadOnly below reads it. It is a QPointer, so it becomes null
    // if the context is destroyed first.
    m_context = context;
    m_orderStep->setContext(context);
    m_changeDate->setContext(context);
    m_presetsMenuHandler->setContext(context);
    m_groupsController->setManagedObjectContext(context);
    m_listController->setManagedObjectContext(context);
    m_readOnlyNotice->setText(readOnlyReason(this));
    m_readOnlyNotice->setVisible(isReadOnly());
    updateToolbar();
}

void MainPageWindowController::loadInSteps()
{
    // Must come before the row is chosen: choosing leads to didSelect, which sets the list's
    // predicate, and the list has to know by then to read in pieces.
    m_listController->setLoadsInSteps(true);
    m_groupsController->selectRow(1);
}

bool MainPageWindowController::isLoading() const
{
    return m_listController->isLoading();
}

bool MainPageWindowController::isReadOnly() const
{
    // Without a context the answer is false, so methods that need the context, such as
    // handleMenuEvent and saveAlternatePreset, test it separately.
    return m_context && m_context->store().isReadOnly();
}

void MainPageWindowController::documentReadOnlyReasonChanged()
{
    // The document may also have turned read-only since, or back.
    m_readOnlyNotice->setVisible(isReadOnly());
    m_readOnlyNotice->setText(readOnlyReason(this));
    updateToolbar();
}

void MainPageWindowController::makeInstruction()
{
    // An empty selection or a read-only document ends here without a message.
    if (isReadOnly())
        return;
    const QList<Payment *> selected = m_listController->selectedPayments();
    if (!selected.isEmpty())
        makeInstruction(selected);
}

void MainPageWindowController::updateToolbar()
{
    const QList<Payment *> selected = m_listController->selectedPayments();
    m_detailsController->setPayments(selected);
    PaymentsSelection selection(selected);
    // A reference into the local selection object, so it is valid only within this method.
    const QSet<SidebarGroup> &groups = selection.groups();
    m_trashItem->setEnabled(!selected.isEmpty());
    m_duplicateItem->setEnabled(!selected.isEmpty());
    // Exactly one payment, and not from the trash: two selected payments, or a single one in the
    // trash, turn editing off.
    m_editItem->setEnabled(selected.size() == 1 && !groups.contains(SidebarGroup::trash));
    m_generateInstructionItem->setEnabled(selection.canGenerateInstruction());
    // An empty selection has no groups, and one trash payment among several is enough to turn the
    // date change off.
    m_changeDateItem->setEnabled(!groups.isEmpty() && !groups.contains(SidebarGroup::trash));
    m_printItem->setEnabled(!selected.isEmpty());
    // The wording for final removal needs every selected payment to be in the trash; one trash
    // payment and one other still give the move-to-trash text. With nothing selected, the tooltip
    // set by showGroup stays.
    if (!selected.isEmpty())
        m_trashItem->setToolTip(
            LocalizedStrings::lookup(groups == QSet<SidebarGroup>{SidebarGroup::trash}
                                         ? u"payments.tooltips.remove"_s
                                         : u"payments.tooltips.move_to_trash"_s));
    // Comes after the rules above because it overrides what they enabled.
    if (!isReadOnly())
        return;
    // Typing into a document open read-only would be lost: nothing here starts a change, and
    // each item says why.
    const QString reason = readOnlyReason(this);
    // Printing is left out of this list, since it stays available in a read-only document.
    for (QAction *item : {m_createNewItem, m_editItem, m_generateInstructionItem, m_trashItem,
                          m_duplicateItem, m_changeDateItem, toolbarAction(u"presetsAction"_s)}) {
        item->setEnabled(false);
        item->setToolTip(reason);
    }
}

void MainPageWindowController::searchWithField()
{
    // This method can also be called directly; stopping the timer keeps a pending wait from
    // running the same search again.
    m_searchTimer->stop();
    m_groupsController->deselectAll();
    m_listController->setSearchString(m_searchField->text());
}

void MainPageWindowController::findAction()
{
    m_searchField->setFocus(Qt::ShortcutFocusReason);
    // With the old text selected, the next keystroke replaces it.
    m_searchField->selectAll();
}

std::optional<QList<Payment *>> MainPageWindowController::draggedPayments(const QList<int> &rows,
                                                                          quint64 generation)
{
    return m_listController->draggedPayments(rows, generation);
}

void MainPageWindowController::handleMenuEvent(SmartFolder *folder)
{
    // The sheet takes the context by reference, so there must be one. A null folder passes through
    // and stands for a new folder.
    if (m_context && !isReadOnly())
        presentCreateSmartFolderSheet(this, *m_context, folder);
}

void MainPageWindowController::didSelect(const PaymentsGroupsViewController::Item &item,
                                         DebitAccount *account)
{
    using Kind = PaymentsGroupsViewController::Item::Kind;
    // A chosen row ends the search.
    {
        // Clearing the field would otherwise emit textChanged and start the search timer. After
        // 700 ms searchWithField would then drop the row just chosen and search for an empty text.
        const QSignalBlocker quiet(m_searchField);
        m_searchField->clear();
    }
    // Blocking the signal does not stop a wait already running. If the user typed 200 ms before
    // choosing the row, the search would still fire 500 ms later.
    m_searchTimer->stop();
    TableLayout *layout = nullptr;
    switch (item.kind) {
    // A header leaves the list's predicate and layout as they are.
    case Kind::header:
        return;
    case Kind::group:
        layout = showGroup(item.group, account);
        break;
    case Kind::smartFolder:
        // The lambda is called on the spot. The conditions object lives only inside it: it is
        // given the folder, loads the folder's conditions and then hands back the predicate built
        // from them.
        m_listController->setPredicate([folder = item.smartFolder] {
            CreateSmartFolderViewModel conditions;
            conditions.setModel(folder);
            conditions.load();
            return conditions.predicate();
        }());
        layout = item.smartFolder->layout();
        break;
    case Kind::tag:
        m_listController->setPredicate(
            platform::Predicate::format(u"isActive = true and tags contains %@"_s, item.tag));
        layout = item.tag->layout();
        break;
    }
    // Without a layout of its own the row keeps the one the list shows.
    if (layout)
        m_listController->apply(layout);
}

// Sets the list's predicate first and looks for a layout afterwards, so the payments are listed
// even when the result is null.
TableLayout *MainPageWindowController::showGroup(SidebarGroup group, DebitAccount *account)
{
    platform::Predicate predicate = Payment::predicate(group);
    // With an account, both conditions must hold: the payment lies in the group and is debited
    // from that account. A null account leaves the group's predicate alone.
    if (account)
        predicate = platform::Predicate::andPredicate(
            {predicate, platform::Predicate::format(u"debitAccount = %@"_s, account)});
    m_listController->setPredicate(predicate);
    // Covers the time before anything is selected, when updateToolbar leaves this tooltip alone.
    // In a read-only document the tooltip holds the reason and must not be replaced.
    if (!isReadOnly())
        m_trashItem->setToolTip(LocalizedStrings::lookup(
            group == SidebarGroup::trash ? u"payments.tooltips.remove"_s
                                         : u"payments.tooltips.move_to_trash"_s));
    if (!m_context)
        return nullptr;
    // The stored row is looked up by group and account together, so the same group can have a
    // different layout for each account.
    const TableLayoutPaymentGroup *row =
        TableLayoutPaymentGroup::fetch(rawGroup(group), account, *m_context);
    return row ? row->layout() : nullptr;
}

void MainPageWindowController::savePreset()
{
    if (isReadOnly())
        return;
    TableLayout *applied = m_listController->lastAppliedLayout();
    // The null test must come first, as the others use the pointer. A default layout, a deleted
    // one or none at all leads to the sheet for a new preset; any other layout is rewritten in
    // place.
    if (!applied || applied->isDefault() || applied->isDeleted()) {
        saveAlternatePreset();
        return;
    }
    updateLayout(*applied, *m_listController, m_groupsController->selectedItem());
}

CreateLayoutPresetViewController *MainPageWindowController::saveAlternatePreset()
{
    if (!m_context || isReadOnly())
        return nullptr;
    // At most one sheet is open: an earlier one is dismissed before its replacement is made.
    if (m_createPresetSheet)
        m_createPresetSheet->dismiss();
    auto *sheet = new CreateLayoutPresetViewController(this);
    sheet->setWindowFlags(Qt::Sheet | Qt::Window);
    // Modality has to be set before show, since a change on a visible window takes no effect until
    // it is hidden and shown again.
    sheet->setWindowModality(Qt::WindowModal);
    // The sheet deletes itself when it closes, which also clears the QPointer in
    // m_createPresetSheet. A caller that keeps the returned plain pointer must not use it after
    // that.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setContext(m_context);
    sheet->setList(m_listController);
    sheet->setSelectedItem(m_groupsController->selectedItem());
    m_createPresetSheet = sheet;
    sheet->show();
    return sheet;
}

} // namespace tarnwick
