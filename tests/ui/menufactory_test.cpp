/*
 * Checks how the menu bar built by MenuFactory works with a MenuDispatcher. When a menu emits
 * aboutToShow, its actions take their enabled state from the dispatcher; when triggered, they hand
 * it their item name. The dispatcher asks the window target, then the active document's target,
 * then the program's own actions. Two stub targets write down what they perform, so the tests can
 * read that order off their lists. No popup is opened: aboutToShow is emitted by hand, and state
 * changed afterwards stays unseen by the actions until the next emission.
 */
#include <ui/menufactory.h>
#include <ui/mnemonics.h>
#include <resources/localizedstrings.h>

#include <QAction>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

// Without a valid account the answer is false, even for a window item with inherited true. With
// one, windowItemTag gives true although inherited is false, while tag 0 passes the inherited
// answer through.
TEST(DocumentMenuItems, NothingBeforeACompleteAccountThenWindowItemsAlways)
{
    // The fields are filled by position: the three arguments in the order validateDocumentItem
    // takes them, then the expected result.
    struct Case {
        bool validAccount;
        int tag;
        bool inherited;
        bool enabled;
    };
    for (const Case c : {Case{false, windowItemTag, true, false}, Case{false, 0, true, false},
                         Case{true, windowItemTag, false, true}, Case{true, 0, false, false},
                         Case{true, 0, true, true}})
        EXPECT_EQ(validateDocumentItem(c.validAccount, c.tag, c.inherited), c.enabled)
            << c.validAccount << " " << c.tag << " " << c.inherited;
}

// Stands in for a document that knows one item. For other names perform returns false and validate
// returns nullopt, which the dispatcher takes as "not mine" and goes on to the next one asked. A
// false from validate is a real answer and ends the search.
class Target final : public MenuTarget {
public:
    bool perform(const QString &item) override
    {
        if (item != u"newPayment")
            return false;
        performed.append(item);
        return true;
    }
    std::optional<bool> validate(const QString &item, int tag) override
    {
        if (item != u"newPayment")
            return std::nullopt;
        // Inherited is passed as false, so with a valid account the result hangs on the tag. The
        // item turning enabled in the test below therefore also shows that the factory gives
        // newPayment the window tag.
        return validateDocumentItem(validAccount, tag, false);
    }
    QStringList performed;
    bool validAccount = false;
};

TEST(MenuDispatcher, TheActiveDocumentFirstThenTheProgram)
{
    MenuDispatcher dispatcher;
    QStringList program;
    dispatcher.setApplicationAction(u"about"_s, [&] { program.append(u"about"_s); });
    // The program registers the same item the document knows, so the two lists show which of them
    // was reached.
    dispatcher.setApplicationAction(u"newPayment"_s, [&] { program.append(u"newPayment"_s); });
    Target target;
    MenuTarget *active = nullptr;
    // The dispatcher gets a callable, not a pointer. It reads active when it needs a target, so
    // assigning the variable later switches the document without another call to the dispatcher.
    dispatcher.setActiveTarget([&] { return active; });

    QWidget window;
    QMenuBar *bar = MenuFactory::makeMenuBar(&window, dispatcher);
    // The actions carry the item name as their object name, which is how they are found here.
    auto *newPayment = bar->findChild<QAction *>(u"newPayment"_s);
    auto *about = bar->findChild<QAction *>(u"about"_s);
    auto *print = bar->findChild<QAction *>(u"print"_s);
    ASSERT_TRUE(newPayment && about && print);
    // An action's parent is the menu that holds it, and that menu's aboutToShow is what renews the
    // action's state.
    auto *payments = qobject_cast<QMenu *>(newPayment->parent());
    ASSERT_NE(payments, nullptr);

    // No document: the program answers what it knows; the rest is disabled.
    Q_EMIT payments->aboutToShow();
    EXPECT_TRUE(newPayment->isEnabled());
    newPayment->trigger();
    EXPECT_EQ(program, QStringList{u"newPayment"_s});

    active = &target;
    Q_EMIT payments->aboutToShow();
    // The program could still perform newPayment, but the document's false wins over it.
    EXPECT_FALSE(newPayment->isEnabled());
    target.validAccount = true;
    // Target sends no signal when validAccount changes, so the menu has to be announced again
    // before the action can follow.
    Q_EMIT payments->aboutToShow();
    EXPECT_TRUE(newPayment->isEnabled());
    newPayment->trigger();
    about->trigger();
    EXPECT_EQ(target.performed, QStringList{u"newPayment"_s});
    // The first entry dates from the run without a document. The second newPayment stopped at the
    // target, while "about", refused there, fell through to the program.
    EXPECT_EQ(program, (QStringList{u"newPayment"_s, u"about"_s}));
    // Neither the target nor the program knows "print", and an item nobody knows is disabled.
    EXPECT_FALSE(dispatcher.validate(u"print"_s, 0));
}

// A window that answers "delete" for its own selection and knows nothing else.
class WindowTarget final : public MenuTarget {
public:
    bool perform(const QString &item) override
    {
        if (item != u"delete")
            return false;
        performed.append(item);
        return true;
    }
    std::optional<bool> validate(const QString &item, int) override
    {
        if (item != u"delete")
            return std::nullopt;
        // Without a selection this is a definite false, not nullopt, so the item is disabled
        // instead of being offered to the document.
        return hasSelection;
    }
    QStringList performed;
    bool hasSelection = false;
};

// Both targets are set here, and their items do not overlap: "delete" is known to the window alone
// and "newPayment" to the document alone.
TEST(MenuDispatcher, TheWindowAnswersBeforeItsDocument)
{
    MenuDispatcher dispatcher;
    Target document;
    document.validAccount = true;
    WindowTarget window;
    dispatcher.setActiveTarget([&]() -> MenuTarget * { return &document; });
    dispatcher.setWindowTarget([&]() -> MenuTarget * { return &window; });

    EXPECT_FALSE(dispatcher.validate(u"delete"_s, 0));
    window.hasSelection = true;
    EXPECT_TRUE(dispatcher.validate(u"delete"_s, 0));
    dispatcher.perform(u"delete"_s);
    EXPECT_EQ(window.performed, QStringList{u"delete"_s});
    // What the window does not know still reaches the document.
    EXPECT_TRUE(dispatcher.validate(u"newPayment"_s, windowItemTag));
    // The window's perform returns false for this name and leaves its own list as it was; that
    // refusal sends the item on.
    dispatcher.perform(u"newPayment"_s);
    EXPECT_EQ(document.performed, QStringList{u"newPayment"_s});
}

TEST(MenuFactory, TitlesComeFromTheStringsTableAndHelpIsLast)
{
    QWidget window;
    MenuDispatcher dispatcher;
    QMenuBar *bar = MenuFactory::makeMenuBar(&window, dispatcher);
    const QList<QAction *> menus = bar->actions();
    // Stops the test on a mismatch, because first() and last() below need a bar that is not empty.
    ASSERT_EQ(menus.size(), MenuFactory::menus().size());
    EXPECT_EQ(menus.first()->text(), LocalizedStrings::lookup(u"general.menu.file"_s));
    EXPECT_EQ(menus.last()->text(), LocalizedStrings::lookup(u"general.menu.help"_s));
    auto *version = menus.last()->menu()->findChild<QAction *>(u"about_version"_s);
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->text(), LocalizedStrings::lookup(u"general.menu.help.about_version"_s));
    for (const MenuFactory::Menu &menu : MenuFactory::menus()) {
        for (const MenuFactory::Item &item : menu.items) {
            if (!item.name.isEmpty()) {
                // A title equal to its key counts as missing from the strings table. The key is
                // printed because the loops run through all the menus and the failing line alone
                // would not tell which item it was.
                EXPECT_NE(LocalizedStrings::lookup(item.key), item.key) << item.key.toStdString();
            }
        }
    }
    // Lists are compared, so the order counts as well as the names: a new window item needs its
    // entry here at the same place.
    EXPECT_EQ(MenuFactory::windowItems(),
              (QStringList{u"csvImportAction"_s, u"showPresets"_s, u"newPayment"_s,
                           u"showPayments"_s, u"qrImportSelectFile"_s, u"qrImportScanFromCamera"_s,
                           u"showPaymentInstructions"_s, u"showPaymentTemplates"_s,
                           u"showDebitAccounts"_s, u"showTags"_s}));
}

// Alt and a letter opens a menu of the menu bar, or takes an item of the menu open: no letter
// twice, and Alt+H is Help in both languages ("Zahlungsdateien" once took its H).
TEST(MenuFactory, EveryMenuAndItemHasALetterOfItsOwn)
{
    // The default locale belongs to the whole process. It is kept here and put back at the end, or
    // later tests would run in the last language of the loop.
    const QLocale previous;
    for (const char *language : {"de_CH", "en_US"}) {
        SCOPED_TRACE(language);
        // Set before the bar is built, so that its titles are looked up in this language.
        QLocale::setDefault(QLocale(QString::fromLatin1(language)));
        QWidget window;
        MenuDispatcher dispatcher;
        QMenuBar *bar = MenuFactory::makeMenuBar(&window, dispatcher);
        // Letters are given out per level: once for the titles in the bar, then separately for the
        // items of one menu. The same letter may thus serve a title and an item, or items in two
        // different menus.
        assignMnemonics(&window);
        QList<QChar> titles;
        for (QAction *menu : bar->actions()) {
            SCOPED_TRACE(menu->text().toStdString());
            const QChar letter = mnemonicOf(menu->text());
            EXPECT_FALSE(letter.isNull());
            EXPECT_FALSE(titles.contains(letter));
            titles.append(letter);
            assignMnemonics(menu->menu());
            QList<QChar> items;
            for (QAction *item : menu->menu()->actions()) {
                if (item->isSeparator())
                    continue;
                const QChar itemLetter = mnemonicOf(item->text());
                // Unlike a title, an item may go without a letter. Null is let through before the
                // search, since a second item without one would otherwise count as a duplicate.
                EXPECT_TRUE(itemLetter.isNull() || !items.contains(itemLetter))
                    << item->text().toStdString();
                items.append(itemLetter);
            }
        }
        EXPECT_EQ(mnemonicOf(bar->actions().last()->text()), u'h');
    }
    QLocale::setDefault(previous);
}

TEST(MenuFactory, OpenRecentListsTheFilesOpensOneAndClearsTheList)
{
    QStringList recent{u"/home/anna/Firma.tarnwick"_s, u"/home/anna/Verein.tarnwick"_s};
    QStringList opened;
    MenuDispatcher dispatcher;
    // The three callables list the files, open one and clear the list, in that order. They capture
    // the test's variables by reference, so clearing recent shows up the next time the submenu
    // asks for the list.
    dispatcher.setRecentDocuments({[&recent] { return recent; },
                                   [&opened](const QString &path) { opened.append(path); },
                                   [&recent] { recent.clear(); }});
    QWidget window;
    QMenuBar *bar = MenuFactory::makeMenuBar(&window, dispatcher);
    auto *submenu = bar->findChild<QMenu *>(MenuFactory::openRecentItem.toString());
    ASSERT_NE(submenu, nullptr);
    EXPECT_EQ(submenu->title(), LocalizedStrings::lookup(u"general.menu.file.open_recent"_s));
    auto *file = bar->findChild<QMenu *>(u"general.menu.file"_s);
    ASSERT_NE(file, nullptr);
    // Being found below the bar does not prove where the submenu hangs; its menuAction among the
    // File menu's actions does.
    EXPECT_TRUE(file->actions().contains(submenu->menuAction()));

    Q_EMIT submenu->aboutToShow();
    QStringList titles;
    for (const QAction *action : submenu->actions())
        titles.append(action->text());
    const QString clear = LocalizedStrings::lookup(u"general.menu.file.clear_recent"_s);
    // Titles drop the folder and the suffix, so "/home/anna/Firma.tarnwick" becomes "Firma". The
    // empty string is the separator before the clear item.
    EXPECT_EQ(titles, (QStringList{u"Firma"_s, u"Verein"_s, QString(), clear}));
    submenu->actions().at(1)->trigger();
    // Opening hands over the full path, although the title shows just "Verein".
    EXPECT_EQ(opened, QStringList{u"/home/anna/Verein.tarnwick"_s});
    submenu->actions().last()->trigger();
    EXPECT_TRUE(recent.isEmpty());
    // Opened again, the menu has nothing to offer and nothing to clear.
    Q_EMIT submenu->aboutToShow();
    // The submenu is rebuilt when it is about to show: the four actions of the first time have
    // become two, with no file entry left over.
    ASSERT_EQ(submenu->actions().size(), 2);
    EXPECT_FALSE(submenu->actions().last()->isEnabled());
}

TEST(MenuFactory, FullScreenTogglesTheWindowInFrontAndTheLicenceItemOpensItsPage)
{
    bool licenceOpened = false;
    MenuDispatcher dispatcher;
    dispatcher.setApplicationAction(u"openLicenseAgreement"_s, [&] { licenceOpened = true; });
    QWidget window;
    QMenuBar *bar = MenuFactory::makeMenuBar(&window, dispatcher);
    window.show();
    window.activateWindow();
    // Full screen acts on the window in front, so the test cannot go on until this one is really
    // active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    auto *fullScreen = bar->findChild<QAction *>(MenuFactory::fullScreenItem.toString());
    ASSERT_NE(fullScreen, nullptr);
    auto *view = qobject_cast<QMenu *>(fullScreen->parent());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->objectName(), u"general.menu.view"_s);
    EXPECT_EQ(fullScreen->shortcut(), QKeySequence(QKeySequence::FullScreen));
    Q_EMIT view->aboutToShow();
    EXPECT_TRUE(fullScreen->isEnabled());
    EXPECT_EQ(fullScreen->text(),
              LocalizedStrings::lookup(u"general.menu.view.enter_full_screen"_s));
    fullScreen->trigger();
    EXPECT_TRUE(window.isFullScreen());
    // The text follows the window's state when the menu is about to show, not at the moment of the
    // trigger, hence the second emission before reading it.
    Q_EMIT view->aboutToShow();
    EXPECT_EQ(fullScreen->text(),
              LocalizedStrings::lookup(u"general.menu.view.exit_full_screen"_s));
    fullScreen->trigger();
    EXPECT_FALSE(window.isFullScreen());

    auto *licence = bar->findChild<QAction *>(u"openLicenseAgreement"_s);
    ASSERT_NE(licence, nullptr);
    EXPECT_EQ(licence->text(), LocalizedStrings::lookup(u"general.menu.help.license_agreement"_s));
    EXPECT_EQ(licence->parent(), bar->actions().last()->menu());
    // Help never emitted aboutToShow here. A disabled QAction ignores trigger(), so this also
    // relies on the item being enabled from the start.
    licence->trigger();
    EXPECT_TRUE(licenceOpened);
}

} // namespace
} // namespace tarnwick
