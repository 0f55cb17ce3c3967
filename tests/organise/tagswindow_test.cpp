/*
 * Drives a tag list window through its controllers and compares the rows it lists, the tags its
 * context stores, and the alerts and beeps it raises. The fixture hands the list controller a
 * context, an alert presenter and a beep, so the outcomes can be counted. Tests mostly insert tags
 * straight into the context, call fetch() to list them, and then act by key presses or window
 * calls. A name editor commits from the event loop, so events must run before its result is read.
 */
#include <support/rules/organisefixture.h>

#include <model/organisingentities.h>
#include <organise/tagsarraycontroller.h>
#include <organise/tagswindowcontroller.h>
#include <platform/notificationcenter.h>
#include <resources/localizedstrings.h>
#include <rules/paymentviewmodel.h>
#include <ui/alertdescription.h>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

class TagsWindow : public ::testing::Test {
protected:
    TagsWindow()
    {
        m_window.listController()->setManagedObjectContext(&m_fixture.context());
        // Alerts are kept in a list, so a test can read their text and buttons and count them.
        m_window.listController()->setAlertPresenter(
            [this](const AlertDescription &alert) { m_alerts.append(alert); });
        m_window.listController()->setBeep([this] { ++m_beeps; });
        // In Fatal mode a model that breaks the rules of item models ends the process at once, at
        // the change that broke them.
        m_tester = std::make_unique<QAbstractItemModelTester>(
            &tags(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    }

    // Stores the name exactly as given, outer spaces included, without passing through the editor
    // and its duplicate check.
    Tag *tag(const QString &name)
    {
        Tag *made = Tag::insertNew(m_fixture.context());
        made->setStringValue(name);
        return made;
    }
    TagsViewController &list() const { return *m_window.listController(); }
    TagsArrayController &tags() const { return *list().arrayController(); }
    // Names come in row order and are not sorted here, so comparing them also checks the order of
    // the list.
    QStringList shownNames() const
    {
        QStringList names;
        for (int row = 0; row < tags().rowCount(); ++row)
            names.append(tags().index(row, 0).data().toString());
        return names;
    }
    // Reads the context rather than the list, so tags hidden by a search are found too. A failed
    // fetch gives an empty list, just as having no tags does.
    QList<Tag *> storedTags() const
    {
        QList<Tag *> found;
        if (auto fetched = m_fixture.context().fetch(Tag::fetchRequest()))
            for (platform::ManagedObject *object : *fetched)
                found.append(dynamic_cast<Tag *>(object));
        return found;
    }
    // The selection is set by object, so each row must exist when this is called.
    void select(const QList<int> &rows)
    {
        QList<platform::ManagedObject *> objects;
        for (int row : rows)
            objects.append(tags().objectAt(row));
        tags().setSelectedObjects(objects);
    }
    /// Types \a name into the editor of \a row and presses Return.
    QLineEdit *rename(int row, const QString &name)
    {
        list().editRow(row);
        auto *editor =
            qobject_cast<QLineEdit *>(list().tableView()->indexWidget(tags().index(row, 0)));
        EXPECT_NE(editor, nullptr);
        if (!editor)
            return nullptr;
        // The typed name replaces the old one instead of being added to it.
        editor->selectAll();
        QTest::keyClicks(editor, name);
        QTest::keyClick(editor, Qt::Key_Return);
        // The editor commits and closes from the event loop.
        QCoreApplication::processEvents();
        return editor;
    }
    // The view hands out an open editor as the index widget of its cell, so any widget in column 0
    // means that a name is being edited.
    bool isEditing() const
    {
        for (int row = 0; row < tags().rowCount(); ++row)
            if (list().tableView()->indexWidget(tags().index(row, 0)))
                return true;
        return false;
    }

    // Members are destroyed in reverse order: first the tester, then the window with the model it
    // watches, and the context last.
    test::OrganiseFixture m_fixture;
    TagsWindowController m_window;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
    QList<AlertDescription> m_alerts;
    int m_beeps = 0;
};

TEST_F(TagsWindow, NewTagsTakeTheFirstFreeDefaultNameAndOnlyTheFirstIsAnnounced)
{
    int announced = 0;
    platform::NotificationCenter::defaultCenter().addObserver(
        paymentNotifications::didCreateTag, nullptr, &m_window,
        [&announced](const platform::Notification &) { ++announced; });
    const QString untitled = LocalizedStrings::lookup(u"tags.untitled"_s);
    for (int i = 0; i < 3; ++i) {
        m_window.createNewItem()->trigger();
        // Each new tag is selected and its name is in editing.
        EXPECT_TRUE(isEditing());
        // Each new tag lands in the next row and is selected alone: the third one, with i = 2,
        // gives {2}.
        EXPECT_EQ(tags().selectionIndexes(), QList<int>{i});
    }
    // Pending events run before the count, so that an announcement delivered late would be
    // noticed.
    QCoreApplication::processEvents();
    EXPECT_EQ(announced, 1);
    QStringList stored;
    for (Tag *tag : storedTags())
        stored.append(tag->stringValue().value_or(QString()));
    stored.sort();
    EXPECT_EQ(stored, (QStringList{untitled, untitled + u" 1"_s, untitled + u" 2"_s}));
}

TEST_F(TagsWindow, DefaultNamesAndDuplicatesLookOnlyAtTheListedTags)
{
    const QString untitled = LocalizedStrings::lookup(u"tags.untitled"_s);
    tag(untitled);
    tag(u"Bank"_s);
    tags().fetch();
    m_window.search(u"ban"_s);
    ASSERT_EQ(shownNames(), QStringList{u"Bank"_s});
    // The hidden tag's name is free as far as the list can tell.
    EXPECT_FALSE(list().isNameInUse(0, untitled));
    // The new tag takes the plain default name although a stored tag has it already, and it is
    // listed although the name does not match "ban".
    m_window.addNewTag();
    EXPECT_EQ(shownNames(), (QStringList{u"Bank"_s, untitled}));
}

TEST_F(TagsWindow, RenamingRefusesTheNameOfAnotherTag)
{
    tag(u"Bank"_s);
    Tag *rent = tag(u" Rent "_s);
    tags().fetch();
    // Names are shown without their outer spaces. The row order matters below: Rent is row 0, the
    // row each rename edits.
    ASSERT_EQ(shownNames(), (QStringList{u"Rent"_s, u"Bank"_s}));

    // Another tag's name: the alert shows and the cell stays in editing.
    rename(0, u" Bank"_s);
    // " Bank" counts as Bank because outer spaces are ignored in the comparison.
    ASSERT_EQ(m_alerts.size(), 1);
    EXPECT_EQ(m_alerts.first().messageText,
              LocalizedStrings::lookup(u"tags.error.duplicate.title"_s));
    EXPECT_EQ(m_alerts.first().informativeText,
              LocalizedStrings::lookup(u"tags.error.duplicate.message"_s));
    EXPECT_EQ(m_alerts.first().buttons,
              QStringList{LocalizedStrings::lookup(u"general.button.ok"_s)});
    EXPECT_TRUE(isEditing());
    EXPECT_EQ(rent->stringValue(), u" Rent "_s);
    // Escape drops the refused text, so the next rename starts with no editor open.
    QTest::keyClick(list().tableView()->indexWidget(tags().index(0, 0)), Qt::Key_Escape);
    EXPECT_FALSE(isEditing());
    EXPECT_EQ(rent->stringValue(), u" Rent "_s);

    // Its own name with spaces around it, and a name differing in letter case, are taken.
    rename(0, u"  Rent  "_s);
    EXPECT_FALSE(isEditing());
    EXPECT_EQ(rent->stringValue(), u"Rent"_s);
    // Accepted beside "Bank", so the duplicate check heeds letter case. The tag is still in row 0
    // after its previous rename.
    rename(0, u"bank"_s);
    EXPECT_FALSE(isEditing());
    EXPECT_EQ(rent->stringValue(), u"bank"_s);
    EXPECT_EQ(m_alerts.size(), 1);
}

TEST_F(TagsWindow, SearchMatchesPartsOfNamesWhateverTheirCaseAndAccents)
{
    for (const QString &name : {u"Bank"_s, u"bank"_s, u"\u00C9cole"_s, u"Miete"_s})
        tag(name);
    tags().fetch();
    const struct {
        QString typed;
        QStringList shown;
    } cases[] = {
        // In the order of the user's language: École with the E, not after Miete.
        {u"ank"_s, {u"bank"_s, u"Bank"_s}},
        {u"e"_s, {u"\u00C9cole"_s, u"Miete"_s}},
        {u""_s, {u"bank"_s, u"Bank"_s, u"\u00C9cole"_s, u"Miete"_s}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // Setting the text searches at once, with no timer to wait for. Each search starts from
        // all the tags, not from the previous result.
        m_window.searchItem()->setText(c.typed);
        EXPECT_EQ(shownNames(), c.shown);
    }
}

TEST_F(TagsWindow, ContextDeleteTakesTheSelectionOrTheClickedTagAlone)
{
    for (const QString &name : {u"A"_s, u"B"_s, u"C"_s, u"D"_s})
        tag(name);
    tags().fetch();
    select({0, 1});

    // Outside the selection: only the clicked tag goes.
    m_window.removeClicked(3);
    EXPECT_EQ(shownNames(), (QStringList{u"A"_s, u"B"_s, u"C"_s}));
    // Inside it: the whole selection goes.
    m_window.removeClicked(1);
    // Row 1 is B, which is still selected together with A after D has gone, so both are removed
    // and C is left.
    EXPECT_EQ(shownNames(), QStringList{u"C"_s});
    QStringList stored;
    for (Tag *tag : storedTags())
        stored.append(*tag->stringValue());
    EXPECT_EQ(stored, QStringList{u"C"_s});

    // Outside any row the menu offers only to create.
    QMenu menu;
    m_window.buildContextMenu(&menu, -1);
    ASSERT_EQ(menu.actions().size(), 1);
    EXPECT_EQ(menu.actions().first()->text(), LocalizedStrings::lookup(u"general.button.create"_s));
    m_window.buildContextMenu(&menu, 0);
    EXPECT_EQ(menu.actions().size(), 3);
}

TEST_F(TagsWindow, DeleteKeyRemovesTheSelectionOrBeeps)
{
    tag(u"A"_s);
    tag(u"B"_s);
    tags().fetch();
    QTableView *table = list().tableView();
    EXPECT_FALSE(m_window.editItem()->isEnabled());
    EXPECT_FALSE(m_window.trashItem()->isEnabled());

    // Nothing is selected yet, so the key only beeps and both tags stay.
    QTest::keyClick(table, Qt::Key_Delete);
    EXPECT_EQ(m_beeps, 1);
    EXPECT_EQ(storedTags().size(), 2);

    select({1});
    EXPECT_TRUE(m_window.editItem()->isEnabled());
    EXPECT_TRUE(m_window.trashItem()->isEnabled());
    // Backspace deletes just as Delete does, and the beep count stays at 1.
    QTest::keyClick(table, Qt::Key_Backspace);
    EXPECT_EQ(m_beeps, 1);
    EXPECT_EQ(shownNames(), QStringList{u"A"_s});
    ASSERT_EQ(storedTags().size(), 1);
    EXPECT_FALSE(m_window.trashItem()->isEnabled());
}

TEST_F(TagsWindow, AFirstTagMadeElsewhereIsFetched)
{
    tag(u"A"_s);
    QCoreApplication::processEvents();
    const int before = tags().rowCount();
    // Fetched again on the notification: appended already from the context, and now sorted.
    tag(u"0"_s);
    // "0" sorts before "A", so a tag merely appended would stand last. The expected order
    // therefore proves the new fetch.
    platform::NotificationCenter::defaultCenter().post(paymentNotifications::didCreateTag,
                                                       &m_fixture);
    EXPECT_EQ(before, 1);
    EXPECT_EQ(shownNames(), (QStringList{u"0"_s, u"A"_s}));
}

} // namespace
} // namespace tarnwick
