/*
 * Checks which windows a document opens for the state of its accounts, and how menu items reach
 * them. makeWindowControllers() is the turning point: an unfinished account leads to the set-up
 * window, a finished one to the main window, and tests that set isDone by hand call it again
 * afterwards. Items arrive through perform() on the document or through real menu actions and a
 * MenuDispatcher, which asks its targets whether an item is valid. Closing, saving and undo
 * follow, with settle() between most actions and the checks that rely on their effects.
 */
#include "documentwindowsfixture.h"

#include <support/qstringprinter.h>

#include <accounts/debitaccountcontainerviewcontroller.h>
#include <accounts/debitaccountswindowcontroller.h>
#include <accounts/debitaccountwindowcontroller.h>
#include <entry/qrinputwindowcontroller.h>
#include <importwizard/csv/csvimportwindowcontroller.h>
#include <mainwindow/layoutpresetswindowcontroller.h>
#include <mainwindow/mainpagewindowcontroller.h>
#include <mainwindow/paymentinstructionswindowcontroller.h>
#include <mainwindow/paymentslistviewcontroller.h>
#include <mainwindow/paymentstablemodel.h>
#include <model/basepayment.h>
#include <organise/paymenttemplatesettingswindowcontroller.h>
#include <organise/tagswindowcontroller.h>
#include <platform/undomanager.h>
#include <resources/localizedstrings.h>
#include <rules/debitaccountviewmodel.h>
#include <ui/menufactory.h>

#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

using test::DocumentWindowsTest;

// Needs a live window, as it is dereferenced without a check; callers first assert that the list
// they take it from has one entry. Content of another class gives null.
DebitAccountContainerViewController *container(DocumentWindowController *window)
{
    return dynamic_cast<DebitAccountContainerViewController *>(window->contentViewController());
}

// A is finished and B is not. B comes last by name, so the document asks for B to be set up
// although A could already be used.
TEST_F(DocumentWindowsTest, TheAccountLastByNameDecidesTheFirstWindow)
{
    QStringList names;
    Document::WindowServices windowServices;
    // Writes down the name from each call, so the length of the list also tells how often the
    // document asked for an observer.
    windowServices.makeNotificationsObserver = [&](Document &, const QString &name) {
        names.append(name);
        return std::make_unique<QObject>();
    };
    // Has to come before makeWindowControllers(), which is what calls the factory.
    document->setWindowServices(windowServices);
    account(u"A"_s, true);
    DebitAccount *b = account(u"B"_s, false);
    document->makeWindowControllers();

    // Comparing the whole list checks the name and also that there was exactly one call.
    EXPECT_EQ(names, QStringList{u"Tarnwick 2 - Konto"_s});
    EXPECT_NE(document->paymentsObserver(), nullptr);
    EXPECT_FALSE(document->isValidAccount());
    const auto setUp = windows<DebitAccountWindowController>();
    ASSERT_EQ(setUp.size(), 1);
    EXPECT_EQ(document->windowControllers().size(), 1);
    DebitAccountContainerViewController *editor = container(setUp.first());
    ASSERT_NE(editor, nullptr);
    // The editor works on the stored B itself and saves as it goes. As the account was there
    // before, nothing is fetched from the contacts; the next test has the opposite case.
    EXPECT_EQ(editor->model()->account(), b);
    EXPECT_TRUE(editor->model()->autoSave);
    EXPECT_FALSE(editor->shouldFetchFromContacts());
    EXPECT_EQ(editor->saveButton()->text(), LocalizedStrings::lookup(u"general.button.create"_s));

    // With B finished the same call leads to the main window. The observer is asked for once more,
    // so names holds two entries.
    b->setIsDone(true);
    document->makeWindowControllers();
    EXPECT_TRUE(document->isValidAccount());
    ASSERT_EQ(windows<MainPageWindowController>().size(), 1);
    EXPECT_EQ(windows<MainPageWindowController>().first()->managedObjectContext(), &context());
    EXPECT_EQ(names.size(), 2);
}

TEST_F(DocumentWindowsTest, AnEmptyDocumentSetsUpANewDefaultAccountAndFinishingOpensTheMain)
{
    // No account exists, so the document makes one itself. The checks below find exactly one,
    // marked as default, and the editor bound to that same object.
    document->makeWindowControllers();
    const auto setUp = windows<DebitAccountWindowController>();
    ASSERT_EQ(setUp.size(), 1);
    // Held in a QPointer because finishing the set-up deletes this window, and that is checked
    // further down.
    QPointer<DocumentWindowController> setUpWindow = setUp.first();
    DebitAccountContainerViewController *editor = container(setUpWindow);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->shouldFetchFromContacts());
    const auto accounts = document->fetchDebitAccounts();
    // The fetch can fail, so its result is tested before its size is read.
    ASSERT_TRUE(accounts && accounts->size() == 1);
    DebitAccount *made = accounts->first();
    EXPECT_EQ(editor->model()->account(), made);
    EXPECT_TRUE(made->isDefault());
    // The only call of showWindows() in this test. The main window that follows the set-up has to
    // be visible without another one.
    document->showWindows();

    // An incomplete account cannot be finished.
    editor->saveButton()->click();
    EXPECT_EQ(document->windowControllers(), QList<DocumentWindowController *>{setUpWindow});
    EXPECT_FALSE(made->isDone());

    // What the editor's last step checks is in order: its save completes the account.
    editor->model()->setName(u"Hauptkonto"_s);
    editor->model()->setFileTemplate(u"Hauptkonto.xml"_s);
    editor->model()->setFileLocation(folder.path());
    // An empty step, there only to make canUndo() true. Without it the check after the save would
    // pass even if finishing the account left the undo history alone.
    document->undoManager()->registerUndo(made, [] {});
    ASSERT_TRUE(document->undoManager()->canUndo());
    editor->saveButton()->click();
    settle();

    EXPECT_TRUE(made->isDone());
    // The name was set on the model, not on the account. Finding it here shows that the save
    // carried it over.
    EXPECT_EQ(made->name(), u"Hauptkonto"_s);
    EXPECT_FALSE(document->undoManager()->canUndo());
    EXPECT_TRUE(setUpWindow.isNull());
    // The document's only window has gone, yet the document stays open because the main window
    // took its place.
    EXPECT_FALSE(document->isClosed());
    EXPECT_TRUE(document->isValidAccount());
    const auto mainWindows = windows<MainPageWindowController>();
    ASSERT_EQ(mainWindows.size(), 1);
    EXPECT_EQ(document->windowControllers().size(), 1);
    EXPECT_TRUE(mainWindows.first()->isVisible());
    EXPECT_EQ(mainWindows.first()->managedObjectContext(), &context());
}

TEST_F(DocumentWindowsTest, AnUnreadableDocumentShowsTheErrorAndNoWindow)
{
    // This document has no store configured, so it has no accounts to read. That must end in one
    // critical alert and no window at all.
    Document unopened(services());
    unopened.makeWindowControllers();
    EXPECT_TRUE(unopened.windowControllers().isEmpty());
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.first().style, AlertDescription::Style::critical);
}

TEST_F(DocumentWindowsTest, MenuWindowsAreFoundByKindOrMadeWithTheContext)
{
    account(u"A"_s, true);
    document->makeWindowControllers();
    using Context = std::function<platform::ObjectContext *(DocumentWindowController &)>;
    // Null content gives a null context, so a failed cast shows up as a failed comparison instead
    // of a crash.
    const auto contentContext = [](auto *content) {
        return content ? content->managedObjectContext() : nullptr;
    };
    // Each row names a menu item, a test for its window's class and a way to the context that
    // window was given. The first two kinds hold the context themselves; for the other four it is
    // read from the content view controller. The static casts rely on handed being called only
    // after isKind has said yes.
    const struct {
        QString item;
        std::function<bool(DocumentWindowController &)> isKind;
        Context handed;
    } cases[] = {
        {u"showPayments"_s,
         [](auto &w) { return dynamic_cast<MainPageWindowController *>(&w) != nullptr; },
         [](auto &w) { return static_cast<MainPageWindowController &>(w).managedObjectContext(); }},
        {u"showPaymentInstructions"_s,
         [](auto &w) { return dynamic_cast<PaymentInstructionsWindowController *>(&w) != nullptr; },
         [](auto &w) {
             return static_cast<PaymentInstructionsWindowController &>(w).managedObjectContext();
         }},
        {u"showDebitAccounts"_s,
         [](auto &w) { return dynamic_cast<DebitAccountsWindowController *>(&w) != nullptr; },
         [&](auto &w) {
             return contentContext(
                 dynamic_cast<DebitAccountsSettingsViewController *>(w.contentViewController()));
         }},
        {u"showPaymentTemplates"_s,
         [](auto &w) {
             return dynamic_cast<PaymentTemplateSettingsWindowController *>(&w) != nullptr;
         },
         [&](auto &w) {
             return contentContext(
                 dynamic_cast<PaymentTemplatesSettingsViewController *>(w.contentViewController()));
         }},
        {u"showPresets"_s,
         [](auto &w) { return dynamic_cast<LayoutPresetsWindowController *>(&w) != nullptr; },
         [&](auto &w) {
             return contentContext(
                 dynamic_cast<LayoutPresetsViewController *>(w.contentViewController()));
         }},
        {u"showTags"_s, [](auto &w) { return dynamic_cast<TagsWindowController *>(&w) != nullptr; },
         [&](auto &w) {
             return contentContext(dynamic_cast<TagsViewController *>(w.contentViewController()));
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.item.toStdString());
        // Performed twice on purpose: the second call has to find the first one's window, so found
        // ends at 1. For showPayments the main window is open already, and neither call may add
        // another.
        ASSERT_TRUE(document->perform(c.item));
        ASSERT_TRUE(document->perform(c.item));
        int found = 0;
        for (DocumentWindowController *window : document->windowControllers()) {
            // Windows from earlier rows stay open, so the list also holds other kinds.
            if (!c.isKind(*window))
                continue;
            ++found;
            EXPECT_EQ(c.handed(*window), &context());
            EXPECT_TRUE(window->isVisible());
            EXPECT_EQ(window->document(), document.get());
        }
        EXPECT_EQ(found, 1);
    }
    // The CSV import and the QR input open a new window every time.
    for (const QString &item : {u"csvImportAction"_s, u"hiddenQRCode"_s}) {
        ASSERT_TRUE(document->perform(item));
        ASSERT_TRUE(document->perform(item));
    }
    // Two items performed twice each give two windows of either kind, where the rows above gave
    // one.
    EXPECT_EQ(windows<CSVImportWindowController>().size(), 2);
    EXPECT_EQ(windows<QRInputWindowController>().size(), 2);
    // False means the item is not the document's. The next test gives the same item to the
    // dispatcher as an action of the application.
    EXPECT_FALSE(document->perform(u"about"_s));
}

TEST_F(DocumentWindowsTest, NoItemOfTheDocumentBeforeACompleteAccountThenWindowItemsAlways)
{
    account(u"A"_s, false);
    document->makeWindowControllers();
    MenuDispatcher dispatcher;
    dispatcher.setApplicationAction(u"about"_s, [] {});
    // The dispatcher gets a function, not a pointer, so the target can be looked up when it is
    // needed.
    dispatcher.setActiveTarget([this]() -> MenuTarget * { return document.get(); });
    for (const QString &item : MenuFactory::windowItems()) {
        // validate() on the document gives no value for an item it does not know. The loop keeps
        // to those it does know, and while the account is unfinished the dispatcher must refuse
        // every one of them.
        if (document->validate(item, windowItemTag).has_value()) {
            EXPECT_FALSE(dispatcher.validate(item, windowItemTag)) << item.toStdString();
        }
    }
    EXPECT_FALSE(dispatcher.validate(u"closeDB"_s, 0));
    EXPECT_TRUE(dispatcher.validate(u"about"_s, 0));
    // The document does not know this item, yet the dispatcher has just accepted it: the
    // application's action is enough, whatever the state of the account.
    EXPECT_EQ(document->validate(u"about"_s, 0), std::nullopt);

    document->fetchDebitAccounts()->first()->setIsDone(true);
    document->makeWindowControllers();
    // The dispatcher is the same object as before. Only the document's state has changed, so its
    // answers cannot be kept from the first round.
    EXPECT_TRUE(dispatcher.validate(u"showPayments"_s, windowItemTag));
    EXPECT_TRUE(dispatcher.validate(u"newPayment"_s, windowItemTag));
    EXPECT_TRUE(dispatcher.validate(u"qrImportSelectFile"_s, windowItemTag));
    EXPECT_TRUE(dispatcher.validate(u"closeDB"_s, 0));

    // What a user sees: the item in the window's own menu bar.
    MainPageWindowController *main = windows<MainPageWindowController>().first();
    QMenuBar *bar = MenuFactory::makeMenuBar(main, dispatcher);
    main->setMenuBar(bar);
    // Menus and actions are found by object names, which are the same keys that perform() and the
    // translations use.
    auto *menu = bar->findChild<QMenu *>(u"general.menu.master_data"_s);
    ASSERT_NE(menu, nullptr);
    // Sent by hand in place of opening the menu, before the state of its item is read.
    Q_EMIT menu->aboutToShow();
    QAction *tags = menu->findChild<QAction *>(u"showTags"_s);
    ASSERT_NE(tags, nullptr);
    EXPECT_TRUE(tags->isEnabled());
    // Goes the whole way from the action through the dispatcher to the document, which opens the
    // window.
    tags->trigger();
    EXPECT_EQ(windows<TagsWindowController>().size(), 1);
}

TEST_F(DocumentWindowsTest, ClosingTheMainWindowClosesTheDocumentAndItsWindows)
{
    account(u"A"_s, true);
    document->makeWindowControllers();
    document->showTags();
    document->showWindows();
    QPointer<DocumentWindowController> tags = windows<TagsWindowController>().first();
    QPointer<DocumentWindowController> main = windows<MainPageWindowController>().first();
    // Created before anything closes, so it counts every closed signal from here on.
    QSignalSpy closed(document.get(), &Document::closed);

    // Closing a side window must leave the document open, with only the main window in its list.
    tags->close();
    settle();
    EXPECT_TRUE(closed.isEmpty());
    EXPECT_EQ(document->windowControllers(), QList<DocumentWindowController *>{main});

    // Opened again so that a second window is there to be closed along with the main one.
    document->showTags();
    tags = windows<TagsWindowController>().first();
    main->close();
    settle();
    EXPECT_EQ(closed.size(), 1);
    // The window may be deleted already or only hidden; both count as closed.
    EXPECT_TRUE(tags.isNull() || !tags->isVisible());
}

TEST_F(DocumentWindowsTest, CloseFromTheMenuWritesWhatIsPendingFirst)
{
    account(u"A"_s, true);
    ASSERT_TRUE(document->write(document->filePath()));
    document->makeWindowControllers();
    // Added after the write above, so the file holds only A at this point. B can reach it only
    // through what closeDB saves.
    account(u"B"_s, true);
    // Taken while the document is still open, for use after it has closed.
    const QString path = document->filePath();
    ASSERT_TRUE(document->perform(u"closeDB"_s));
    EXPECT_TRUE(document->isClosed());

    // A second document reads the same file afresh. It finds two accounts: A from the explicit
    // write and B from the close.
    Document reopened(services());
    ASSERT_TRUE(reopened.configurePersistentStore(path));
    EXPECT_EQ(reopened.fetchDebitAccounts()->size(), 2);
}

// Follows one pair of payments through select all, duplicate, delete, undo and redo, reading the
// menu's texts along the way. The steps build on each other: each check relies on the undo history
// and the selection that the steps before it left.
TEST_F(DocumentWindowsTest, EditMenuSelectsAllAndUndoesListStepsByName)
{
    DebitAccount *debit = account(u"A"_s, true);
    for (int index = 0; index < 2; ++index) {
        Payment *payment = Payment::insertNew(context());
        payment->setDebitAccount(debit);
        payment->setIsActive(true);
    }
    document->makeWindowControllers();
    document->showWindows();
    settle();
    MainPageWindowController *main = windows<MainPageWindowController>().first();
    MenuDispatcher dispatcher;
    // Two targets are needed: the document answers for its own items, and the main window for
    // those that act on its list.
    dispatcher.setActiveTarget([this]() -> MenuTarget * { return document.get(); });
    dispatcher.setWindowTarget([main]() -> MenuTarget * { return main; });
    QMenuBar *bar = MenuFactory::makeMenuBar(main, dispatcher);
    main->setMenuBar(bar);
    auto *edit = bar->findChild<QMenu *>(u"general.menu.edit"_s);
    ASSERT_NE(edit, nullptr);
    // Sends aboutToShow before each lookup, so the text and state read from the action are those
    // of this moment. Reading from an action kept since an earlier call could show the state
    // before the last step.
    const auto item = [edit](const char *name) {
        Q_EMIT edit->aboutToShow();
        return edit->findChild<QAction *>(QString::fromLatin1(name));
    };
    // Setting up the payments may have left steps behind. With an empty history undo has to be
    // disabled and carry its plain text, without a step's name.
    document->undoManager()->removeAllActions();
    EXPECT_FALSE(item("undo")->isEnabled());
    EXPECT_EQ(item("undo")->text(), LocalizedStrings::lookup(u"general.menu.edit.undo"_s));

    ASSERT_TRUE(item("selectAll")->isEnabled());
    item("selectAll")->trigger();
    // These pointers are used to the end of the test. That works because deleting a payment here
    // only clears its active flag and keeps the object.
    const QList<Payment *> selected = main->listController()->selectedPayments();
    ASSERT_EQ(selected.size(), 2);

    // A duplicate goes again with one undo.
    const auto count = [this] { return context().fetch(Payment::fetchRequest())->size(); };
    bar->findChild<QAction *>(u"duplicatePayment"_s)->trigger();
    settle();
    EXPECT_EQ(count(), 4);
    const QString duplicated = LocalizedStrings::lookup(u"general.menu.payments.duplicate"_s);
    // The undo text is built from a template and the name of the step, which for a duplicate is
    // the text of its menu item.
    EXPECT_EQ(item("undo")->text(),
              LocalizedStrings::formatValue(u"general.menu.edit.undo_action"_s, duplicated));
    item("undo")->trigger();
    settle();
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(item("redo")->text(),
              LocalizedStrings::formatValue(u"general.menu.edit.redo_action"_s, duplicated));
    // Delete works on the selection, so both payments are selected again after the duplicates have
    // gone.
    main->listController()->tableView()->selectAll();

    item("delete")->trigger();
    settle();
    EXPECT_FALSE(selected.first()->isActive());
    // A delete has a title of its own for undo, unlike the duplicate above, which uses the text of
    // its menu item.
    const QString stepName = LocalizedStrings::lookup(u"general.menu.payments.delete.undo_title"_s);
    ASSERT_TRUE(item("undo")->isEnabled());
    EXPECT_EQ(item("undo")->text(),
              LocalizedStrings::formatValue(u"general.menu.edit.undo_action"_s, stepName));
    Q_EMIT edit->aboutToHide();
    item("undo")->trigger();
    settle();
    EXPECT_TRUE(selected.first()->isActive());
    EXPECT_TRUE(selected.last()->isActive());
    EXPECT_EQ(item("redo")->text(),
              LocalizedStrings::formatValue(u"general.menu.edit.redo_action"_s, stepName));
    // The key works with the menu closed, after the menu had shown the item disabled.
    Q_EMIT edit->aboutToHide();
    item("redo")->trigger();
    settle();
    EXPECT_FALSE(selected.first()->isActive());
    // The only step to redo has been used, so the item is disabled again.
    EXPECT_FALSE(item("redo")->isEnabled());
    Q_EMIT edit->aboutToHide();
    // Triggering a disabled action does nothing in Qt, so the payment has to stay inactive.
    item("redo")->trigger();
    EXPECT_FALSE(selected.first()->isActive());

    // Written meanwhile, the next undo still brings the payments back, under the step's name,
    // and redo offers that step again.
    ASSERT_TRUE(document->write(document->filePath()).has_value());
    settle();
    ASSERT_TRUE(item("undo")->isEnabled());
    EXPECT_EQ(item("undo")->text(),
              LocalizedStrings::formatValue(u"general.menu.edit.undo_action"_s, stepName));
    item("undo")->trigger();
    settle();
    EXPECT_TRUE(selected.first()->isActive());
    // The table's model is asked as well: the flag on a payment could be right while the list
    // still lacked its row.
    EXPECT_EQ(main->listController()->model()->rowCount(), 2);
    EXPECT_EQ(item("redo")->text(),
              LocalizedStrings::formatValue(u"general.menu.edit.redo_action"_s, stepName));
}

} // namespace
} // namespace tarnwick
