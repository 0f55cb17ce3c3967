/*
 * Drives the smart folder editing sheet through its widgets and checks what reaches the object
 * context. The fixture supplies one inactive and two active accounts plus an undo manager attached
 * to that context. The sheet tests open the sheet, click and type, save or cancel, then fetch the
 * folders back; what a folder selects is judged by a predicate rebuilt from its stored form.
 * Closed sheets go away by deferred deletion, so the tests deliver those events before checking
 * that a sheet is gone. The remaining tests work below the sheet, one on a single condition row
 * and one on the view model's predicate without widgets.
 */
#include <support/rules/organisefixture.h>

#include <support/datetyping.h>

#include <model/debitaccount.h>
#include <model/organisingentities.h>
#include <organise/createsmartfolderviewcontroller.h>
#include <organise/smartfolderconditionview.h>
#include <organise/smartfoldereditors.h>
#include <platform/undomanager.h>
#include <resources/localizedstrings.h>
#include <rules/amountformatter.h>
#include <ui/amountfield.h>
#include <ui/datepickerpopover.h>

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

using platform::Decimal;
using Kind = SmartFolderCondition::Kind;

/// Picks the item at \a index as the user would.
void choose(QComboBox *popup, int index)
{
    // Setting the index from code does not emit activated, which Qt keeps for choices by the user,
    // so the signal is emitted by hand. It also fires when the index is unchanged, which the step
    // that picks the same kind twice depends on.
    popup->setCurrentIndex(index);
    Q_EMIT popup->activated(index);
}

// Casts the row's current editor to the expected type; a mismatch records a failure and returns
// null. ASSERT cannot be used here because it returns without a value. Choosing a kind replaces
// the editor, so this is called again after each such choice.
template<typename Editor>
Editor *editorOf(SmartFolderConditionView *row)
{
    auto *editor = dynamic_cast<Editor *>(row->conditionContent());
    EXPECT_NE(editor, nullptr);
    return editor;
}

// The undo manager is attached before the accounts are made, so the setup can leave undo steps of
// its own behind. A test that undoes must either take back only the newest step or clear the
// history first.
class SmartFolderSheet : public ::testing::Test {
protected:
    SmartFolderSheet()
    {
        registerSmartFolderScenes();
        // Each change outside the sheet's save is a step of its own.
        m_undo.setGroupsByEvent(false);
        m_fixture.context().setUndoManager(&m_undo);
        // The inactive account comes first both by insertion and by alphabet, so it is item 0 of
        // the account popup in either order, and Lohnkonto is the first one that can be picked.
        m_old = account(u"Altes Konto"_s, false);
        m_salary = account(u"Lohnkonto"_s, true);
        m_other = account(u"Sparkonto"_s, true);
    }

    DebitAccount *account(const QString &name, bool active)
    {
        auto *made = m_fixture.context().insert<DebitAccount>(u"DebitAccount"_s);
        made->setName(name);
        made->setIsActive(active);
        return made;
    }
    // Being in the trash is expressed as an inactive payment. The amount must be text that parses
    // as a decimal, since the parsed result is dereferenced unchecked.
    Payment *payment(DebitAccount *from, const QString &amount, bool inTrash = false)
    {
        Payment *made = m_fixture.payment();
        made->setDebitAccount(from);
        made->setAmount(*Decimal::fromString(amount));
        made->setCurrency(u"CHF"_s);
        made->setIsActive(!inTrash);
        return made;
    }
    // A fetch without a result gives an empty list, just as a context without folders does.
    QList<SmartFolder *> storedFolders() const
    {
        QList<SmartFolder *> folders;
        if (auto fetched = m_fixture.context().fetch(SmartFolder::fetchRequest()))
            for (platform::ManagedObject *object : *fetched)
                folders.append(dynamic_cast<SmartFolder *>(object));
        return folders;
    }
    /// The payments among \a candidates that the stored \a folder shows.
    static QList<Payment *> shown(SmartFolder *folder, const QList<Payment *> &candidates)
    {
        // A fresh model reads the folder back, so the check covers saving and loading as well as
        // the predicate. The order of the candidates is kept, which lets callers compare whole
        // lists.
        CreateSmartFolderViewModel model;
        model.setModel(folder);
        model.load();
        const platform::Predicate predicate = model.predicate();
        QList<Payment *> selected;
        for (Payment *candidate : candidates)
            if (predicate.evaluate(candidate))
                selected.append(candidate);
        return selected;
    }
    // Writes the folder and its condition objects directly, past the sheet, so a test can also
    // store values the sheet would not write, such as a folder type of 5.
    SmartFolder *storedFolder(qint32 type, const QList<std::pair<Kind, QString>> &conditions)
    {
        SmartFolder *folder = SmartFolder::insertNew(m_fixture.context());
        folder->setName(u"Stored"_s);
        folder->setType(type);
        QList<platform::ManagedObject *> objects;
        for (const auto &[kind, value] : conditions) {
            auto *object = SmartFolderConditionObject::insertNew(m_fixture.context());
            object->setType(static_cast<qint32>(kind));
            object->setValueType(kind == Kind::amount ? 2 : 0);
            object->setValue1(value);
            objects.append(object);
        }
        folder->setObjects(u"conditions"_s, objects);
        return folder;
    }

    test::OrganiseFixture m_fixture;
    platform::UndoManager m_undo;
    DebitAccount *m_old = nullptr;
    DebitAccount *m_salary = nullptr;
    DebitAccount *m_other = nullptr;
};

// Builds "all of: account is Lohnkonto, amount above 100" by hand and follows it through saving,
// selecting payments and undo.
TEST_F(SmartFolderSheet, AFolderBuiltInTheSheetSelectsTheRightPayments)
{
    // The QPointer turns null once the sheet is destroyed, which is how the test later sees that
    // saving closed it.
    QPointer<CreateSmartFolderViewController> sheet =
        presentCreateSmartFolderSheet(nullptr, m_fixture.context(), nullptr);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->saveButton()->text(), LocalizedStrings::lookup(u"general.button.create"_s));
    EXPECT_EQ(sheet->typePopup()->currentText(),
              LocalizedStrings::lookup(u"smart_folders.create.all"_s));
    EXPECT_TRUE(sheet->nameField()->text().isEmpty());
    ASSERT_EQ(sheet->rows().size(), 1);
    // The table grows by 30 for each row: 30 here, 60 after the plus button, and 90 for three
    // conditions in the editing test.
    EXPECT_EQ(sheet->tableHeight(), 30);

    // The new row's account popup lists the inactive account disabled and picks, and stores,
    // the first active one.
    SmartFolderConditionView *first = sheet->rows().first();
    EXPECT_EQ(first->conditionButton()->currentIndex(), 0);
    auto *accounts = editorOf<SmartFoldersPopupOnlyView>(first);
    ASSERT_EQ(accounts->popup()->count(), 3);
    // Whether a single entry is enabled can be read from the standard item model behind the popup,
    // not from the combo box itself.
    auto *items = qobject_cast<QStandardItemModel *>(accounts->popup()->model());
    EXPECT_FALSE(items->item(0)->isEnabled());
    EXPECT_EQ(accounts->popup()->currentText(), u"Lohnkonto"_s);
    auto value = std::dynamic_pointer_cast<SmartFolderAccountValue>(first->condition()->value);
    ASSERT_TRUE(value);
    EXPECT_EQ(value->selected, m_salary);

    QTest::keyClicks(sheet->nameField(), u"Gross"_s);
    QTest::mouseClick(first->actions()->plusButton(), Qt::LeftButton);
    ASSERT_EQ(sheet->rows().size(), 2);
    EXPECT_EQ(sheet->tableHeight(), 60);
    SmartFolderConditionView *second = sheet->rows().at(1);
    // The position in the kind popup equals the enumerator's value, so the cast gives the index.
    // Amount is 4, which is also what the saved condition stores.
    choose(second->conditionButton(), static_cast<int>(Kind::amount));
    auto *amount = editorOf<SmartFoldersAmountView>(second);
    // Entry 2 compares with one amount, as a lower bound: of the payments below, 150 passes and 50
    // does not.
    choose(amount->popup(), 2);
    EXPECT_TRUE(amount->field2()->isHidden());
    // A click into an amount field selects the amount shown (0.00), which typing replaces.
    amount->field1()->selectAll();
    QTest::keyClicks(amount->field1(), u"100"_s);

    // Each of the other three differs from the first in one respect: 50 is under the limit, one is
    // paid from Sparkonto, one lies in the trash. A condition that was lost on saving would let
    // its payment through.
    Payment *big = payment(m_salary, u"150"_s);
    Payment *small = payment(m_salary, u"50"_s);
    Payment *elsewhere = payment(m_other, u"150"_s);
    Payment *trashed = payment(m_salary, u"150"_s, true);

    QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
    // Deferred deletions wait for the event loop, which does not run here, so they are delivered
    // explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(sheet);
    const QList<SmartFolder *> folders = storedFolders();
    ASSERT_EQ(folders.size(), 1);
    EXPECT_EQ(folders.first()->name(), u"Gross"_s);
    EXPECT_EQ(folders.first()->type(), 1);
    QList<qint32> kinds;
    for (SmartFolderConditionObject *object : folders.first()->conditions())
        kinds.append(object->type());
    // Sorted because the order in which the folder returns its conditions is not part of what is
    // checked.
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, (QList<qint32>{0, 4}));
    EXPECT_EQ(shown(folders.first(), {big, small, elsewhere, trashed}), QList<Payment *>{big});

    // Undo takes the new folder away in one step, named in the Edit menu.
    ASSERT_TRUE(m_undo.canUndo());
    EXPECT_EQ(m_undo.undoActionName(),
              LocalizedStrings::lookup(u"smart_folders.create.undo_title"_s));
    m_undo.undo();
    EXPECT_TRUE(storedFolders().isEmpty());
}

// Saving an edited folder deletes the old folder with its conditions and inserts a new one, rather
// than changing it in place. One undo must therefore remove the replacement and revive the very
// same old object.
TEST_F(SmartFolderSheet, EditingReplacesTheFolderAndUndoBringsItBack)
{
    // A stored kind of 5 reads as all.
    SmartFolder *stored = storedFolder(
        5, {{Kind::amount, u"10"_s}, {Kind::currency, u"chf"_s}, {Kind::accountingText, u"x"_s}});
    // Kept from before the save, so that the deletion of each old condition can be checked
    // afterwards.
    const QList<SmartFolderConditionObject *> oldConditions = stored->conditions();
    stored->setFromTrash(true);
    // Drops the steps left by the setup, so the undo at the end can only concern the sheet's save.
    m_undo.removeAllActions();

    QPointer<CreateSmartFolderViewController> sheet =
        presentCreateSmartFolderSheet(nullptr, m_fixture.context(), stored);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->viewModel()->type(), CreateSmartFolderViewModel::Kind::all);
    EXPECT_EQ(sheet->nameField()->text(), u"Stored"_s);
    EXPECT_EQ(sheet->saveButton()->text(), LocalizedStrings::lookup(u"general.button.save"_s));
    ASSERT_EQ(sheet->rows().size(), 3);
    EXPECT_EQ(sheet->tableHeight(), 90);
    // The two check boxes show what the folder keeps, and keep what the user sets.
    EXPECT_TRUE(sheet->includeTrash()->isChecked());
    EXPECT_FALSE(sheet->includeSent()->isChecked());
    // Each click flips one box: trash goes from on to off, sent from off to on. The saved folder
    // must show both, the sent box being stored as fromArchive.
    sheet->includeTrash()->click();
    sheet->includeSent()->click();

    // Minus takes a row away, but never the last one.
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(sheet->rows().first()->actions()->minusButton(), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(sheet->rows().size(), 1);
    EXPECT_EQ(sheet->viewModel()->conditions().size(), 1);
    EXPECT_EQ(sheet->tableHeight(), 30);
    // Which of the three conditions is left depends on the row order, so its kind is noted here
    // and compared after the save instead of being assumed.
    const Kind kept = sheet->rows().first()->condition()->type;

    choose(sheet->typePopup(), 0);
    sheet->create();
    const QList<SmartFolder *> folders = storedFolders();
    ASSERT_EQ(folders.size(), 1);
    EXPECT_NE(folders.first(), stored);
    EXPECT_TRUE(stored->isDeleted());
    for (SmartFolderConditionObject *object : oldConditions)
        EXPECT_TRUE(object->isDeleted());
    EXPECT_EQ(folders.first()->type(), 0);
    EXPECT_FALSE(folders.first()->fromTrash());
    EXPECT_TRUE(folders.first()->fromArchive());
    ASSERT_EQ(folders.first()->conditions().size(), 1);
    EXPECT_EQ(folders.first()->conditions().first()->type(), static_cast<qint32>(kept));

    EXPECT_EQ(m_undo.undoActionName(),
              LocalizedStrings::lookup(u"main_window.smart_folders.edit_folder"_s));
    m_undo.undo();
    // Comparing with the pointer shows that the original object is back and the replacement gone;
    // all three conditions return too, although two rows had been removed in the sheet.
    ASSERT_EQ(storedFolders(), QList<SmartFolder *>{stored});
    EXPECT_EQ(stored->conditions().size(), 3);
}

// The kind and the name are changed before cancelling, so the test fails if the sheet writes edits
// to the stored objects while the user is still working.
TEST_F(SmartFolderSheet, CancellingWritesNothing)
{
    SmartFolder *stored = storedFolder(1, {{Kind::amount, u"10"_s}});
    QWidget mainWindow;
    QPointer<CreateSmartFolderViewController> sheet =
        presentCreateSmartFolderSheet(&mainWindow, m_fixture.context(), stored);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->parentWidget(), &mainWindow);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    choose(sheet->rows().first()->conditionButton(), static_cast<int>(Kind::tag));
    QTest::keyClicks(sheet->nameField(), u" more"_s);
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(sheet);
    ASSERT_EQ(storedFolders(), QList<SmartFolder *>{stored});
    EXPECT_EQ(stored->name(), u"Stored"_s);
    EXPECT_EQ(stored->conditions().first()->type(), static_cast<qint32>(Kind::amount));
}

TEST_F(SmartFolderSheet, RowsKeepTheValueForTheSameKindAndStartAfreshForAnother)
{
    Tag *rent = Tag::insertNew(m_fixture.context());
    rent->setStringValue(u"Miete"_s);
    Tag *gone = Tag::insertNew(m_fixture.context());
    gone->setStringValue(u"Weg"_s);
    // The row works on this shared condition itself and swaps its value object whenever the kind
    // changes. The test reads the results from here, so despite its name it later holds amounts, a
    // status and dates.
    auto tagCondition = std::make_shared<SmartFolderCondition>(Kind::tag);
    auto tagValue = std::make_shared<SmartFolderTagValue>();
    tagValue->selected = gone;
    tagCondition->value = tagValue;

    SmartFolderConditionView row;
    // A tag no longer offered is replaced by the first tag as soon as the row shows.
    row.configure(tagCondition, {rent}, {});
    // The selection changes inside the existing value object; the value is not replaced, so the
    // pointer held here sees it.
    EXPECT_EQ(tagValue->selected, rent);

    choose(row.conditionButton(), static_cast<int>(Kind::amount));
    auto *amount = editorOf<SmartFoldersAmountView>(&row);
    choose(amount->popup(), 3);
    // isHidden reports the widget's own flag and works although the row has not been shown yet;
    // isVisible would be false for everything at this point.
    EXPECT_FALSE(amount->field2()->isHidden());
    EXPECT_EQ(amount->label()->text(), LocalizedStrings::lookup(u"smart_folders.create.and"_s));
    amount->field1()->selectAll();
    QTest::keyClicks(amount->field1(), u"20"_s);
    amount->field2()->selectAll();
    QTest::keyClicks(amount->field2(), u"5"_s);
    // Holding this pointer keeps the first amount value alive, so the later comparison with the
    // fresh one cannot be fooled by a reused address.
    auto typed = std::dynamic_pointer_cast<SmartFolderAmountValue>(tagCondition->value);
    ASSERT_TRUE(typed);
    EXPECT_EQ(typed->amount1, *Decimal::fromString(u"20"_s));
    // Choosing a narrower comparison only hides the second amount.
    choose(amount->popup(), 0);
    EXPECT_TRUE(amount->field2()->isHidden());
    EXPECT_EQ(typed->amount2, *Decimal::fromString(u"5"_s));

    // The same kind again: a new editor, the same value.
    choose(row.conditionButton(), static_cast<int>(Kind::amount));
    EXPECT_EQ(tagCondition->value, typed);
    // The editor is fetched anew because the second choice replaced it. The kept amount appears
    // formatted, hence the comparison through the formatter instead of with the typed "20".
    EXPECT_EQ(editorOf<SmartFoldersAmountView>(&row)->field1()->text(),
              AmountFormatter().text(Decimal(20)));
    // Another kind and back: a fresh default amount.
    choose(row.conditionButton(), static_cast<int>(Kind::status));
    auto status = std::dynamic_pointer_cast<SmartFolderStatusPopupValue>(tagCondition->value);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->selected, SmartFolderStatusValue::newPayments);
    choose(row.conditionButton(), static_cast<int>(Kind::amount));
    auto fresh = std::dynamic_pointer_cast<SmartFolderAmountValue>(tagCondition->value);
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh, typed);
    EXPECT_EQ(fresh->amount1, Decimal());

    // Dates: the separator is no kind, and each kind shows its own fields.
    choose(row.conditionButton(), static_cast<int>(Kind::executionDate));
    auto *dates = editorOf<SmartFoldersDatesView>(&row);
    EXPECT_FALSE(dates->dateItemPopup()->isHidden());
    EXPECT_TRUE(dates->picker1()->isHidden());
    // This index is a position in the popup, where the separator takes up a place as well, so the
    // resulting kind is checked by name.
    choose(dates->popup(), 4);
    auto date = std::dynamic_pointer_cast<SmartFolderDateValue>(tagCondition->value);
    ASSERT_TRUE(date);
    EXPECT_EQ(date->type, SmartFolderDateValue::Kind::isDate);
    EXPECT_TRUE(dates->dateItemPopup()->isHidden());
    EXPECT_FALSE(dates->picker1()->isHidden());
    EXPECT_TRUE(dates->picker2()->isHidden());
    EXPECT_FALSE(dates->calendarButton1()->isHidden());
    EXPECT_TRUE(dates->calendarButton2()->isHidden());
    // The date typed key by key.
    row.show();
    test::typeDate(dates->picker1(), QDate(2024, 3, 31));
    // Converted to local time before taking the day, since a local midnight held in another zone
    // could fall on the neighbouring date.
    EXPECT_EQ(date->date1.toLocalTime().date(), QDate(2024, 3, 31));
    // The calendar button opens on the field's date; the day picked goes into the field.
    dates->calendarButton1()->click();
    auto *calendar = dates->calendarButton1()->findChild<DatePickerPopover *>();
    ASSERT_TRUE(calendar);
    EXPECT_EQ(calendar->picker()->selectedDate(), QDate(2024, 3, 31));
    // Selecting a day in the calendar and handing it to the field are two steps; the commit
    // carries out the second.
    calendar->picker()->setSelectedDate(QDate(2024, 4, 2));
    calendar->commitSelection();
    EXPECT_EQ(date->date1.toLocalTime().date(), QDate(2024, 4, 2));
    EXPECT_EQ(row.actions()->minusButton()->text(), u"\u2013"_s);

    // Every country in the list shows its flag.
    choose(row.conditionButton(), static_cast<int>(Kind::creditorCountry));
    auto *countries = editorOf<SmartFoldersCountryView>(&row);
    QComboBox *countryPopup = countries->countryPopup();
    // With more than 100 entries the loop samples at least three of them: 0, 37 and 74.
    ASSERT_GT(countryPopup->count(), 100);
    for (int index = 0; index < countryPopup->count(); index += 37)
        EXPECT_FALSE(countryPopup->itemIcon(index).isNull())
            << countryPopup->itemText(index).toStdString();
}

// Both payments are 200 and differ only in the trash. With status or amount above 100, both match;
// with the amount alone the trashed one drops out although 200 is above 100, so it is the status
// condition that lifts the trash exclusion.
TEST(CreateSmartFolderViewModel, AStatusConditionLetsTheTrashIn)
{
    test::OrganiseFixture fixture;
    Payment *open = fixture.payment();
    open->setAmount(*Decimal::fromString(u"200"_s));
    Payment *trashed = fixture.payment();
    trashed->setAmount(*Decimal::fromString(u"200"_s));
    trashed->setIsActive(false);

    auto amount = std::make_shared<SmartFolderCondition>(Kind::amount);
    auto over = std::make_shared<SmartFolderAmountValue>();
    over->type = SmartFolderAmountValue::Kind::more;
    over->amount1 = *Decimal::fromString(u"100"_s);
    amount->value = over;
    auto status = std::make_shared<SmartFolderCondition>(Kind::status);
    auto isNew = std::make_shared<SmartFolderStatusPopupValue>();
    isNew->selected = SmartFolderStatusValue::newPayments;
    status->value = isNew;

    CreateSmartFolderViewModel model;
    model.setType(CreateSmartFolderViewModel::Kind::any);
    model.setConditions({status, amount});
    EXPECT_TRUE(model.predicate().evaluate(open));
    EXPECT_TRUE(model.predicate().evaluate(trashed));
    model.setConditions({amount});
    EXPECT_TRUE(model.predicate().evaluate(open));
    EXPECT_FALSE(model.predicate().evaluate(trashed));
    // No condition at all: any shows nothing, all every payment out of the trash.
    model.setConditions({});
    // An empty "any" has nothing that could match, while an empty "all" has nothing that could
    // fail, which leaves just the trash exclusion.
    EXPECT_FALSE(model.predicate().evaluate(open));
    model.setType(CreateSmartFolderViewModel::Kind::all);
    EXPECT_TRUE(model.predicate().evaluate(open));
    EXPECT_FALSE(model.predicate().evaluate(trashed));
}

} // namespace
} // namespace tarnwick
