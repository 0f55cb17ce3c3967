/*
 * Checks the export pane of the preferences, from the fallbacks for folder, file name template and
 * script to what the widgets store. The template exists in two forms, as a string with wildcards
 * in the user defaults and as a row of text and token pieces in the field; a manager translates
 * between them, and the tests compare both sides. The check box, the popups and inserted tokens
 * store at once, while typed text waits until the field loses the focus. Another test draws the
 * pane while it fades in and looks at the colour of the field.
 */
#include "widgetclicks.h"

#include <platform/standardfolders.h>
#include <platform/userdefaults.h>
#include <scripting/exportsettings.h>
#include <preferences/preferencesexportviewcontroller.h>
#include <preferences/preferenceswindow.h>
#include <ui/chooselocationbutton.h>
#include <ui/errortokenfield.h>
#include <ui/templatetokensview.h>
#include <ui/tokenspopover.h>
#include <ui/wildcardtokensfieldmanager.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGraphicsEffect>
#include <QPointer>
#include <QPropertyAnimation>
#include <QTemporaryDir>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

using test::click;

using Piece = WildcardTokensFieldManager::Token;

Piece text(const QString &value)
{
    return Piece::string(value);
}

Piece token(const WildcardToken &wildcard)
{
    return Piece::wildcard(wildcard);
}

class PreferencesExportTest : public ::testing::Test {
protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }
    // The defaults outlive a test, so the four export keys are removed before and after it. The
    // tests can then take an absent key for granted.
    static void clear()
    {
        for (const QString &key :
             {exportKeys::scriptExportDirectory, exportKeys::scriptExportTemplate,
              exportKeys::scriptPath, exportKeys::displayOpenDialogBeforeExporting})
            defaults().remove(key);
    }
    static platform::UserDefaults &defaults() { return platform::UserDefaults::standard(); }

    // The lists are copied into the lambdas, so a pane may ask for its scripts again on a reload
    // after the caller's lists are gone. The folder chooser keeps the folder it was offered and
    // answers with chosenFolder, where an unset value means that the user cancelled.
    PreferencesServices services(QList<Script> builtInList, QList<Script> userList = {})
    {
        PreferencesServices made;
        made.builtInScripts = [builtInList] { return builtInList; };
        made.userScripts = [userList] { return userList; };
        made.chooseFolder = [this](QWidget *, const QString &folder) {
            offeredFolder = folder;
            return chosenFolder;
        };
        return made;
    }

    // The second script has no name of its own; the popup derives "cherry-export" from its path.
    const QList<Script> builtIn = {Script(u"Banana"_s, u"/scripts/banana.js"_s),
                                   Script(std::nullopt, u"/scripts/cherry-export.js"_s)};
    const QList<Script> user = {Script(std::nullopt, u"/home/me/Export/mine.js"_s)};
    std::optional<QString> chosenFolder;
    QString offeredFolder;
};

TEST_F(PreferencesExportTest, theAccessorsTakeEmptyTextsForAbsentOnes)
{
    // The first pass runs without stored values, the second with empty ones. Both must end in the
    // same fallbacks, so a template or path that was cleared does not come through as an empty
    // result.
    for (const bool empty : {false, true}) {
        SCOPED_TRACE(empty);
        if (empty) {
            for (const QString &key : {exportKeys::scriptExportDirectory,
                                       exportKeys::scriptExportTemplate, exportKeys::scriptPath})
                defaults().setValue(key, QString());
        }
        EXPECT_EQ(scriptExportDirectory(),
                  platform::StandardFolders::downloads().value_or(QString()));
        EXPECT_EQ(scriptExportTemplate(), u"Tarnwick ${YEAR}-${MONTH}-${DAY}.txt"_s);
        EXPECT_EQ(scriptPath(builtIn), u"/scripts/banana.js"_s);
        // With no script stored and none built in there is nothing to fall back on, and the result
        // is absent rather than empty.
        EXPECT_EQ(scriptPath(QList<Script>()), std::nullopt);
        EXPECT_FALSE(displayOpenDialogBeforeExporting());
    }
    // A stored path wins over the list even if the list does not contain it.
    defaults().setValue(exportKeys::scriptPath, u"/elsewhere/x.js"_s);
    EXPECT_EQ(scriptPath(builtIn), u"/elsewhere/x.js"_s);
}

TEST_F(PreferencesExportTest, showsTheFallbacks)
{
    PreferencesExportViewController pane(services(builtIn));
    EXPECT_FALSE(pane.checkbox()->isChecked());
    const QString downloads = platform::StandardFolders::downloads().value_or(QString());
    EXPECT_EQ(pane.storageButton()->currentIndex(), 0);
    EXPECT_EQ(pane.storageButton()->currentText(), QFileInfo(downloads).fileName());
    EXPECT_EQ(pane.templateField()->objectValue(),
              (QList<Piece>{text(u"Tarnwick "_s), token(WildcardToken::year()), text(u"-"_s),
                            token(WildcardToken::month()), text(u"-"_s),
                            token(WildcardToken::day()), text(u".txt"_s)}));
    QComboBox *scripts = pane.scriptButton();
    // A heading and the two built-in scripts. The heading cannot be selected, which is why the
    // first script at index 1 is the current one.
    ASSERT_EQ(scripts->count(), 3);
    EXPECT_FALSE(scripts->model()->flags(scripts->model()->index(0, 0)) & Qt::ItemIsEnabled);
    EXPECT_EQ(scripts->currentIndex(), 1);
    EXPECT_EQ(scripts->itemText(2), u"cherry-export"_s);
}

TEST_F(PreferencesExportTest, theFileNameFieldIsNeverDrawnAsABlackBox)
{
    PreferencesWindowController window(services(builtIn));
    PreferencesViewController *panes = window.viewController();
    panes->setAnimationDuration(std::chrono::milliseconds(40));
    window.show();
    // The pane is found by its type, so the order of the tabs may change without touching this
    // test.
    int exportIndex = -1;
    for (int index = 0; index < panes->paneCount(); ++index)
        if (qobject_cast<PreferencesExportViewController *>(panes->pane(index)))
            exportIndex = index;
    ASSERT_GE(exportIndex, 0);
    // The spy has to exist before the tab is switched, or a signal sent during the switch would be
    // missed.
    QSignalSpy fitted(panes, &PreferencesViewController::paneFitted);
    panes->tabBar()->setCurrentIndex(exportIndex);
    ErrorTokenField *field =
        qobject_cast<PreferencesExportViewController *>(panes->currentPane())->templateField();
    // While the window changes its size and the pane fades in, and once it shows.
    const auto fieldColour = [&] {
        const QImage drawn = window.grab().toImage();
        const QRect area(field->mapTo(&window, QPoint(0, 0)), field->size());
        return drawn.pixelColor(area.right() - 6, area.center().y());
    };
    EXPECT_NE(fieldColour(), QColor(Qt::black));
    ASSERT_TRUE(fitted.wait());
    // Every frame of the fade, however few a busy machine draws.
    const QPointer<QWidget> cover = panes->findChild<QWidget *>(u"paneCover"_s);
    ASSERT_NE(cover, nullptr);
    ASSERT_NE(cover->graphicsEffect(), nullptr);
    auto *fade = cover->graphicsEffect()->findChild<QPropertyAnimation *>();
    ASSERT_NE(fade, nullptr);
    int frames = 0;
    // Checking inside valueChanged ties the samples to the steps of the animation instead of to a
    // timer. The animation is also the context object, so the connection ends with it and the
    // references to local variables are not used afterwards.
    QObject::connect(fade, &QVariantAnimation::valueChanged, fade, [&] {
        EXPECT_NE(fieldColour(), QColor(Qt::black)) << frames;
        ++frames;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !cover; }));
    // Without this the test would pass even if no step of the fade had been looked at.
    EXPECT_GT(frames, 0);
    // After the fade the field must reach its proper background colour. The check waits because
    // the last repaint may come a little later.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return fieldColour() == field->palette().color(QPalette::Base); }));
}

TEST_F(PreferencesExportTest, theScriptPopupSelectsAndStoresTheScript)
{
    defaults().setValue(exportKeys::scriptPath, u"/home/me/Export/mine.js"_s);
    PreferencesExportViewController pane(services(builtIn, user));
    QComboBox *scripts = pane.scriptButton();
    // Heading, two built-in, separator, heading, one of the user's.
    ASSERT_EQ(scripts->count(), 6);
    EXPECT_EQ(scripts->currentIndex(), 5);

    pane.show();
    // Starting from the heading at index 0, one press of Down lands on the first built-in script.
    scripts->setCurrentIndex(0);
    QTest::keyClick(scripts, Qt::Key_Down);
    EXPECT_EQ(defaults().value<QString>(exportKeys::scriptPath), u"/scripts/banana.js"_s);

    // A stored script that is not listed leaves the first built-in one shown, and is kept.
    defaults().setValue(exportKeys::scriptPath, u"/gone.js"_s);
    pane.reloadScriptMenu();
    // What is shown and what is stored differ here on purpose: the popup falls back to index 1,
    // but reloading must not overwrite the stored path, so the accessor still returns it.
    EXPECT_EQ(scripts->currentIndex(), 1);
    EXPECT_EQ(scriptPath(builtIn), u"/gone.js"_s);

    // Without scripts nothing can be selected, and the index is -1.
    PreferencesExportViewController empty(services({}));
    EXPECT_EQ(empty.scriptButton()->currentIndex(), -1);
}

TEST_F(PreferencesExportTest, theSwitchAndTheFolderAreStoredAtOnce)
{
    PreferencesExportViewController pane(services(builtIn));
    pane.show();
    click(pane.checkbox());
    EXPECT_EQ(defaults().value<bool>(exportKeys::displayOpenDialogBeforeExporting), true);

    QComboBox *folder = pane.storageButton();
    // A cancelled choice stores nothing and shows the folder again.
    QTest::keyClick(folder, Qt::Key_End);
    EXPECT_EQ(offeredFolder, scriptExportDirectory());
    EXPECT_FALSE(defaults().contains(exportKeys::scriptExportDirectory));
    EXPECT_EQ(folder->currentIndex(), 0);

    QTemporaryDir chosen;
    chosenFolder = chosen.path();
    QTest::keyClick(folder, Qt::Key_End);
    EXPECT_EQ(defaults().value<QString>(exportKeys::scriptExportDirectory), chosen.path());
    // After the choice the popup returns from the last item to the first, which now carries the
    // name of the new folder.
    EXPECT_EQ(folder->currentIndex(), 0);
    EXPECT_EQ(folder->currentText(), QFileInfo(chosen.path()).fileName());
}

TEST_F(PreferencesExportTest, theTemplateIsStoredWhenATokenIsInsertedOrTheFieldIsLeft)
{
    defaults().setValue(exportKeys::scriptExportTemplate, u"Q${QUARTER}_${DAY}"_s);
    PreferencesExportViewController pane(services(builtIn));
    ErrorTokenField *field = pane.templateField();
    // A wildcard the pane does not offer stays text, and is kept as it was.
    EXPECT_EQ(field->objectValue(),
              (QList<Piece>{text(u"Q${QUARTER}_"_s), token(WildcardToken::day())}));
    pane.show();
    pane.activateWindow();
    // The template is stored when the field loses the focus, and focus moves properly only in an
    // active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&pane));

    field->setFocus();
    field->moveCursor(QTextCursor::End);
    // The comma is ordinary text here: it does not end a piece, and ",a" is found as a single
    // piece below.
    QTest::keyClicks(field, u",a"_s);
    // Typing alone stores nothing yet.
    EXPECT_EQ(defaults().value<QString>(exportKeys::scriptExportTemplate), u"Q${QUARTER}_${DAY}"_s);
    // Moving the focus to the check box is what leaves the field.
    pane.checkbox()->setFocus();
    EXPECT_EQ(defaults().value<QString>(exportKeys::scriptExportTemplate),
              u"Q${QUARTER}_${DAY},a"_s);
    EXPECT_EQ(field->objectValue().last(), text(u",a"_s));

    // The wildcard button offers day, month and year and inserts the one chosen at the caret.
    field->setFocus();
    // The caret goes to the start so that the result shows where the token was inserted.
    field->moveCursor(QTextCursor::Start);
    click(pane.templateButton());
    auto *popover = pane.templateButton()->findChild<TokensPopover *>();
    ASSERT_TRUE(popover);
    EXPECT_EQ(popover->tokens(), (QList<WildcardToken>{WildcardToken::day(), WildcardToken::month(),
                                                       WildcardToken::year()}));
    // The third button is the year, following the order of the tokens checked above. This
    // insertion is stored without leaving the field.
    popover->tokensView()->buttons().at(2)->click();
    EXPECT_EQ(defaults().value<QString>(exportKeys::scriptExportTemplate),
              u"${YEAR}Q${QUARTER}_${DAY},a"_s);
    // Text typed right after a token stays text.
    field->setFocus();
    QTest::keyClicks(field, u"-"_s);
    // The hyphen joins the text that follows it, so four pieces remain: the year, "-Q${QUARTER}_",
    // the day and ",a".
    EXPECT_EQ(pane.templateDelegate()->text(), u"${YEAR}-Q${QUARTER}_${DAY},a"_s);
    EXPECT_EQ(field->objectValue().size(), 4);
}

TEST_F(PreferencesExportTest, splitsTemplatesIntoTextAndTokens)
{
    // The day is left out of the offer, and neither template uses it. Which wildcards become
    // tokens depends on this list, not on their form alone.
    const QList<WildcardToken> offered = {WildcardToken::month(), WildcardToken::year()};
    EXPECT_EQ(WildcardTokensFieldManager::tokens(u"Zahlung ${MONTH}/${YEAR}"_s, offered),
              (QList<Piece>{text(u"Zahlung "_s), token(WildcardToken::month()), text(u"/"_s),
                            token(WildcardToken::year())}));
    // Two tokens without text between them stay two, and no empty piece is put in between.
    EXPECT_EQ(WildcardTokensFieldManager::tokens(u"${YEAR}${YEAR}"_s, offered),
              (QList<Piece>{token(WildcardToken::year()), token(WildcardToken::year())}));
    EXPECT_TRUE(WildcardTokensFieldManager::tokens(QString(), offered).isEmpty());

    ErrorTokenField field;
    WildcardTokensFieldManager manager;
    // The manager works on a field outside any pane as well. Its text is read from the field's
    // pieces, so the pieces set below come back as one template string.
    manager.setTokenField(&field);
    field.setObjectValue(
        {token(WildcardToken::year()), token(WildcardToken::year()), text(u"x"_s)});
    EXPECT_EQ(field.objectValue().size(), 3);
    EXPECT_EQ(manager.text(), u"${YEAR}${YEAR}x"_s);
}

TEST_F(PreferencesExportTest, copiedPastedAndTypedWildcardsBecomeTokens)
{
    PreferencesExportViewController pane(services(builtIn));
    ErrorTokenField *field = pane.templateField();
    pane.show();
    pane.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&pane));
    field->setFocus();

    // The default template copied and pasted behind itself doubles, tokens and all.
    field->selectAll();
    field->copy();
    // The caret is moved to the end first, which also drops the selection; otherwise the paste
    // would replace the text instead of adding to it.
    field->moveCursor(QTextCursor::End);
    field->paste();
    EXPECT_EQ(pane.templateDelegate()->text(), scriptExportTemplate() + scriptExportTemplate());
    // ".txt" and "Tarnwick " meet in one plain piece.
    EXPECT_EQ(field->objectValue().size(), 13);

    field->setObjectValue({});
    QTest::keyClicks(field, u"Export ${MONTH"_s);
    // As long as the closing brace is missing, the wildcard is plain text and forms one piece with
    // "Export ". The brace completes it, and the piece is split into text and token.
    EXPECT_EQ(field->objectValue().size(), 1);
    QTest::keyClicks(field, u"}"_s);
    EXPECT_EQ(field->objectValue(),
              (QList<Piece>{text(u"Export "_s), token(WildcardToken::month())}));
    // The token made by typing is stored as its wildcard text once the field is left.
    pane.checkbox()->setFocus();
    EXPECT_EQ(defaults().value<QString>(exportKeys::scriptExportTemplate), u"Export ${MONTH}"_s);
}

} // namespace
} // namespace tarnwick
