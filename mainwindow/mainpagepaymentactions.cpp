// What the main window does with payments: open, new, remove to the trash or for good,
// restore, duplicate, print, and the context menu and menu items that lead there.

#include "mainpagewindowcontroller.h"
#include "paymentsgroupsviewcontroller.h"
#include "paymentslistviewcontroller.h"
#include "paymentsselection.h"
#include "paymentstablemodel.h"
#include "print/printpages.h"
#include "printer.h"

#include <model/basepayment.h>
#include <model/paymentinstructions.h>
#include <platform/undomanager.h>
#include <resources/localizedstrings.h>
#include <rules/paymentchecklookups.h>
#include <rules/paymentcopy.h>
#include <rules/paymentvalidator.h>
#include <ui/windowdocument.h>

#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QSet>
#include <QTableView>
#include <QTimer>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

// Decides whether open and remove have to ask first.
bool isPrepared(const Payment *payment)
{
    return payment->listGroup() == SidebarGroup::sent;
}

// The items of the menus that change payments: a document open read-only offers none of them.
bool changesPayments(const QString &item)
{
    // perform, validate and disabledReason share this set, so an item is refused, greyed out and
    // explained by the same rule. A new menu item that changes payments has to be added here.
    static const QSet<QString> items = {
        u"delete"_s,     u"duplicatePayment"_s,    u"restore"_s,
        u"prepare"_s,    u"createSmartFolder"_s,   u"changeDate"_s,
        u"savePreset"_s, u"saveAlternatePreset"_s,
    };
    return items.contains(item);
}

} // namespace

void MainPageWindowController::open(Payment *payment)
{
    // Without an opener there is nobody to show the details, so the user is not asked either.
    if (!payment || !m_opener)
        return;
    // Shown read-only, a prepared payment cannot be changed by mistake: nothing to ask.
    if (!isPrepared(payment) || isReadOnly()) {
        m_opener(payment);
        return;
    }
    // The answer comes later, when the window or the payment may be gone. The window is therefore
    // held weakly, and the payment goes through livePayments again before it is used.
    m_presentAlert(MainPageAlertFactory::editPreparedAlert(), [window = QPointer(this), payment] {
        // The details open once the sheet is gone.
        QTimer::singleShot(0, window, [window, payment] {
            // Tested in the delayed call, since things can still change between the answer and
            // this turn of the event loop.
            if (window && !livePayments({payment}, window->m_context).isEmpty() && window->m_opener)
                window->m_opener(payment);
        });
    });
}

void MainPageWindowController::edit()
{
    const QList<Payment *> selected = m_listController->selectedPayments();
    // With several payments selected only the first one opens.
    if (!selected.isEmpty())
        open(selected.first());
}

void MainPageWindowController::addPayment()
{
    if (WindowDocument *owner = document(); owner && !isReadOnly())
        owner->showNewPaymentWindow();
}

// Chooses between three ways. With no active payment in the list it asks and deletes for good;
// with active but no prepared ones it moves them to the trash unasked; with a prepared one it asks
// and then moves them.
void MainPageWindowController::remove(const QList<Payment *> &payments)
{
    if (!m_context || payments.isEmpty() || isReadOnly())
        return;
    // One active payment is enough for the trash: two trashed payments and one active one are
    // moved, not deleted for good.
    const bool anyActive = std::any_of(payments.cbegin(), payments.cend(),
                                       [](const Payment *payment) { return payment->isActive(); });
    if (!anyActive) {
        // Payments deleted while the sheet was open are to drop out here, so the list is filtered
        // again when the answer comes.
        m_presentAlert(MainPageAlertFactory::removeAlert(), [window = QPointer(this), payments] {
            if (window)
                window->deleteForGood(livePayments(payments, window->m_context));
        });
        return;
    }
    const qsizetype prepared = std::count_if(payments.cbegin(), payments.cend(), isPrepared);
    if (prepared == 0) {
        moveToTrash(payments, false);
        return;
    }
    // The wording counts prepared payments only: one among five selected asks in the singular, two
    // ask in the plural.
    m_presentAlert(MainPageAlertFactory::deletePreparedAlert(prepared >= 2),
                   [window = QPointer(this), payments] {
                       if (window)
                           window->moveToTrash(livePayments(payments, window->m_context), true);
                   });
}

// The flag holds for the whole list: as soon as one payment is prepared, remove sends them all the
// way that also looks after orders.
void MainPageWindowController::moveToTrash(const QList<Payment *> &payments, bool prepared)
{
    if (!m_context || payments.isEmpty())
        return;
    platform::UndoManager *undo = m_context->undoManager();
    // Groups the changes to all the payments, so that one undo takes the whole move back.
    if (undo)
        undo->beginUndoGrouping();
    if (prepared) {
        // Payments in orders leave them; the orders are recomputed or go.
        movePaymentsToTrash(payments, *m_context);
    } else {
        for (Payment *payment : payments) {
            // The payment leaves the active lists and gives up both identifiers in the same undo
            // group.
            payment->setIsActive(false);
            payment->setId(std::nullopt);
            payment->setEndToEndID(std::nullopt);
        }
    }
    if (undo) {
        undo->endUndoGrouping();
        // Named once the group is closed, so that the name lands on this step whether or
        // not the manager groups by event.
        undo->setActionName(LocalizedStrings::lookup(u"general.menu.payments.delete.undo_title"_s));
    }
}

void MainPageWindowController::deleteForGood(const QList<Payment *> &payments)
{
    if (!m_context || payments.isEmpty())
        return;
    platform::UndoManager *undo = m_context->undoManager();
    // The deletions must not be recorded. This has to be paired with enableUndoRegistration below,
    // or later edits would leave no undo steps.
    if (undo)
        undo->disableUndoRegistration();
    for (Payment *payment : payments)
        m_context->deleteObject(payment);
    if (undo) {
        undo->enableUndoRegistration();
        // Earlier steps still name the deleted payments (through their accounts and tags
        // too); undoing one of them would bring back half a payment. The deletion cannot be
        // undone, and neither can what came before it.
        undo->removeAllActions();
    }
}

// Restores payments from the trash, or with reverse sends them back there, which is how the undo
// step uses it.
void MainPageWindowController::recover(const QList<Payment *> &payments, bool reverse)
{
    if (isReadOnly())
        return;
    // Only payments of the trash come back; undoing must not send active payments there.
    QList<Payment *> affected;
    // Of a trashed payment A and an active payment B only A is restored, and only A is remembered
    // for undo, so B stays active when the restore is undone.
    for (Payment *payment : livePayments(payments, m_context))
        if (reverse ? payment->isActive() : payment->listGroup() == SidebarGroup::trash)
            affected.append(payment);
    // Left before the undo manager is touched, so a call that affects nothing adds no undo step.
    if (affected.isEmpty())
        return;
    platform::UndoManager *undo = m_context->undoManager();
    // The single step registered below stands for the whole restore, so the changes to the
    // payments must not be recorded one by one as well.
    if (undo)
        undo->disableUndoRegistration();
    for (Payment *payment : std::as_const(affected))
        payment->setIsActive(!reverse);
    if (!undo)
        return;
    undo->enableUndoRegistration();
    // Running this step calls recover the other way round, which registers the opposite step in
    // turn, so the two directions alternate. The window is held weakly because the step can
    // outlive it.
    undo->registerUndo(this, [window = QPointer(this), affected, reverse] {
        if (window)
            window->recover(affected, !reverse);
    });
    undo->setActionName(LocalizedStrings::lookup(u"general.menu.payments.recover.undo_title"_s));
}

void MainPageWindowController::duplicate(const QList<Payment *> &payments)
{
    // The list may come from a context menu that was built some time ago, so it is filtered before
    // anything is copied.
    const QList<Payment *> live = livePayments(payments, m_context);
    if (live.isEmpty() || !m_context || isReadOnly())
        return;
    platform::UndoManager *undo = m_context->undoManager();
    // One undo removes all the copies together.
    if (undo)
        undo->beginUndoGrouping();
    // One set of master-data answers for the copies, as every run over many payments has.
    const PaymentCheckLookups lookups;
    // Refers to the local lookups, so the check can be used only while this function runs.
    const Payment::DoneCheck isDone = [&lookups](Payment &copy) {
        return PaymentValidator::isDone(copy, lookups);
    };
    for (Payment *payment : live)
        copyPayment(*payment, false, nullptr, isDone);
    if (undo) {
        undo->endUndoGrouping();
        undo->setActionName(LocalizedStrings::lookup(u"general.menu.payments.duplicate"_s));
    }
}

void MainPageWindowController::changeDate(const QList<Payment *> &payments)
{
    // Tested here too, so the rule holds whichever way the command arrives.
    if (!isReadOnly())
        m_changeDate->changeDate(payments);
}

void MainPageWindowController::makeInstruction(const QList<Payment *> &payments)
{
    if (!isReadOnly())
        m_orderStep->makeInstruction(payments);
}

void MainPageWindowController::print()
{
    QList<Payment *> payments = m_listController->selectedPayments();
    // Nothing selected means that the whole list is printed, in the order shown.
    if (payments.isEmpty())
        payments = m_listController->arrangedPayments();
    print(payments);
}

void MainPageWindowController::print(const QList<Payment *> &payments)
{
    const QList<Payment *> live = livePayments(payments, m_context);
    if (live.isEmpty())
        return;
    const WindowDocument *owner = document();
    // Only the last suffix goes: "home.2024.db" gives "home.2024". A document without a file, or
    // no document, gives an empty name.
    const QString databaseName = owner && !owner->filePath().isEmpty()
                                     ? QFileInfo(owner->filePath()).completeBaseName()
                                     : QString();
    // The page is rendered inside this call: the lambda refers to the local list and name.
    const auto printed =
        m_printer->print(u"PaymentsTemplate"_s, u"PaymentsPrintInfo"_s,
                         [&live, &databaseName](const QString &templateFile) {
                             return renderPaymentsPage(templateFile, live, databaseName);
                         });
    if (!printed) {
        AlertDescription alert;
        alert.messageText = LocalizedStrings::lookup(u"errors.unexpected"_s);
        alert.informativeText = printed.error().detail;
        alert.buttons = {LocalizedStrings::lookup(u"general.button.ok"_s)};
        // Nothing follows the button, hence the empty completion.
        m_presentAlert(alert, {});
    }
}

// The same rule as for the presets list: a click inside the selection means the whole selection, a
// click outside it only that payment, and a click below the rows nothing.
QList<Payment *> MainPageWindowController::targetPayments(int clickedRow) const
{
    PaymentsTableModel *model = m_listController->model();
    Payment *clicked = model->payment(clickedRow);
    if (!clicked)
        return {};
    const QItemSelectionModel *selection = m_listController->tableView()->selectionModel();
    if (selection->isRowSelected(clickedRow)) {
        const QList<Payment *> selected = m_listController->selectedPayments();
        if (!selected.isEmpty())
            return selected;
    }
    return {clicked};
}

QMenu *MainPageWindowController::buildContextMenu(int clickedRow)
{
    auto *menu = new QMenu(this);
    menu->setToolTipsVisible(true);
    const auto add = [this, menu](const QString &key, auto action) {
        QAction *item = menu->addAction(LocalizedStrings::lookup(key));
        connect(item, &QAction::triggered, this, action);
        return item;
    };
    // In a document open read-only, an item that would change it is there, disabled, with why.
    const bool readOnly = isReadOnly();
    const QString reason = readOnly ? readOnlyReason(this) : QString();
    // For items that change the document. It refers to locals of this function, so it serves only
    // while the menu is being built.
    const auto change = [&add, readOnly, &reason](const QString &key, auto action) {
        QAction *item = add(key, action);
        if (readOnly) {
            item->setEnabled(false);
            item->setToolTip(reason);
        }
        return item;
    };
    // Creating needs no row, so a click on the empty area still offers this item.
    change(u"general.button.create"_s, [this] { addPayment(); });
    const QList<Payment *> targets = targetPayments(clickedRow);
    if (targets.isEmpty())
        return menu;
    change(u"payments.duplicate"_s, [this, targets] { duplicate(targets); });
    add(u"payment_instructions.print"_s, [this, targets] { print(targets); });
    PaymentsSelection selection(targets);
    const QSet<SidebarGroup> &groups = selection.groups();
    // One trashed payment among the targets is enough to leave out editing and the date change.
    if (!groups.contains(SidebarGroup::trash)) {
        QAction *edit =
            change(u"general.button.edit"_s, [this, targets] { open(targets.first()); });
        // The present state is kept in the condition; setting the count test alone would switch
        // the item back on in a read-only document.
        edit->setEnabled(edit->isEnabled() && targets.size() == 1);
    }
    if (!groups.contains(SidebarGroup::trash))
        change(u"changing_date.title"_s, [this, targets] { changeDate(targets); });
    // Equality, not contains: a mix of open and prepared payments gets no prepare item.
    if (groups == QSet<SidebarGroup>{SidebarGroup::payments}) {
        QAction *prepare = change(u"payments.name_button.prepare"_s,
                                  [this, targets] { makeInstruction(targets); });
        // As with edit, a read-only document keeps the item disabled.
        prepare->setEnabled(prepare->isEnabled() && selection.canGenerateInstruction());
    }
    if (groups == QSet<SidebarGroup>{SidebarGroup::trash}) {
        // Added with add because viewing changes nothing, so it stays usable read-only. It opens
        // the first target only.
        add(u"payments.name_button.view"_s, [this, targets] { open(targets.first()); });
        change(u"payments.recovery_from_trash"_s, [this, targets] { recover(targets); });
    }
    // Offered for every mix of groups; remove sorts out trash, deletion and the question.
    change(u"general.menu.edit.delete"_s, [this, targets] { remove(targets); });
    return menu;
}

void MainPageWindowController::showContextMenu(const QPoint &at)
{
    QTableView *table = m_listController->tableView();
    const QModelIndex clicked = table->indexAt(at);
    // Row -1 stands for a click below the rows.
    QMenu *menu = buildContextMenu(clicked.isValid() ? clicked.row() : -1);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(table->viewport()->mapToGlobal(at));
}

// The result says whether the item is known here, not whether anything was changed.
bool MainPageWindowController::perform(const QString &item)
{
    // A blocked item still counts as handled.
    if (isReadOnly() && changesPayments(item))
        return true;
    const QList<Payment *> selected = m_listController->selectedPayments();
    if (item == u"delete"_s)
        remove(selected);
    else if (item == u"duplicatePayment"_s)
        duplicate(selected);
    else if (item == u"restore"_s)
        recover(selected);
    else if (item == u"find"_s)
        findAction();
    else if (item == u"prepare"_s)
        makeInstruction();
    else if (item == u"createSmartFolder"_s)
        handleMenuEvent(nullptr);
    else if (item == u"changeDate"_s)
        changeDate(selected);
    else if (item == u"print"_s)
        print();
    else if (item == u"savePreset"_s)
        savePreset();
    else if (item == u"saveAlternatePreset"_s)
        saveAlternatePreset();
    else if (item == u"selectAll"_s)
        m_listController->tableView()->selectAll();
    else if (item == u"toggleSidebar"_s)
        m_groupsController->setVisible(m_groupsController->isHidden());
    else
        return false;
    return true;
}

std::optional<QString> MainPageWindowController::title(const QString &item)
{
    // isHidden tells whether the sidebar itself was hidden. isVisible would also be false while
    // the window is not shown, and the title would then be wrong.
    if (item == u"toggleSidebar"_s)
        return LocalizedStrings::lookup(m_groupsController->isHidden()
                                            ? u"general.menu.view.show_sidebar"_s
                                            : u"general.menu.view.hide_sidebar"_s);
    return std::nullopt;
}

QString MainPageWindowController::disabledReason(const QString &item) const
{
    if (isReadOnly() && changesPayments(item))
        return readOnlyReason(this);
    return {};
}

// No value means that the item is not known here, while false means that it is known but disabled
// for now.
std::optional<bool> MainPageWindowController::validate(const QString &item, int)
{
    if (isReadOnly() && changesPayments(item))
        return false;
    const QList<Payment *> selected = m_listController->selectedPayments();
    if (item == u"delete"_s || item == u"duplicatePayment"_s)
        return !selected.isEmpty();
    if (item == u"restore"_s) {
        // Only a selection wholly in the trash can be restored.
        PaymentsSelection selection(selected);
        // One trashed and one active payment give two groups, so the comparison fails and restore
        // stays disabled.
        return !selected.isEmpty() && selection.groups() == QSet<SidebarGroup>{SidebarGroup::trash};
    }
    if (item == u"find"_s || item == u"createSmartFolder"_s)
        return true;
    // The selection is tested first, so canGenerateInstruction is asked only about actual
    // payments.
    if (item == u"prepare"_s)
        return !selected.isEmpty() && PaymentsSelection(selected).canGenerateInstruction();
    if (item == u"changeDate"_s) {
        // No groups means no selection. Payments together with prepared ones pass; adding one from
        // the trash does not.
        const QSet<SidebarGroup> groups = PaymentsSelection(selected).groups();
        return !groups.isEmpty() && !groups.contains(SidebarGroup::trash);
    }
    if (item == u"print"_s)
        return !selected.isEmpty();
    if (item == u"savePreset"_s || item == u"saveAlternatePreset"_s || item == u"toggleSidebar"_s)
        return true;
    if (item == u"selectAll"_s) {
        const QAbstractItemModel *rows = m_listController->tableView()->model();
        // The table may have no model, and an empty one has nothing to select.
        return rows && rows->rowCount() > 0;
    }
    return std::nullopt;
}

} // namespace tarnwick
