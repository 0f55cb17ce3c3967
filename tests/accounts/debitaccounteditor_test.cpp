/*
 * Drives the two-step debit account editor through its widgets and compares fields, model, account
 * and undo stack after each action. The fixture creates an account and, in open(), an editor over
 * it; its helpers find widgets by object name, type into them and wait for the bank look-up, which
 * answers later than the typing. completeAccountStep fills the first step and goes on to the
 * processing step, where format, template, folder and fee account are set. With autoSave an edit
 * reaches the account at once, without it only when the editor saves. Tests that need another
 * window or an earlier hook build the editor themselves instead of calling open().
 */
#include <support/rules/accountsfixture.h>

#include <accounts/debitaccountcontainerviewcontroller.h>
#include <accounts/debitaccountviewcontroller.h>
#include <accounts/debitaccountwindowcontroller.h>
#include <accounts/processinginfoviewcontroller.h>
#include <entry/citiesautocompletion.h>
#include <model/address.h>
#include <model/debitaccount.h>
#include <platform/undomanager.h>
#include <platform/userdefaults.h>
#include <resources/localizedstrings.h>
#include <rules/debitaccountviewmodel.h>
#include <ui/chooselocationbutton.h>
#include <ui/errortextfield.h>
#include <ui/errortokenfield.h>
#include <ui/errorview.h>
#include <ui/listpopupview.h>
#include <ui/wildcardtokensfieldmanager.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

using Error = DebitAccountValidator::Error;

// Characters five to nine, 04835, are the clearing number by which the bank is found in the
// fixture's master data.
const QString creditSuisse = u"CH5204835012345671000"_s;
/// A valid IBAN of the clearing number 762, which the settings let choose a format.
const QString zurich = u"CH9300762011623852957"_s;

/// A set-up editor in a window of its own, over an account of a document, with the bank master
/// data of the fixture.
class DebitAccountEditorTest : public ::testing::Test {
protected:
    // User defaults outlive a test: a sheet turned off in one would be missing in the next, and a
    // remembered folder would carry over. The country starts as DE so that a test can see the
    // account step replace it with CH.
    DebitAccountEditorTest()
    {
        platform::UserDefaults::standard().remove(u"dont_show_error_sheet"_s);
        platform::UserDefaults::standard().remove(u"debitAccountFileLocation"_s);
        account->address()->setCountryCode(u"DE"_s);
    }

    // Whatever the editor is to find when it opens, such as a stored format or a missing folder,
    // has to be set on the account before this call. The folder chooser is replaced, so choosing a
    // folder gives the temporary one without a dialog.
    void open(bool autoSave = true)
    {
        auto *layout = new QVBoxLayout(&window);
        editor = new DebitAccountContainerViewController(&window);
        layout->addWidget(editor);
        auto *model = new DebitAccountViewModel(account, &document.context());
        // Set before the editor gets the model, because opening can already write through it: an
        // account without a browser receives the system's.
        model->autoSave = autoSave;
        editor->setModel(model);
        editor->setCompletion([this] { ++completions; });
        editor->setWillCancel([this] { ++cancels; });
        editor->processingStep()->setFolderChooser(
            [this](QWidget *, const QString &) { return folder.path(); });
        window.show();
    }

    // The search needs both the name and the type to match. A miss is reported with the name, but
    // the expectation does not end the test, and the caller gets the null pointer.
    template<class T = ErrorTextField>
    T *control(QWidget *step, const QString &name) const
    {
        T *found = step->findChild<T *>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    ErrorTextField *field(const QString &name) const
    {
        return control(editor->accountStep(), name);
    }
    ErrorTextField *processingField(const QString &name) const
    {
        return control(editor->processingStep(), name);
    }
    ErrorTokenField *templateField() const
    {
        return control<ErrorTokenField>(editor->processingStep(), u"fileTemplateField"_s);
    }
    /// Replaces the template by typing, and leaves the field.
    void typeTemplate(const QString &text) const
    {
        ErrorTokenField *field = templateField();
        field->setFocus();
        field->selectAll();
        for (const QChar character : text)
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(character),
                                Qt::NoModifier);
        // Taking the focus away ends the editing of the template; the button is focused, not
        // clicked, so the step stays open.
        editor->processingStep()->continueButton()->setFocus();
    }
    QPushButton *button(QWidget *step, const QString &name) const
    {
        return control<QPushButton>(step, name);
    }

    /// Types \a text into \a field as a user would, then leaves the field.
    static void type(QLineEdit *field, const QString &text)
    {
        // The first typed character replaces the selection. An empty text types none, so Delete
        // has to remove the old content instead.
        field->selectAll();
        if (text.isEmpty())
            QTest::keyClick(field, Qt::Key_Delete);
        // Key by key, with the character as the key's text: QTest knows only ASCII keys.
        for (const QChar character : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(character));
            QApplication::sendEvent(field, &press);
        }
        // The events sent above move no focus, so the signal that a line edit gives on being left
        // is emitted by hand.
        Q_EMIT field->editingFinished();
    }

    /// Waits until the bank look-up of the account number answered.
    void waitForTheNumberCheck()
    {
        // Either outcome ends the wait: a bank name for a known number, a hint for a refused one.
        // A name or mark left from an earlier number would end it at once, so the number has to be
        // typed just before; typing takes the old mark away.
        auto *bank = control<QLabel>(editor->accountStep(), u"bankNameField"_s);
        ErrorTextField *number = field(u"accountNumberField"_s);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !bank->text().isEmpty() || number->hint(); }));
    }

    /// Fills the account step with \a number and moves on.
    void completeAccountStep(const QString &number)
    {
        type(field(u"nameField"_s), u"Löhne"_s);
        type(field(u"accountNumberField"_s), number);
        type(field(u"addressNameField"_s), u"Muster AG"_s);
        type(field(u"addressZIPField"_s), u"8001"_s);
        type(field(u"addressTownField"_s), u"Zürich"_s);
        // Keeps the click on Continue from racing the answer of the look-up.
        waitForTheNumberCheck();
        button(editor->accountStep(), u"continueButton"_s)->click();
        // A failure here leaves only this helper; the calling test goes on in the wrong step and
        // is likely to report more failures.
        ASSERT_EQ(editor->currentStep(), editor->processingStep());
    }

    // Finds sheets below the fixture's own window only. An accepted sheet is still found until its
    // deferred deletion has run, which is why some tests flush those events before they look
    // again.
    QDialog *errorSheet() const { return window.findChild<QDialog *>(u"fieldsErrorSheet"_s); }

    static QString text(const QString &key) { return LocalizedStrings::lookup(key); }
    static std::optional<Hint> errorHint(const QString &key)
    {
        return Hint{Hint::State::error, text(key)};
    }

    // The order of these members matters: the account is created in the document's context, so the
    // document has to come first. Members go in reverse order, so the window with its editor is
    // destroyed before the document it shows.
    test::AccountsMasterData masterData;
    test::DocumentStore document;
    QTemporaryDir folder;
    DebitAccount *account = DebitAccount::create(document.context());
    QWidget window;
    DebitAccountContainerViewController *editor = nullptr;
    int completions = 0;
    int cancels = 0;
};

TEST_F(DebitAccountEditorTest, AValidIBANShowsItsBankAndLetsTheUserContinue)
{
    open();
    ErrorTextField *number = field(u"accountNumberField"_s);
    type(number, creditSuisse);
    waitForTheNumberCheck();
    EXPECT_EQ(control<QLabel>(editor->accountStep(), u"bankNameField"_s)->text(),
              u"Credit Suisse (Schweiz) AG"_s);
    EXPECT_EQ(number->hint(), std::nullopt);
    // The field shows groups of four, while the model and the account keep the 21 characters
    // without blanks.
    EXPECT_EQ(number->text(), u"CH52 0483 5012 3456 7100 0"_s);
    EXPECT_EQ(editor->model()->number(), creditSuisse);
    EXPECT_EQ(account->number(), creditSuisse); // written through at once

    // The number is undone with the step's own setter, field and model alike.
    QCoreApplication::processEvents();
    ASSERT_TRUE(editor->undoManager()->undo());
    EXPECT_EQ(editor->model()->number(), u""_s);
    EXPECT_EQ(number->text(), u""_s);
    ASSERT_TRUE(editor->undoManager()->redo());
    EXPECT_EQ(number->text(), u"CH52 0483 5012 3456 7100 0"_s);

    completeAccountStep(creditSuisse);
    // Moving on empties the undo stack, so an undo in the processing step cannot change fields of
    // the step before.
    EXPECT_FALSE(editor->undoManager()->canUndo());
    EXPECT_EQ(errorSheet(), nullptr);
    // The fixture had set DE, so CH shows that completing the step wrote the country.
    EXPECT_EQ(account->address()->countryCode(), u"CH"_s);
    EXPECT_EQ(completions, 0);
}

TEST_F(DebitAccountEditorTest, ItsWindowTakesTheSizeOfTheProcessingStepUncut)
{
    // As in the program: the editor in its document window, whose content scrolls, under a
    // menu bar narrower than the steps.
    DebitAccountWindowController framed;
    auto *menus = new QMenuBar;
    menus->addMenu(u"File"_s);
    framed.setMenuBar(menus);
    // The window brings its own editor. Pointing the fixture's member at it lets the helpers work
    // as usual, although open() was not called and the fixture's window stays unused.
    editor = static_cast<DebitAccountContainerViewController *>(framed.contentViewController());
    editor->setModel(new DebitAccountViewModel(account, &document.context()));
    editor->processingStep()->setFolderChooser(
        [this](QWidget *, const QString &) { return folder.path(); });
    framed.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&framed));

    completeAccountStep(creditSuisse);
    QApplication::processEvents();
    auto *scroll = editor->processingStep()->findChild<QScrollArea *>(u"fieldsArea"_s);
    ASSERT_NE(scroll, nullptr);
    // The minimum size hint is the width the fields need; a narrower viewport would cut them or
    // call for scrolling sideways.
    EXPECT_GE(scroll->viewport()->width(), scroll->widget()->minimumSizeHint().width());
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
}

// On a screen too small for the whole form the fields scroll; a reason shown under the number
// makes the form taller, and the buttons stay in sight below it.
TEST_F(DebitAccountEditorTest, TheButtonsStayInSightWhenAReasonShowsInASmallWindow)
{
    DebitAccountWindowController framed;
    editor = static_cast<DebitAccountContainerViewController *>(framed.contentViewController());
    editor->setModel(new DebitAccountViewModel(account, &document.context()));
    framed.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&framed));
    // The width stays the same, so only the missing height can push the buttons out of sight.
    framed.resize(framed.width(), 380);
    // The last digit is 1 instead of 0, which breaks the checksum and brings up the reason below
    // the field.
    type(field(u"accountNumberField"_s), u"CH5204835012345671001"_s);
    waitForTheNumberCheck();
    ASSERT_TRUE(control<QLabel>(editor->accountStep(), u"accountNumberReason"_s)->isVisible());
    QApplication::processEvents();
    for (const QString &name : {u"continueButton"_s, u"cancelButton"_s}) {
        SCOPED_TRACE(name.toStdString());
        QPushButton *shown = button(editor->accountStep(), name);
        const QRect inWindow(shown->mapTo(&framed, QPoint()), shown->size());
        EXPECT_TRUE(framed.rect().contains(inWindow));
        // A button can lie within the window's rectangle and still be clipped by a widget around
        // it, so its visible part has to be as large as the button itself.
        EXPECT_EQ(shown->visibleRegion().boundingRect().size(), shown->size());
    }
}

TEST_F(DebitAccountEditorTest, ClosingTheWindowAfterTypingAsksAndNoKeepsIt)
{
    DebitAccountWindowController framed;
    editor = static_cast<DebitAccountContainerViewController *>(framed.contentViewController());
    editor->setModel(new DebitAccountViewModel(account, &document.context()));
    int asked = 0;
    bool discard = false;
    // Stands in for the question to the user. It reads `discard` by reference, so the test can
    // change the answer between two attempts to close.
    framed.setDiscardQuestion([&](QWidget *) {
        ++asked;
        return discard;
    });
    framed.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&framed));
    // As the window manager closes it (Alt+F4, the title bar).
    const auto closeByWindowManager = [&framed] { return framed.close(); };
    // close() tells whether the window accepted being closed, so false below means that the editor
    // kept it open.
    EXPECT_TRUE(closeByWindowManager()) << "nothing typed: closes without asking";
    EXPECT_EQ(asked, 0);
    framed.show();

    type(field(u"nameField"_s), u"Löhne"_s);
    EXPECT_FALSE(closeByWindowManager());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(field(u"nameField"_s)->text(), u"Löhne"_s);
    discard = true;
    EXPECT_TRUE(closeByWindowManager());
    EXPECT_EQ(asked, 2);

    // The editor's own Cancel means it: no question.
    framed.show();
    // Typed anew, so that there is something to lose and the unchanged count of 2 really is the
    // doing of Cancel.
    type(field(u"nameField"_s), u"Löhne AG"_s);
    button(editor->accountStep(), u"cancelButton"_s)->click();
    EXPECT_FALSE(framed.isVisible());
    EXPECT_EQ(asked, 2);
}

TEST_F(DebitAccountEditorTest, AnInvalidIBANSaysWhichCheckFailedAndBlocksTheStep)
{
    // Each number fails another check. The first has a wrong last digit. The second is well
    // formed, but its clearing number 00762, shown as 762, is not in the master data. The third
    // has clearing number 31999, in the range from 30000 to 31999 that is kept for QR-IBANs. The
    // last belongs to a country other than CH and LI.
    const struct {
        QString iban;
        QString hint;
    } wrong[] = {
        {u"CH5204835012345671001"_s, text(u"iban.formatting.checksum_is_incorrect"_s)},
        {zurich,
         LocalizedStrings::formatValue(u"debit_account.error.unknown_clearing_number"_s, u"762"_s)},
        {u"CH4431999123000889012"_s, text(u"debit_account.error.qr_iban"_s)},
        {u"DE89370400440532013000"_s,
         LocalizedStrings::formatValue(u"iban.formatting.incorrect_iso"_s, u"CH, LI"_s)},
    };
    open();
    // The other fields get valid values, so the number is the only fault and the sheet has a
    // single reason to list.
    type(field(u"nameField"_s), u"Löhne"_s);
    type(field(u"addressNameField"_s), u"Muster AG"_s);
    type(field(u"addressZIPField"_s), u"8001"_s);
    type(field(u"addressTownField"_s), u"Zürich"_s);
    ErrorTextField *number = field(u"accountNumberField"_s);
    for (const auto &[iban, hint] : wrong) {
        SCOPED_TRACE(iban.toStdString());
        type(number, iban);
        waitForTheNumberCheck();
        EXPECT_EQ(number->hint(), (Hint{Hint::State::error, hint}));
        EXPECT_EQ(control<QLabel>(editor->accountStep(), u"bankNameField"_s)->text(), u""_s);

        // The continue button finds the same fault and says the same.
        button(editor->accountStep(), u"continueButton"_s)->click();
        EXPECT_EQ(editor->currentStep(), editor->accountStep());
        EXPECT_EQ(number->hint(), (Hint{Hint::State::error, hint}));
        EXPECT_EQ(field(u"nameField"_s)->hint(), std::nullopt);
        ASSERT_NE(errorSheet(), nullptr);
        // The sheet names the field by its label, not by the sample number it shows empty.
        auto *reasons = errorSheet()->findChild<QLabel *>(u"reasons"_s);
        ASSERT_NE(reasons, nullptr);
        // The whole text is compared, so a second reason in the sheet would fail here as well.
        EXPECT_EQ(reasons->text(),
                  u"• "_s + text(u"debit_account.account_number"_s) + u": "_s + hint);
        errorSheet()->accept();
        // Accepting closes the sheet, but it is deleted later by an event. Running that event now
        // keeps the next round from finding the old sheet with the old reason.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Once turned off, the sheet stays away; the hints still show.
    platform::UserDefaults::standard().setValue(u"dont_show_error_sheet"_s, true);
    // The field still holds the last refused number, so the step fails as before and only the
    // sheet is missing.
    button(editor->accountStep(), u"continueButton"_s)->click();
    EXPECT_EQ(errorSheet(), nullptr);
    EXPECT_TRUE(number->hint().has_value());
    EXPECT_EQ(completions, 0);
}

// Typed key by key or pasted, a right number loses its mark as soon as it is typed and keeps none
// once checked; a refused one says why below itself, also when the focus has gone on.
TEST_F(DebitAccountEditorTest, TheNumbersMarkGoesWithARightNumberTypedOrPastedAndItsReasonShows)
{
    open();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ErrorTextField *number = field(u"accountNumberField"_s);
    auto *reason = control<QLabel>(editor->accountStep(), u"accountNumberReason"_s);
    auto *bank = control<QLabel>(editor->accountStep(), u"bankNameField"_s);
    // Leaves the field with a real Tab key, so the focus moves as it does for a user, and then
    // waits for the answer.
    const auto leave = [&] {
        QTest::keyClick(number, Qt::Key_Tab);
        ASSERT_FALSE(number->hasFocus());
        waitForTheNumberCheck();
    };
    // Sends keys to the focused field, unlike type(), which works without focus and emits the end
    // of editing itself. The old text is selected first, so the new one replaces it.
    const auto typeKeys = [&](const QString &text) {
        // The offscreen platform may leave no window active once a reason's popover went.
        QApplication::setActiveWindow(&window);
        number->setFocus();
        ASSERT_TRUE(number->hasFocus());
        number->selectAll();
        QTest::keyClicks(number, text);
    };
    // Mark, reason and bank name are checked together here and in expectRight: a refused number
    // shows the first two and no bank, a right one the bank alone.
    const auto expectMarked = [&](const QString &why) {
        EXPECT_EQ(number->hint(), (Hint{Hint::State::error, why}));
        EXPECT_TRUE(reason->isVisible());
        EXPECT_EQ(reason->text(), why);
        EXPECT_EQ(bank->text(), u""_s);
    };
    const auto expectRight = [&] {
        EXPECT_EQ(number->hint(), std::nullopt);
        EXPECT_FALSE(reason->isVisible());
        EXPECT_EQ(bank->text(), u"Credit Suisse (Schweiz) AG"_s);
    };

    const QString checksum = text(u"iban.formatting.checksum_is_incorrect"_s);
    typeKeys(u"CH5204835012345671001"_s);
    leave();
    expectMarked(checksum);
    // Four characters are no complete number, yet nothing complains while the user is still
    // typing; the number is judged again when the field is left.
    typeKeys(u"CH52"_s);
    EXPECT_EQ(number->hint(), std::nullopt) << "the mark stays while the number is retyped";
    EXPECT_FALSE(reason->isVisible());
    // Sent without typeKeys, which would select and replace "CH52"; these keys complete it to the
    // valid number.
    QTest::keyClicks(number, u"04835012345671000"_s);
    leave();
    expectRight();

    // The step's own check marks it too; the right number pasted takes the mark away.
    typeKeys(u"CH5204835012345671001"_s);
    leave();
    button(editor->accountStep(), u"continueButton"_s)->click();
    ASSERT_NE(errorSheet(), nullptr);
    errorSheet()->accept();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The sheet had taken the activation, and a widget gets the focus only in an active window.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    expectMarked(checksum);
    // Pasted with its blanks; the model is expected to hold the number without them.
    QApplication::clipboard()->setText(u"CH52 0483 5012 3456 7100 0"_s);
    number->setFocus();
    ASSERT_TRUE(number->hasFocus());
    number->selectAll();
    QTest::keyClick(number, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(number->text(), u"CH52 0483 5012 3456 7100 0"_s);
    leave();
    expectRight();
    EXPECT_EQ(editor->model()->number(), creditSuisse);

    // Well formed, but of a bank the master data does not know: the reason, not a bare mark.
    typeKeys(zurich);
    leave();
    expectMarked(
        LocalizedStrings::formatValue(u"debit_account.error.unknown_clearing_number"_s, u"762"_s));
}

TEST_F(DebitAccountEditorTest, APostalCodeCompletesTheTownAsInThePaymentForms)
{
    // 3000 belongs to one town, which is filled in directly. 8400 belongs to two: the main one is
    // listed first and filled in until the user picks the other.
    for (const auto &[code, isMain, town] :
         {std::tuple{u"3000"_s, true, u"Bern"_s}, std::tuple{u"8400"_s, true, u"Winterthur"_s},
          std::tuple{u"8400"_s, false, u"Oberwinterthur"_s}}) {
        platform::ManagedObject *row = masterData.context().insertObject(u"PostalCode"_s);
        row->setValue(u"code"_s, code);
        row->setValue(u"isMain"_s, isMain);
        row->setValue(u"townShortName"_s, town);
        row->setValue(u"rawLanguage"_s, 1);
    }
    masterData.save();
    open();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ErrorTextField *postalCode = field(u"addressZIPField"_s);
    postalCode->setFocus();
    QTest::keyClicks(postalCode, u"3000"_s);
    // The town is there as soon as the fourth digit is typed, while the postal code field still
    // has the focus.
    EXPECT_EQ(editor->model()->city(), u"Bern"_s);
    EXPECT_EQ(field(u"addressTownField"_s)->text(), u"Bern"_s);

    // Several towns: a list the field's arrow keys and Return work.
    postalCode->selectAll();
    QTest::keyClicks(postalCode, u"8400"_s);
    ListPopupView *list = editor->accountStep()->citiesAutocompletion()->list();
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(list->rows(), (QStringList{u"Winterthur"_s, u"Oberwinterthur"_s}));
    EXPECT_EQ(editor->model()->city(), u"Winterthur"_s);
    // The list opens with its first row current, so a single Down reaches the second town.
    QTest::keyClick(postalCode, Qt::Key_Down);
    QTest::keyClick(postalCode, Qt::Key_Return);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(field(u"addressTownField"_s)->text(), u"Oberwinterthur"_s);
    EXPECT_EQ(editor->model()->city(), u"Oberwinterthur"_s);
}

TEST_F(DebitAccountEditorTest, TheAccountStepChecksItsOwnFieldsOnly)
{
    open();
    // Only the number and the holder are filled in. The marks on name, postal code and town, and
    // none on the holder, show that one click reports all the faults of the step and not just the
    // first.
    type(field(u"accountNumberField"_s), creditSuisse);
    type(field(u"addressNameField"_s), u"Muster AG"_s);
    waitForTheNumberCheck();
    button(editor->accountStep(), u"continueButton"_s)->click();
    EXPECT_EQ(editor->currentStep(), editor->accountStep());
    EXPECT_EQ(field(u"nameField"_s)->hint(), errorHint(u"debit_account.error.name"_s));
    EXPECT_EQ(field(u"addressZIPField"_s)->hint(), errorHint(u"debit_account.error.zip"_s));
    EXPECT_EQ(field(u"addressTownField"_s)->hint(), errorHint(u"debit_account.error.town"_s));
    EXPECT_EQ(field(u"addressNameField"_s)->hint(), std::nullopt);
    // The empty template is the next step's business.
    EXPECT_EQ(templateField()->hint(), std::nullopt);

    // Editing a marked field takes its hint away.
    type(field(u"nameField"_s), u"Löhne"_s);
    EXPECT_EQ(field(u"nameField"_s)->hint(), std::nullopt);
    completeAccountStep(creditSuisse);
}

// The holder is the ordering party of every file: a name that shows no letter or digit (blanks,
// a soft hyphen, joiners) is none, and the step says so at the holder's field.
TEST_F(DebitAccountEditorTest, AHolderNameOfBlanksIsRefused)
{
    open();
    type(field(u"nameField"_s), u"Löhne"_s);
    type(field(u"accountNumberField"_s), creditSuisse);
    type(field(u"addressZIPField"_s), u"8001"_s);
    type(field(u"addressTownField"_s), u"Bern"_s);
    waitForTheNumberCheck();
    // After the plain blanks come a soft hyphen, the two zero-width joiners, and a word joiner
    // with a zero-width no-break space. QString::trimmed removes none of these characters, so a
    // check for an empty trimmed text would let them pass as a name.
    for (const QString &name : {u"   "_s, u"\u00AD"_s, u"\u200D\u200C"_s, u"\u2060 \uFEFF"_s}) {
        SCOPED_TRACE(name.toStdString());
        type(field(u"addressNameField"_s), name);
        button(editor->accountStep(), u"continueButton"_s)->click();
        EXPECT_EQ(editor->currentStep(), editor->accountStep());
        EXPECT_EQ(field(u"addressNameField"_s)->hint(),
                  errorHint(u"debit_account.error.holder_name"_s));
    }
    EXPECT_EQ(completions, 0);
}

TEST_F(DebitAccountEditorTest, FormatSwitchRewritesTheTemplateAndUndoRestoresIt)
{
    // The fixture's data lacks this bank, and without it the number would be refused in the
    // account step.
    masterData.insertBank(762, 0, u"Zürcher Kantonalbank"_s);
    masterData.save();
    open();
    completeAccountStep(zurich);
    ProcessingInfoViewController *step = editor->processingStep();
    WildcardTokensFieldManager *fileTemplate = step->templateDelegate();
    // A new account gets the default template with the three date wildcards, shown as tokens.
    EXPECT_EQ(fileTemplate->tokenField()->objectValue().size(), 7);
    EXPECT_EQ(fileTemplate->text(), u"Löhne ${YEAR}-${MONTH}-${DAY}.xml"_s);
    EXPECT_TRUE(control<QWidget>(step, u"formatContainer"_s)->isVisible());
    EXPECT_FALSE(control<QWidget>(step, u"feeAccountBox"_s)->isVisible());
    auto *advice = control<QComboBox>(step, u"advicePopUp"_s);
    auto *adviceInfo = control<QLabel>(step, u"adviceInfo"_s);
    auto *iso = control<QRadioButton>(step, u"isoButton"_s);
    auto *dta = control<QRadioButton>(step, u"dtaButton"_s);
    EXPECT_TRUE(iso->isChecked());

    advice->setCurrentIndex(3);
    // A combo box emits activated only when the user chooses, not on setCurrentIndex, so the test
    // emits it for the step to notice the change.
    Q_EMIT advice->activated(3);
    EXPECT_EQ(editor->model()->rawDebitAdvice(), 3);
    EXPECT_EQ(adviceInfo->text(),
              text(u"debit_account.debit_advice.col_with_details.description"_s));
    QCoreApplication::processEvents();

    dta->click();
    EXPECT_EQ(editor->model()->rawFormat(), 2);
    // Only the extension changes; the name and the wildcards stay as they were.
    EXPECT_EQ(fileTemplate->text(), u"Löhne ${YEAR}-${MONTH}-${DAY}.dta"_s);
    EXPECT_EQ(editor->model()->fileTemplate(), u"Löhne ${YEAR}-${MONTH}-${DAY}.dta"_s);
    // The advice can be chosen for ISO only, so with DTA its list is disabled and the text below
    // it becomes the general one.
    EXPECT_FALSE(advice->isEnabled());
    EXPECT_EQ(adviceInfo->text(), text(u"debit_account.debit_advice.descriptions"_s));
    QCoreApplication::processEvents();

    // One undo takes back the whole switch: format, buttons, extension and the state of the advice
    // list. The advice chosen before it is a step of its own and stays at index 3, as its
    // description shows at the end.
    ASSERT_TRUE(editor->undoManager()->undo());
    EXPECT_EQ(editor->model()->rawFormat(), 1);
    EXPECT_TRUE(iso->isChecked());
    EXPECT_FALSE(dta->isChecked());
    EXPECT_EQ(fileTemplate->text(), u"Löhne ${YEAR}-${MONTH}-${DAY}.xml"_s);
    EXPECT_TRUE(advice->isEnabled());
    EXPECT_EQ(adviceInfo->text(),
              text(u"debit_account.debit_advice.col_with_details.description"_s));
}

TEST_F(DebitAccountEditorTest, ABankWithoutFormatChoiceForcesISOWithItsExtension)
{
    // Stored as DTA, but the bank of 04835 takes ISO 20022 only.
    account->setRawFormat(2);
    // Stored with the DTA extension, so that the forced change of format has something to rewrite.
    account->setFileTemplate(u"Löhne.dta"_s);
    open();
    completeAccountStep(creditSuisse);
    ProcessingInfoViewController *step = editor->processingStep();
    EXPECT_FALSE(control<QWidget>(step, u"formatContainer"_s)->isVisible());
    EXPECT_EQ(editor->model()->rawFormat(), 1);
    EXPECT_EQ(editor->model()->fileTemplate(), u"Löhne.xml"_s);
    EXPECT_EQ(step->templateDelegate()->text(), u"Löhne.xml"_s);
    EXPECT_TRUE(control<QRadioButton>(step, u"isoButton"_s)->isChecked());
    // The forced format leaves no step behind, so an undo cannot bring back one that the bank does
    // not take.
    EXPECT_FALSE(editor->undoManager()->canUndo());
}

TEST_F(DebitAccountEditorTest, SavingMarksTheAccountDoneAndCompletesOnce)
{
    // A path below the temporary folder that was never created. It is set before the editor opens,
    // so it is what the storage button starts with.
    account->setStorageLocation(folder.filePath(u"gone"_s));
    open();
    completeAccountStep(creditSuisse);
    ProcessingInfoViewController *step = editor->processingStep();
    QPushButton *save = editor->saveButton();
    EXPECT_EQ(save, button(step, u"continueButton"_s));

    // A storage folder that does not exist blocks the save.
    save->click();
    auto *location = control<ChooseLocationButton>(step, u"fileLocationButton"_s);
    EXPECT_EQ(location->hint(), errorHint(u"debit_account.error.file_storage"_s));
    // The button shows the last part of the path only.
    EXPECT_EQ(location->currentText(), u"gone"_s);
    EXPECT_FALSE(account->isDone());
    EXPECT_EQ(completions, 0);
    errorSheet()->accept();

    // "Choose…" asks for another folder, from the keyboard too.
    location->setFocus();
    // End jumps to the last entry, which calls the folder chooser; the fixture answers it with the
    // temporary folder.
    QTest::keyClick(location, Qt::Key_End);
    EXPECT_EQ(location->hint(), std::nullopt);
    EXPECT_EQ(location->path(), folder.path());
    EXPECT_EQ(editor->model()->fileLocation(), folder.path());
    // The chosen folder is also remembered in the user defaults, which is why the fixture's
    // constructor removes this key before each test.
    EXPECT_EQ(platform::UserDefaults::standard().value<QString>(u"debitAccountFileLocation"_s),
              folder.path());

    // An invalid fee account blocks it too, with its own hint.
    type(processingField(u"feeAccountNumberField"_s), u"CH5204835012345671001"_s);
    save->click();
    EXPECT_EQ(processingField(u"feeAccountNumberField"_s)->hint(),
              errorHint(u"iban.formatting.checksum_is_incorrect"_s));
    EXPECT_EQ(completions, 0);
    // The fee account may be left empty; only a number that is there has to be valid.
    type(processingField(u"feeAccountNumberField"_s), u""_s);

    save->click();
    // Save was clicked three times, but the two refused attempts did not count as completed.
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(account->isDone());
    EXPECT_EQ(account->name(), u"Löhne"_s);
    EXPECT_EQ(account->number(), creditSuisse);
    EXPECT_EQ(account->storageLocation(), folder.path());
    EXPECT_EQ(account->fileTemplate(), u"Löhne ${YEAR}-${MONTH}-${DAY}.xml"_s);
    EXPECT_EQ(account->address()->name(), u"Muster AG"_s);
    EXPECT_EQ(account->address()->countryCode(), u"CH"_s);
    // An absent and an empty fee account are both accepted here.
    EXPECT_EQ(account->feeAccountNumber().value_or(QString()), u""_s);
    EXPECT_EQ(cancels, 0);
}

TEST_F(DebitAccountEditorTest, BackAndCancelLoseNothingTyped)
{
    masterData.insertBank(762, 0, u"Zürcher Kantonalbank"_s);
    masterData.save();
    // Without autoSave the account is written only on saving, which lets the end of the test tell
    // cancelled changes from saved ones.
    open(false);
    completeAccountStep(zurich);
    control<QRadioButton>(editor->processingStep(), u"dtaButton"_s)->click();
    typeTemplate(u"Löhne ${MONTH}.dta"_s);
    // The text in front, the month token and the extension.
    EXPECT_EQ(templateField()->objectValue().size(), 3);

    button(editor->processingStep(), u"backButton"_s)->click();
    ASSERT_EQ(editor->currentStep(), editor->accountStep());
    // Going back empties the undo stack, just as going on does.
    EXPECT_FALSE(editor->undoManager()->canUndo());
    EXPECT_EQ(field(u"nameField"_s)->text(), u"Löhne"_s);
    EXPECT_EQ(field(u"accountNumberField"_s)->text(), u"CH93 0076 2011 6238 5295 7"_s);
    EXPECT_EQ(field(u"addressTownField"_s)->text(), u"Zürich"_s);

    button(editor->accountStep(), u"continueButton"_s)->click();
    ASSERT_EQ(editor->currentStep(), editor->processingStep());
    // On the second visit the step shows the user's choice and template again, not the ISO format
    // and the default template that a new account gets.
    EXPECT_TRUE(control<QRadioButton>(editor->processingStep(), u"dtaButton"_s)->isChecked());
    EXPECT_EQ(editor->processingStep()->templateDelegate()->text(), u"Löhne ${MONTH}.dta"_s);

    // Escape cancels: the opener hears it once, the window closes, the account is untouched
    // (this editor writes only when it saves) and the model still holds what was typed.
    QTest::keyClick(editor->processingStep(), Qt::Key_Escape);
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(completions, 0);
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(account->name().has_value());
    EXPECT_EQ(editor->model()->fileTemplate(), u"Löhne ${MONTH}.dta"_s);
}

TEST_F(DebitAccountEditorTest, TheOwnContactCardFillsTheHolderOnceWithCuts)
{
    int reads = 0;
    const QString longName = u"Anna-Katharina Müller-Schönenberger von Wyl"_s; // 43
    // open() is not used, because the contact provider has to be in place before the model is set
    // and the window shown. The fixture's editor stays null, so the helpers that go through it
    // cannot be used in this test.
    editor = nullptr;
    auto *layout = new QVBoxLayout(&window);
    auto *container = new DebitAccountContainerViewController(&window);
    layout->addWidget(container);
    // Counts its calls, so the test can tell when and how often the contact card is read.
    container->accountStep()->setOwnContactProvider([&]() -> std::optional<OwnContact> {
        ++reads;
        // The values are longer than the account takes: the name is cut from 43 to 35 characters
        // and the postal code from 11 to 10, "CH-8001000". Of the address only the first line is
        // used, split into street and building number.
        return OwnContact{longName, OwnContact::PostalAddress{u"Bahnhofstrasse 12a\nPostfach"_s,
                                                              u"CH-80010000"_s, u"Zürich"_s}};
    });
    container->setShouldFetchFromContacts(true);
    auto *model = new DebitAccountViewModel(account, &document.context());
    model->autoSave = true;
    container->setModel(model);
    EXPECT_EQ(reads, 0); // not before the editor shows
    // Shown twice, as reading the card again on the second showing could overwrite what the user
    // had typed since.
    window.show();
    window.hide();
    window.show();
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(account->address()->name(), longName.left(35));
    EXPECT_EQ(account->address()->postalCode(), u"CH-8001000"_s);
    EXPECT_EQ(account->address()->street(), u"Bahnhofstrasse"_s);
    EXPECT_EQ(account->address()->buildingNo(), u"12a"_s);
    EXPECT_EQ(account->address()->city(), u"Zürich"_s);
    EXPECT_EQ(account->name().value_or(QString()), u""_s); // the card never names the account
    EXPECT_EQ(control<ErrorTextField>(container->accountStep(), u"addressNameField"_s)->text(),
              longName.left(35));
}

/// Desktop entries of two browsers and the system setting that makes the second the default,
/// in the test's own data and configuration folders; removed again at the end.
class FakeBrowsers {
public:
    // Has to run before the editor opens, since the default browser is looked up while opening.
    FakeBrowsers()
    {
        const QString applications =
            QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
        QDir().mkpath(applications);
        firefox = write(applications + u"/firefox-esr.desktop"_s,
                        "[Desktop Entry]\nName=Test Firefox\nExec=firefox %u\n");
        // Another group with a Name of its own stands before the main one, so a reader that takes
        // the first Name it meets would show "Other".
        chromium = write(applications + u"/chromium.desktop"_s,
                         "[Desktop Action new]\nName=Other\n[Desktop Entry]\nName=Test Chromium\n");
        const QString config =
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        QDir().mkpath(config);
        // The setting names the entry by its file name, not its path, and closes the list with a
        // semicolon; the editor has to turn it into the full path.
        m_settings = write(config + u"/mimeapps.list"_s,
                           "[Default Applications]\nx-scheme-handler/https=chromium.desktop;\n");
    }
    ~FakeBrowsers()
    {
        // Only the files are removed; the folders made for them stay.
        for (const QString &path : {firefox, chromium, m_settings})
            QFile::remove(path);
    }

    QString firefox;
    QString chromium;

private:
    static QString write(const QString &path, const char *content)
    {
        QFile file(path);
        // ASSERT_TRUE returns without a value and so cannot be used in a function that gives a
        // QString.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        return path;
    }

    QString m_settings;
};

TEST_F(DebitAccountEditorTest, TheBrowserListOffersTheInstalledBrowsersAndAnyApplication)
{
    // A local object, so its files are removed even when an assertion ends the test early.
    const FakeBrowsers browsers;
    QString offered = u"/opt/bank/ebanking.desktop"_s;
    open();
    // Returns whatever `offered` holds at the time of the call; an empty text, set further down,
    // stands for a cancelled choice.
    editor->accountStep()->setApplicationChooser(
        [&](QWidget *, const QString &) { return offered; });
    auto *menu = control<QComboBox>(editor->accountStep(), u"browserButton"_s);
    // An account without browser takes the system's, without a step to undo.
    EXPECT_EQ(editor->model()->browser(), browsers.chromium);
    EXPECT_EQ(account->ebankingBrowser(), browsers.chromium);
    EXPECT_EQ(menu->currentText(), u"Test Chromium"_s);
    EXPECT_FALSE(editor->undoManager()->canUndo());

    // Chooses as a user would: the index is set, and activated, which Qt does not emit for a
    // change made in code, is emitted by hand.
    const auto choose = [&](const QString &title) {
        const int index = menu->findText(title);
        ASSERT_GE(index, 0) << title.toStdString();
        menu->setCurrentIndex(index);
        Q_EMIT menu->activated(index);
        QCoreApplication::processEvents();
    };
    choose(u"Test Firefox"_s);
    EXPECT_EQ(editor->model()->browser(), browsers.firefox);
    ASSERT_TRUE(editor->undoManager()->undo());
    EXPECT_EQ(editor->model()->browser(), browsers.chromium);
    EXPECT_EQ(menu->currentText(), u"Test Chromium"_s);
    ASSERT_TRUE(editor->undoManager()->redo());
    EXPECT_EQ(menu->currentText(), u"Test Firefox"_s);

    // Any other application goes on top, once, and cancelling the choice changes nothing.
    const QString chooseItem = LocalizedStrings::lookup(u"preferences.general.pen.choose"_s);
    choose(chooseItem);
    EXPECT_EQ(editor->model()->browser(), offered);
    EXPECT_EQ(menu->currentIndex(), 0);
    EXPECT_EQ(menu->currentText(), u"ebanking.desktop"_s);
    offered.clear();
    choose(chooseItem);
    EXPECT_EQ(editor->model()->browser(), u"/opt/bank/ebanking.desktop"_s);
    // Choosing had already moved the list to its "choose" entry, so after a cancelled choice the
    // current row has to go back to the browser in force.
    EXPECT_EQ(menu->currentIndex(), 0);
    // Counts the rows of the added application, as asking again must not list it a second time.
    int own = 0;
    for (int index = 0; index < menu->count(); ++index)
        own += menu->itemText(index) == u"ebanking.desktop"_s ? 1 : 0;
    EXPECT_EQ(own, 1);
}

TEST_F(DebitAccountEditorTest, OpenerSettingsAndErrorsReachBothSteps)
{
    QStringList anchors;
    QStringList defaultAnchors;
    open();
    // Without an opener of its own, help goes to the program's.
    BaseAccountViewController::setDefaultHelpAnchorOpener(
        [&](const QString &anchor) { defaultAnchors.append(anchor); });
    button(editor->accountStep(), u"helpButton"_s)->click();
    // The default opener is shared by all editors and refers to a local list, so it must be
    // cleared before the test ends.
    BaseAccountViewController::setDefaultHelpAnchorOpener({});
    EXPECT_EQ(defaultAnchors, QStringList{u"editDebitAccount"_s});
    editor->setSaveTitle(text(u"general.button.create"_s));
    editor->setHelpAnchorOpener([&](const QString &anchor) { anchors.append(anchor); });
    EXPECT_EQ(editor->saveButton()->text(), text(u"general.button.create"_s));

    // One error for each step: both fields are marked, although only one of the steps is showing.
    editor->showErrors({Error::invalidIBAN, Error::emptyTemplate});
    EXPECT_EQ(field(u"accountNumberField"_s)->hint(),
              errorHint(u"debit_account.error.account_number"_s));
    EXPECT_EQ(templateField()->hint(), errorHint(u"debit_account.error.template"_s));
    EXPECT_EQ(field(u"nameField"_s)->hint(), std::nullopt);

    button(editor->accountStep(), u"helpButton"_s)->click();
    // click() also works on a button of the step that is not showing. Both steps open the same
    // help page, through the editor's own opener this time.
    button(editor->processingStep(), u"helpButton"_s)->click();
    EXPECT_EQ(anchors, (QStringList{u"editDebitAccount"_s, u"editDebitAccount"_s}));
}

} // namespace
} // namespace tarnwick
