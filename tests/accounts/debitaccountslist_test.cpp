/*
 * Drives the accounts window the way a user does: it sets the search field, clicks the scope
 * buttons, triggers actions and then compares the table model with the accounts behind it. The
 * fixture fills a document, joins it to an undo manager and hands the context to the list
 * controller, which owns the view of it. The tests change accounts through the model, the list
 * controller or the window and check both the DebitAccount objects and what is shown. Changes to
 * the context reach the list only when the event loop turns, so several tests process events
 * before they compare.
 */
#include <support/rules/accountsfixture.h>

#include <accounts/debitaccountcontainerviewcontroller.h>
#include <accounts/debitaccountstablemodel.h>
#include <accounts/debitaccountswindowcontroller.h>
#include <accounts/debitaccountviewcontroller.h>
#include <accounts/debitaccountwindowcontroller.h>
#include <model/debitaccount.h>
#include <platform/undomanager.h>
#include <platform/userdefaults.h>
#include <resources/localizedstrings.h>
#include <rules/debitaccountviewmodel.h>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

using Column = DebitAccountsTableModel::Column;

/// A shown accounts window over a document with three accounts: two active, "Löhne" the
/// default, and an inactive one.
class DebitAccountsListTest : public ::testing::Test {
protected:
    DebitAccountsListTest()
    {
        // The undo manager is attached before the accounts are made, and the stack is emptied once
        // their pending events have run. Tests can therefore read canUndo() as "something happened
        // since the start".
        context().setUndoManager(&undo);
        salaries = account(u"Löhne"_s, u"CH5204835012345671000"_s, true);
        suppliers = account(u"Lieferanten"_s, u"CH3709000000304442225"_s, true);
        old = account(u"Altes Konto"_s, u"CH9300762011623852957"_s, true);
        // All three are created with the default mark set. Taking it from the other two leaves
        // "Löhne" as the one default the tests start from.
        old->setIsActive(false);
        old->setIsDefault(false);
        suppliers->setIsDefault(false);
        QCoreApplication::processEvents();
        undo.removeAllActions();
        list()->setManagedObjectContext(&context());
        // Watches the model during the whole test. In Fatal mode a broken rule, such as a row
        // inserted without its begin and end signals, ends the program instead of only being
        // logged.
        tester = std::make_unique<QAbstractItemModelTester>(
            model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        window.show();
    }

    platform::ObjectContext &context() const { return document.context(); }
    DebitAccountsSettingsViewController *list() const { return window.listController(); }
    DebitAccountsTableModel *model() const { return list()->accounts(); }

    // The account belongs to the context, so the raw pointers kept by the fixture are not deleted
    // here.
    DebitAccount *account(const QString &name, const QString &number, bool isDefault)
    {
        DebitAccount *made = DebitAccount::create(context());
        made->setName(name);
        made->setNumber(number);
        made->setIsDefault(isDefault);
        return made;
    }

    // Gives the names in row order after scope and search are applied, so comparing the list
    // checks the sorting too. An account without a name shows up as an empty string.
    QStringList shownNames() const
    {
        QStringList names;
        for (const DebitAccount *shown : model()->accounts())
            names.append(shown->name().value_or(QString()));
        return names;
    }

    // Replaces the selection with whole rows, found by position in the accounts shown now. An
    // account hidden by the scope or the search has index -1 and cannot be selected, so a test
    // that wants "Altes Konto" clicks "all" first.
    void select(const QList<DebitAccount *> &accounts) const
    {
        QTableView *table = list()->tableView();
        table->clearSelection();
        for (DebitAccount *selected : accounts) {
            const int row = static_cast<int>(model()->accounts().indexOf(selected));
            table->selectionModel()->select(model()->index(row, 0), QItemSelectionModel::Select |
                                                                        QItemSelectionModel::Rows);
        }
    }

    QAction *item(const QString &name) const { return window.findChild<QAction *>(name); }
    // Null when the window has no such alert. A closed alert that still waits for its deferred
    // deletion is found as well, so flush those deletions before expecting null.
    QMessageBox *alert() const { return window.findChild<QMessageBox *>(u"oneActiveAlert"_s); }

    // Members are destroyed from the bottom up: the tester goes before the window whose model it
    // watches, and the window before the undo manager and the document it works on.
    test::DocumentStore document;
    platform::UndoManager undo;
    DebitAccountsWindowController window;
    std::unique_ptr<QAbstractItemModelTester> tester;
    DebitAccount *salaries = nullptr;
    DebitAccount *suppliers = nullptr;
    DebitAccount *old = nullptr;
};

TEST_F(DebitAccountsListTest, ScopesAndSearchCombine)
{
    // Only active accounts are listed at first, and by name rather than by creation, as "Löhne"
    // was made before "Lieferanten".
    EXPECT_EQ(shownNames(), (QStringList{u"Lieferanten"_s, u"Löhne"_s}));
    EXPECT_EQ(model()->headerData(Column::isDefault, Qt::Horizontal),
              LocalizedStrings::lookup(u"master_data.debit_account.table_header.is_default"_s));

    // Two words: both must be found, each in the name or the number, in any case.
    window.findChild<QLineEdit *>(u"searchField"_s)->setText(u"l ch37"_s);
    // Both names contain an "l", but only the number CH3709000000304442225 contains "ch37", so
    // "Löhne" with CH5204... drops out.
    EXPECT_EQ(shownNames(), QStringList{u"Lieferanten"_s});
    window.findChild<QLineEdit *>(u"searchField"_s)->setText(u"KONTO"_s);
    // "Altes Konto" does match in spite of the capitals, but it is inactive and the scope still
    // hides it.
    EXPECT_EQ(shownNames(), QStringList{});

    // Changing the scope keeps the search text: of the three accounts, only the one matching
    // "KONTO" appears until the field is cleared.
    window.findChild<QPushButton *>(u"all"_s)->click();
    EXPECT_EQ(shownNames(), QStringList{u"Altes Konto"_s});
    window.findChild<QLineEdit *>(u"searchField"_s)->clear();
    EXPECT_EQ(shownNames().size(), 3);
    window.findChild<QPushButton *>(u"inactiveOnly"_s)->click();
    EXPECT_EQ(shownNames(), QStringList{u"Altes Konto"_s});
    // The scope buttons exclude each other, so choosing one releases the one that was on at the
    // start.
    EXPECT_FALSE(window.findChild<QPushButton *>(u"activeOnly"_s)->isChecked());

    // An inactive account is drawn faint and cannot become the default.
    const QModelIndex checkbox = model()->index(0, Column::isDefault);
    // Row 0 is "Altes Konto", the only row in this scope. The flags stop the user from ticking the
    // box, and setData() refuses as well, so a caller that skips the flags gets no further.
    EXPECT_FALSE(model()->flags(checkbox).testFlag(Qt::ItemIsEnabled));
    EXPECT_FALSE(model()->setData(checkbox, Qt::Checked, Qt::CheckStateRole));
    EXPECT_LT(
        model()->data(model()->index(0, Column::name), Qt::ForegroundRole).value<QColor>().alphaF(),
        0.6);
}

TEST_F(DebitAccountsListTest, OneDefaultAtMostAndDeactivationClearsIt)
{
    // The row is looked up, as it depends on the sorting and not on the order of creation.
    const int row = static_cast<int>(model()->accounts().indexOf(suppliers));
    ASSERT_TRUE(
        model()->setData(model()->index(row, Column::isDefault), Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(suppliers->isDefault());
    // Ticking one account takes the mark from the account that had it, in the same setData() call.
    EXPECT_FALSE(salaries->isDefault());

    list()->deactivate({suppliers});
    EXPECT_FALSE(suppliers->isActive());
    EXPECT_FALSE(suppliers->isDefault());
    // Activating again does not bring the mark back, so the document may have no default at all
    // until the user picks one.
    list()->activate({suppliers});
    EXPECT_TRUE(suppliers->isActive());
    EXPECT_FALSE(suppliers->isDefault());
}

TEST_F(DebitAccountsListTest, TheLastActiveAccountOfTheDocumentStaysActive)
{
    // The request is refused as a whole: neither account is deactivated, not even the first, which
    // alone would have been allowed.
    list()->deactivate({salaries, suppliers});
    EXPECT_TRUE(salaries->isActive());
    EXPECT_TRUE(suppliers->isActive());
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->informativeText(),
              LocalizedStrings::lookup(u"debit_accounts.one_active.description"_s));
    alert()->accept();
    // Carries out the deferred deletion of the accepted alert. Without it the null check at the
    // end could find this old alert and would say nothing about a second one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // A search that hides the other active account does not make this one the last.
    window.search(u"Löhne"_s);
    ASSERT_EQ(shownNames(), QStringList{u"Löhne"_s});
    // "Lieferanten" is still active in the document, so this is allowed although the table shows a
    // single row. The rule counts the document's accounts, not the visible ones.
    list()->deactivate({salaries});
    EXPECT_FALSE(salaries->isActive());
    EXPECT_EQ(alert(), nullptr);
}

TEST_F(DebitAccountsListTest, ToolbarAndDeleteFollowTheSelection)
{
    EXPECT_FALSE(item(u"editItem"_s)->isEnabled());
    window.findChild<QPushButton *>(u"all"_s)->click();
    select({old});
    EXPECT_TRUE(item(u"editItem"_s)->isEnabled());
    // The text names what a click would do, hence "activate" for an inactive account, while the
    // checked state tells what the account is now.
    EXPECT_EQ(item(u"activate"_s)->text(),
              LocalizedStrings::lookup(u"master_data.debit_account.activate"_s));
    EXPECT_FALSE(item(u"activate"_s)->isChecked());

    window.toggleActivation();
    EXPECT_TRUE(old->isActive());
    // The selection outlives the change of state, which lets the second toggle act on the same
    // account.
    EXPECT_EQ(list()->selectedAccounts(), QList<DebitAccount *>{old});
    EXPECT_EQ(item(u"activate"_s)->text(),
              LocalizedStrings::lookup(u"master_data.debit_account.deactivate"_s));
    window.toggleActivation();
    EXPECT_FALSE(old->isActive());

    list()->tableView()->clearSelection();
    EXPECT_FALSE(item(u"activate"_s)->isEnabled());

    // The frame is kept for the next window.
    platform::UserDefaults::standard().remove(u"debit_accounts."_s);
    // The stored frame was removed just before, so finding the key afterwards proves that this
    // close wrote it.
    window.close();
    EXPECT_TRUE(platform::UserDefaults::standard().contains(u"debit_accounts."_s));
}

TEST_F(DebitAccountsListTest, TheContextMenuActsOnTheClickedRowOrTheSelection)
{
    // Ask again after each change of scope or sorting, as the rows move.
    const auto rowOf = [&](DebitAccount *account) {
        return static_cast<int>(model()->accounts().indexOf(account));
    };
    QMenu menu;
    // Row -1 stands for a click beside the rows, where creating an account is the only thing on
    // offer.
    window.updateMenu(&menu, -1);
    ASSERT_EQ(menu.actions().size(), 1);
    EXPECT_EQ(menu.actions().first()->text(), LocalizedStrings::lookup(u"general.button.create"_s));

    select({salaries, suppliers});
    window.updateMenu(&menu, rowOf(suppliers));
    ASSERT_EQ(menu.actions().size(), 3);
    EXPECT_EQ(menu.actions().last()->text(),
              LocalizedStrings::lookup(u"master_data.debit_account.deactivate"_s));
    // The clicked row is part of the selection, so the command covers both selected accounts.
    // Further down, a click outside the selection covers the clicked account alone and leaves
    // "Löhne" untouched.
    EXPECT_EQ(window.clickedAccounts(rowOf(suppliers)).size(), 2);

    window.findChild<QPushButton *>(u"all"_s)->click();
    select({salaries});
    EXPECT_EQ(window.clickedAccounts(rowOf(old)), QList<DebitAccount *>{old});
    window.activateOrDeactivateClicked(rowOf(old));
    EXPECT_TRUE(old->isActive());
    EXPECT_TRUE(salaries->isActive());

    // "Edit" opens the account that exists under a title that says so.
    window.updateMenu(&menu, rowOf(salaries));
    // Position 1 lies between "create", which comes first, and the activation entry, which comes
    // last.
    menu.actions().at(1)->trigger();
    ASSERT_NE(list()->editorController(), nullptr);
    EXPECT_EQ(list()->editorController()->windowTitle(),
              LocalizedStrings::lookup(u"general.windows.edit_account"_s));
    list()->editorController()->close();
}

TEST_F(DebitAccountsListTest, ACancelledNewAccountLeavesNoTraceAndASavedOneIsListed)
{
    const qsizetype before = context().fetch(DebitAccount::fetchRequest())->size();
    item(u"createNewItem"_s)->trigger();
    DebitAccountWindowController *sheet = list()->editorController();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->windowTitle(), LocalizedStrings::lookup(u"general.windows.create_account"_s));
    auto *editor =
        dynamic_cast<DebitAccountContainerViewController *>(sheet->contentViewController());
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(editor->shouldFetchFromContacts());
    // With automatic saving off, the input stays in the editor until the user saves.
    EXPECT_FALSE(editor->model()->autoSave);
    QTest::keyClick(editor->accountStep(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(context().fetch(DebitAccount::fetchRequest())->size(), before);
    EXPECT_FALSE(undo.canUndo());
    // No redo either: cancelling must not be a plain undo of the creation, or the user could bring
    // the discarded account back.
    EXPECT_FALSE(undo.canRedo());

    // Closing the sheet's window counts as cancelling.
    item(u"createNewItem"_s)->trigger();
    ASSERT_NE(list()->editorController(), nullptr);
    list()->editorController()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_EQ(context().fetch(DebitAccount::fetchRequest())->size(), before);
    // An undo group left open by the closed sheet would show here as a level above 0.
    EXPECT_EQ(undo.groupingLevel(), 0);
    EXPECT_FALSE(undo.canRedo());

    // Saved from the last step, the new account is stored and shown.
    QTemporaryDir folder;
    item(u"createNewItem"_s)->trigger();
    // Fetched anew, as the earlier sheets were closed and their pointers must not be used again.
    sheet = list()->editorController();
    editor = dynamic_cast<DebitAccountContainerViewController *>(sheet->contentViewController());
    ASSERT_NE(editor, nullptr);
    editor->model()->setName(u"Neu"_s);
    editor->model()->setFileTemplate(u"Neu.xml"_s);
    editor->model()->setFileLocation(folder.path());
    editor->saveButton()->click();
    QCoreApplication::processEvents();
    // The list is still in its first scope, which hides inactive accounts, so the new account is
    // active from the start.
    EXPECT_TRUE(shownNames().contains(u"Neu"_s));
    EXPECT_TRUE(undo.canUndo());
    ASSERT_TRUE(undo.undo());
    // The list follows the context's change notice, which comes at the end of the turn.
    QCoreApplication::processEvents();
    EXPECT_FALSE(shownNames().contains(u"Neu"_s));
}

} // namespace
} // namespace tarnwick
