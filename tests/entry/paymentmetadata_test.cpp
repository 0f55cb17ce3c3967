/*
 * Drives the payment window through its metadata pane with simulated keys and clicks, then
 * compares the view model, the text or tokens shown in the field, and the payment stored in the
 * context. A typical test opens a window on a new model, types, moves the focus to the search
 * field so that the editing ends, and checks the result. Saving goes through the save button, and
 * the payment is then fetched from the context instead of being taken from the model. Each call of
 * open() replaces the window, so pointers to its pane and fields have to be fetched again after
 * it.
 */
#include <support/rules/entryfixture.h>
#include "paymentformfixture.h"

#include <entry/accountingtextautocompletionprovider.h>
#include <ui/fieldserrorviewcontroller.h>
#include <entry/paymentdetailsviewcontroller.h>
#include <entry/paymentdetailswindowcontroller.h>
#include <entry/paymentformscenes.h>
#include <entry/paymentmetadataviewcontroller.h>
#include <entry/qrpaymenttypeviewcotroller.h>
#include <model/accountingtexttransformer.h>
#include <model/address.h>
#include <model/amounttexts.h>
#include <model/basepayment.h>
#include <model/debitaccount.h>
#include <model/organisingentities.h>
#include <platform/calendarday.h>
#include <platform/decimal.h>
#include <platform/undomanager.h>
#include <platform/userdefaults.h>
#include <resources/localizedstrings.h>
#include <rules/amountformatter.h>
#include <model/debitaccountcodes.h>
#include <rules/paymentvalidator.h>
#include <rules/paymentviewmodel.h>
#include <ui/errorpopupbutton.h>
#include <ui/errortextfield.h>
#include <ui/errordatepicker.h>
#include <ui/errortokenfield.h>
#include <ui/templatetokensview.h>
#include <ui/tokenspopover.h>
#include <ui/wildcardtokensfieldmanager.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QCompleter>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

using Piece = WildcardTokensFieldManager::Token;

// Plain text in an expected field value. Together with token() it spells out the exact sequence of
// pieces, so a variable left as text does not compare equal to one turned into a token.
Piece text(const QString &value)
{
    return Piece::string(value);
}

Piece token(const WildcardToken &value)
{
    return Piece::wildcard(value);
}

// Replaces what a QLineEdit holds, because its text is selected before the keys arrive. Other
// widgets, such as the token fields, get the keys at their present caret and keep what they hold,
// so a second call there adds text.
void type(QWidget *field, const QString &text)
{
    field->setFocus();
    if (auto *line = qobject_cast<QLineEdit *>(field))
        line->selectAll();
    QTest::keyClicks(field, text);
}

// A tag's token carries the tag text in both of its parts, and each list entry makes one piece. A
// tag such as "Miete, Büro" is therefore expected as one token, not two.
QList<Piece> tagPieces(const QStringList &tags)
{
    QList<Piece> pieces;
    for (const QString &tag : tags)
        pieces.append(Piece::wildcard(WildcardToken{tag, tag}));
    return pieces;
}

// Reduces the hint to its text, with std::nullopt for no hint, so that one comparison checks both
// whether there is a hint and what it says.
std::optional<QString> hintText(const ErrorTextField &field)
{
    const auto hint = field.hint();
    return hint ? std::optional(hint->text) : std::nullopt;
}

// Null stands for a failed fetch, for no payment and for more than one. A result that is not null
// therefore also shows that saving left no second payment behind.
Payment *onlyPayment(platform::ObjectContext &context)
{
    const auto fetched = context.fetch(Payment::fetchRequest());
    if (!fetched || fetched->size() != 1)
        return nullptr;
    return dynamic_cast<Payment *>(fetched->first());
}

// Adds to the fixture the steps these tests share: a new model, a QR bill complete enough to be
// saved, and the end of an edit.
class PaymentMetadata : public test::PaymentFormTest {
protected:
    // Makes a model on the fixture's context that is debited to the default account. The date is
    // fixed at 3 February 2025, the same day the accounting text test expands ${MONTH} for, which
    // gives 02/2025.
    PaymentViewModel *newPayment(PaymentViewType viewType)
    {
        auto *model = new PaymentViewModel(PaymentViewModel::Value::forPayment(), *fixture.context);
        model->setType(viewType);
        model->setDebitAccount(debit);
        // A Monday, after the pinned today.
        model->setExecutionDate(QDateTime(QDate(2025, 2, 3), QTime(0, 0)));
        return model;
    }

    /// Types a QR bill the validator takes: to an IBAN that is no QR-IBAN, without reference.
    void fillValidQRBill()
    {
        // The fields are looked up in the window open at this moment, so open() has to come before
        // this call. The amount becomes 80; a test about amounts types over it afterwards.
        PaymentMetadataViewController *metadata = details->metadataViewController();
        type(metadata->creditorAccountField(), u"CH9300762011623852957"_s);
        type(metadata->amountField(), u"80"_s);
        // The address fields sit in the form of the payment type and not in the metadata pane.
        // That form is exchanged when the type changes, so it is asked for here and not kept.
        PaymentTypeViewController *form = details->controller();
        type(form->firstAddressNameField(), u"Robert Schneider AG"_s);
        type(form->firstAddressStreetField(), u"Rue du Lac"_s);
        type(form->firstAddressPostalCodeField(), u"2501"_s);
        type(form->firstAddressCityField(), u"Biel"_s);
    }

    /// Leaves the field that has the focus, as a click elsewhere does.
    void leaveField() { details->metadataViewController()->searchField()->setFocus(); }
};

// Follows a variable through each way it can enter the field, then through undo, saving and
// reopening. In the model it is text in the form ${MONTH}; in the field it is a token.
TEST_F(PaymentMetadata, AnAccountingTextKeepsItsVariableAsTokenAndStoresItsText)
{
    open(newPayment(PaymentViewType::qr));
    PaymentMetadataViewController *metadata = details->metadataViewController();
    fillValidQRBill();
    ErrorTokenField *field = metadata->accountingTextField();

    // The button offers the nine variables; the one chosen lands at the caret as a token.
    type(field, u"Miete "_s);
    metadata->tokensNextButton()->click();
    auto *offered = metadata->tokensNextButton()->findChild<TokensPopover *>();
    ASSERT_TRUE(offered);
    // Asserted because at(3) and at(0) below would reach past the end of a shorter list.
    ASSERT_EQ(offered->tokens().size(), 9);
    EXPECT_EQ(offered->tokens().at(3), WildcardToken::prevMonth());
    offered->tokensView()->buttons().at(0)->click();
    // The model has the variable at once here, before the field is left; only variables typed by
    // hand wait for that.
    EXPECT_EQ(details->paymentViewModel()->accountingText(), u"Miete ${MONTH}"_s);

    // A variable typed by hand becomes a token when the field is left; "${DAY}" is none here.
    field->setFocus();
    // The caret goes behind the token just inserted, so that the typed text follows it and does
    // not split "Miete ".
    field->moveCursor(QTextCursor::End);
    QTest::keyClicks(field, u" ${NEXT_YEAR} ${DAY}"_s);
    leaveField();
    EXPECT_EQ(details->paymentViewModel()->accountingText(),
              u"Miete ${MONTH} ${NEXT_YEAR} ${DAY}"_s);
    // The text falls into five pieces: "Miete ", the month, one space, the next year and "
    // ${DAY}". The unknown name stays in the plain text with the space before it, so nothing the
    // user typed is lost.
    EXPECT_EQ(field->objectValue(),
              (QList<Piece>{text(u"Miete "_s), token(WildcardToken::month()), text(u" "_s),
                            token(WildcardToken::nextYear()), text(u" ${DAY}"_s)}));

    // One undo step takes the whole edit back, in the model and in the field.
    ASSERT_TRUE(details->undoManager()->undo());
    // The step goes back to the state after the button's insertion, not to an empty field, so the
    // insertion and the typing count as two changes.
    EXPECT_EQ(details->paymentViewModel()->accountingText(), u"Miete ${MONTH}"_s);
    EXPECT_EQ(field->objectValue(),
              (QList<Piece>{text(u"Miete "_s), token(WildcardToken::month())}));

    details->saveButton()->click();
    Payment *stored = onlyPayment(*fixture.context);
    ASSERT_NE(stored, nullptr);
    // Stored with the variable, which every display expands for the execution date.
    EXPECT_EQ(stored->accountingText(), std::optional(u"Miete ${MONTH}"_s));
    EXPECT_EQ(AccountingTextTransformer::expandWildcards(*stored->accountingText(),
                                                         QDateTime(QDate(2025, 2, 3), QTime())),
              u"Miete 02/2025"_s);

    // The new window has nothing but the stored text to work from, so the token must be rebuilt
    // from ${MONTH}.
    open(new PaymentViewModel(PaymentViewModel::Value::forPayment(stored), *fixture.context));
    EXPECT_EQ(details->metadataViewController()->accountingTextField()->objectValue(),
              (QList<Piece>{text(u"Miete "_s), token(WildcardToken::month())}));
}

// Checks the provider alone first, then the same completions in the pane, where choosing one has
// to turn a title back into a variable.
TEST_F(PaymentMetadata, AccountingTextsCompleteFromEarlierPaymentsWithVariablesByTitle)
{
    // Two of the texts occur twice and differ in the case of their first letter. The completions
    // below list each of them once and match without regard to case.
    for (const QString &earlier : {u"Miete ${MONTH}"_s, u"miete Garage"_s, u"Miete ${MONTH}"_s,
                                   u"miete Garage"_s, u"Strom"_s})
        Payment::insertNew(*fixture.context)->setAccountingText(earlier);
    // A payment with a null text is among those searched and must not add a completion.
    Payment::insertNew(*fixture.context)->setAccountingText(QString());
    // Completions show a variable by its title in brackets, so the expected strings are built from
    // the title and not from ${MONTH}.
    const QString month = u'[' + WildcardToken::month().title + u']';

    AccountingTextAutocompletionProvider provider;
    provider.setSupportedTokens(PaymentMetadataViewController::accountingTextTokens());
    // Without a context there are no earlier payments to search, and the list stays empty; not
    // even the typed text is returned.
    EXPECT_EQ(provider.completions(u"Mie"_s), QStringList());
    provider.setContext(fixture.context.get());
    // The typed text heads the list and the matches follow. This matters to the pane below, where
    // row 0 is "Mie" and the first real suggestion is row 1.
    EXPECT_EQ(provider.completions(u"Mie"_s),
              (QStringList{u"Mie"_s, u"Miete "_s + month, u"miete Garage"_s}));
    // When nothing matches, the typed text is left out too, so an empty list means that there is
    // nothing to offer.
    EXPECT_EQ(provider.completions(u"Wasser"_s), QStringList());
    // The way back from display to storage: the known title becomes ${MONTH}, while brackets
    // around an unknown name are kept as the user's own text.
    EXPECT_EQ(provider.replacingTokenTitles(u"Miete "_s + month + u" [Nothing]"_s),
              u"Miete ${MONTH} [Nothing]"_s);
    // With a preceding substring set, the same "Mie" that gave three entries above gives none.
    provider.setPrevSubstring(u"ie"_s);
    EXPECT_EQ(provider.completions(u"Mie"_s), QStringList());

    // In the pane, typing offers them, and the choice comes back with its token.
    open(newPayment(PaymentViewType::qr));
    PaymentMetadataViewController *metadata = details->metadataViewController();
    type(metadata->accountingTextField(), u"Mie"_s);
    QCompleter *completer = metadata->accountingTextCompleter();
    ASSERT_EQ(completer->model()->rowCount(), 3);
    EXPECT_TRUE(completer->popup()->isVisible());
    // The signal is emitted by hand, as if the user had picked row 1, the month's suggestion. What
    // arrives is the displayed text with the title in brackets, and the pane has to translate it.
    Q_EMIT completer->activated(completer->model()->index(1, 0).data().toString());
    EXPECT_EQ(details->paymentViewModel()->accountingText(), u"Miete ${MONTH}"_s);
    EXPECT_EQ(metadata->accountingTextField()->objectValue(),
              (QList<Piece>{text(u"Miete "_s), token(WildcardToken::month())}));
    // A field holding a token asks for no completion.
    QTest::keyClicks(metadata->accountingTextField(), u" x"_s);
    EXPECT_EQ(completer->model()->rowCount(), 0);
}

// Takes invoice number, accounting number, invoice date and tags through entry, correction, undo,
// saving and reopening in one go. Later steps build on the state that earlier ones leave.
TEST_F(PaymentMetadata, InvoiceDataAndTagsAreSavedAndReadBack)
{
    fixture.tag(u"Miete"_s);
    fixture.tag(u"Büro"_s);
    fixture.tag(u"Auto"_s);
    open(newPayment(PaymentViewType::qr));
    // Both pointers belong to the first window and its model; they are set again after the second
    // open() below.
    PaymentMetadataViewController *metadata = details->metadataViewController();
    PaymentViewModel *model = details->paymentViewModel();
    fillValidQRBill();

    type(metadata->invoiceNumberField(), u"R-2025-7"_s);
    type(metadata->accountingNumberField(), u"4711"_s);
    type(metadata->invoiceDateField(), u"15.01.2025"_s);
    // The date is read when the field loses the focus, so this must come before the model is
    // checked.
    leaveField();
    EXPECT_EQ(model->invoiceDate(), std::optional(QDate(2025, 1, 15)));
    // A date the field cannot read is refused: the model keeps its date, the field its text.
    type(metadata->invoiceDateField(), u"31.02.2025"_s);
    leaveField();
    EXPECT_EQ(model->invoiceDate(), std::optional(QDate(2025, 1, 15)));
    EXPECT_EQ(metadata->invoiceDateField()->text(), u"31.02.2025"_s);
    EXPECT_TRUE(metadata->invoiceDateField()->hint().has_value());
    // An emptied field clears the date.
    metadata->invoiceDateField()->setFocus();
    metadata->invoiceDateField()->selectAll();
    QTest::keyClick(metadata->invoiceDateField(), Qt::Key_Backspace);
    leaveField();
    // An empty field is a valid entry that means no date. Unlike the unreadable text before it, it
    // removes 15 January from the model and takes the hint away.
    EXPECT_EQ(model->invoiceDate(), std::nullopt);
    EXPECT_FALSE(metadata->invoiceDateField()->hint().has_value());
    // The calendar's choice is one undo step.
    metadata->chooseInvoiceDate(QDate(2025, 1, 20));
    EXPECT_EQ(metadata->invoiceDateField()->text(), u"20.01.2025"_s);
    // Undo returns to no date, the state just before the calendar's choice, and not to the 15
    // January typed earlier.
    ASSERT_TRUE(details->undoManager()->undo());
    EXPECT_EQ(model->invoiceDate(), std::nullopt);
    EXPECT_EQ(metadata->invoiceDateField()->text(), QString());
    // Chosen again after the undo, because this is the date the test saves and expects to read
    // back.
    metadata->chooseInvoiceDate(QDate(2025, 1, 20));

    // Completion offers the tags that begin with the typed text and are not entered yet; Return
    // makes what was typed a tag.
    type(metadata->tagsField(), u"Miete"_s);
    QTest::keyClick(metadata->tagsField(), Qt::Key_Return);
    EXPECT_EQ(model->tags(), QStringList{u"Miete"_s});
    EXPECT_EQ(metadata->tagCompletions(u"b"_s), QStringList{u"Büro"_s});
    // The search ignores case, as "b" finding "Büro" shows, so "MI" would match "Miete" if that
    // tag were not entered already.
    EXPECT_EQ(metadata->tagCompletions(u"MI"_s), QStringList());
    // "Auto" contains "ut" but does not begin with it, so it is not offered.
    EXPECT_EQ(metadata->tagCompletions(u"ut"_s), QStringList());
    // No Return follows this text. Leaving the field completes it as a tag too, even though no tag
    // "Neu" was known before.
    QTest::keyClicks(metadata->tagsField(), u"Neu"_s);
    leaveField();
    EXPECT_EQ(model->tags(), (QStringList{u"Miete"_s, u"Neu"_s}));
    EXPECT_EQ(metadata->tagsField()->objectValue(), tagPieces({u"Miete"_s, u"Neu"_s}));

    details->saveButton()->click();
    Payment *stored = onlyPayment(*fixture.context);
    ASSERT_NE(stored, nullptr);
    open(new PaymentViewModel(PaymentViewModel::Value::forPayment(stored), *fixture.context));
    metadata = details->metadataViewController();
    model = details->paymentViewModel();
    EXPECT_EQ(model->invoiceNumber(), u"R-2025-7"_s);
    EXPECT_EQ(model->accountingNumber(), u"4711"_s);
    EXPECT_EQ(model->invoiceDate(), std::optional(QDate(2025, 1, 20)));
    QStringList tags = model->tags();
    // Sorted because the test relies on which tags come back and not on their order. The field is
    // compared further down with the tags in the model's own order.
    tags.sort();
    EXPECT_EQ(tags, (QStringList{u"Miete"_s, u"Neu"_s}));
    EXPECT_EQ(metadata->invoiceNumberField()->text(), u"R-2025-7"_s);
    EXPECT_EQ(metadata->accountingNumberField()->text(), u"4711"_s);
    EXPECT_EQ(metadata->invoiceDateField()->text(), u"20.01.2025"_s);
    EXPECT_EQ(metadata->tagsField()->objectValue(), tagPieces(model->tags()));
}

// Return has two meanings in the tags field: it takes the typed text, or the suggestion if the
// user has moved to one. Both cases run in the same field, so the second tag joins the first.
TEST_F(PaymentMetadata, ReturnInTheTagsTakesWhatWasTypedUnlessASuggestionWasChosen)
{
    fixture.tag(u"Auto"_s);
    fixture.tag(u"Autobahn"_s);
    PaymentViewModel *model = newPayment(PaymentViewType::qr);
    open(model);
    PaymentMetadataViewController *metadata = details->metadataViewController();
    QCompleter *completer = metadata->tagsCompleter();
    metadata->tagsField()->setFocus();

    // The suggestions show, but Return means the text typed: "Au" is the tag.
    QTest::keyClicks(metadata->tagsField(), u"Au"_s);
    // Both known tags begin with "Au" and neither equals it, so a result of "Au" can only be the
    // typed text.
    ASSERT_EQ(completer->model()->rowCount(), 2);
    ASSERT_TRUE(completer->popup()->isVisible());
    // The key is sent to the popup, because an open completer popup is what receives the keyboard
    // in Qt.
    QTest::keyClick(completer->popup(), Qt::Key_Return);
    EXPECT_EQ(model->tags(), QStringList{u"Au"_s});
    EXPECT_FALSE(completer->popup()->isVisible());

    // Gone to a suggestion with the arrow keys, Return takes that one.
    QTest::keyClicks(metadata->tagsField(), u"Auto"_s);
    ASSERT_TRUE(completer->popup()->isVisible());
    QTest::keyClick(completer->popup(), Qt::Key_Down);
    // Read before Return closes the popup. Comparing with the highlighted row keeps the test
    // independent of whether "Auto" or "Autobahn" is listed first.
    const QString highlighted = completer->popup()->currentIndex().data().toString();
    QTest::keyClick(completer->popup(), Qt::Key_Return);
    EXPECT_EQ(model->tags(), (QStringList{u"Au"_s, highlighted}));
}

// Follows tags with a comma through loading, typing, completing, removing and saving; a single
// place that joined and split them at commas would break one of these checks.
TEST_F(PaymentMetadata, ATagWithACommaStaysOneTagWhenThePaymentsTagsAreEdited)
{
    fixture.tag(u"Miete, Büro"_s);
    fixture.tag(u"Auto"_s);
    PaymentViewModel *model = newPayment(PaymentViewType::qr);
    // Set before the window opens, so the field's first token comes from the model and not from
    // typing.
    model->setTags({u"Miete, Büro"_s});
    open(model);
    PaymentMetadataViewController *metadata = details->metadataViewController();
    fillValidQRBill();
    EXPECT_EQ(metadata->tagsField()->objectValue(), tagPieces({u"Miete, Büro"_s}));

    // One typed, one chosen from the completion; the field's tags are never cut at a comma.
    type(metadata->tagsField(), u"Neu, bald"_s);
    QTest::keyClick(metadata->tagsField(), Qt::Key_Return);
    // Typed in lower case and not completed with Return, so "au" is still unfinished text when the
    // suggestion is taken.
    QTest::keyClicks(metadata->tagsField(), u"au"_s);
    QCompleter *completer = metadata->tagsCompleter();
    ASSERT_EQ(completer->model()->rowCount(), 1);
    // The choice has to replace the unfinished "au". If it stayed in the field, leaving the field
    // would make it a fourth tag.
    Q_EMIT completer->activated(u"Auto"_s);
    leaveField();
    const QStringList expected{u"Miete, Büro"_s, u"Neu, bald"_s, u"Auto"_s};
    EXPECT_EQ(model->tags(), expected);
    EXPECT_EQ(metadata->tagsField()->objectValue(), tagPieces(expected));

    // A tag taken out is one token less; the others stay whole.
    metadata->tagsField()->setFocus();
    // A token takes up one caret position, so position 1 lies right behind the first tag and a
    // single Backspace removes the whole of it.
    metadata->tagsField()->setCaretPosition(1);
    QTest::keyClick(metadata->tagsField(), Qt::Key_Backspace);
    leaveField();
    EXPECT_EQ(model->tags(), (QStringList{u"Neu, bald"_s, u"Auto"_s}));

    details->saveButton()->click();
    // All tags in the context are fetched, not just those of the payment. Fragments such as
    // "Miete" or "Büro" would show up here, while "Miete, Büro" is still expected because it was
    // taken off the payment and not deleted.
    const auto stored = fixture.context->fetch(Tag::fetchRequest());
    ASSERT_TRUE(stored.has_value());
    QStringList names;
    // A tag without a name would become an empty string and so fail the comparison below instead
    // of going unnoticed.
    for (platform::ManagedObject *object : *stored)
        names.append(dynamic_cast<Tag *>(object)->stringValue().value_or(QString()));
    names.sort();
    EXPECT_EQ(names, (QStringList{u"Auto"_s, u"Miete, Büro"_s, u"Neu, bald"_s}));
}

// Takes one template with the mouse and another with the keyboard in the same window. The type
// goes from national to QR and back, which shows that the second template replaces the first.
TEST_F(PaymentMetadata, ChoosingATemplateFromTheSearchFillsThePaymentAndSwitchesItsType)
{
    PaymentTemplate *strom = PaymentTemplate::insertNew(*fixture.context);
    strom->setRawType(rawValue(PaymentKind::iban));
    // This value, and not the kind set before it, tells the two templates apart: both are of kind
    // iban, but they open different forms.
    strom->setRawViewType(rawValue(PaymentViewType::qr));
    strom->setTitle(u"Strom"_s);
    strom->setCreditorAccountID(u"CH4431999123000889012"_s);
    Address *creditor = Address::insertNew(*fixture.context);
    creditor->setName(u"EW Bern"_s);
    strom->setCreditorAddress(creditor);
    strom->setAccountingText(u"Strom ${QUARTER}"_s);
    // It does not match "str", so the first search has one hit, and it is national, so taking it
    // later has to change the type again.
    PaymentTemplate *other = PaymentTemplate::insertNew(*fixture.context);
    other->setRawType(rawValue(PaymentKind::iban));
    other->setRawViewType(rawValue(PaymentViewType::national));
    other->setTitle(u"Garage"_s);

    open(newPayment(PaymentViewType::national));
    PaymentMetadataViewController *metadata = details->metadataViewController();
    QCheckBox *checkbox = details->templateCheckboxButton();
    EXPECT_FALSE(checkbox->isChecked());
    ASSERT_TRUE(metadata->searchField()->isVisible());
    // Set up before the first search so that it counts from the start: one notification after the
    // click, two after Return.
    test::NotificationRecorder applied(u"PaymentMetadataViewControllerDidSelectTemplate"_s);

    type(metadata->searchField(), u"str"_s);
    QListWidget *list = metadata->templatesList();
    ASSERT_TRUE(list->isVisible());
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), u"Strom"_s);
    // The click goes to the viewport, since a QListWidget receives mouse events there and
    // visualItemRect() gives its rectangle in viewport coordinates.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(0)).center());

    PaymentViewModel *model = details->paymentViewModel();
    EXPECT_EQ(model->type(), PaymentViewType::qr);
    // The form itself has to be exchanged too; a changed type in the model alone would leave the
    // national fields on screen.
    EXPECT_NE(dynamic_cast<QRPaymentTypeViewCotroller *>(details->controller()), nullptr);
    EXPECT_EQ(metadata->typeButton()->currentText(),
              LocalizedStrings::lookup(u"payment_details.metadata.types.qr"_s));
    // Blanks are taken out so that grouping the number for display does not matter to the
    // comparison.
    EXPECT_EQ(model->firstNumber().remove(u' '), u"CH4431999123000889012"_s);
    EXPECT_EQ(metadata->creditorAccountField()->text().remove(u' '), u"CH4431999123000889012"_s);
    EXPECT_EQ(details->controller()->firstAddressNameField()->text(), u"EW Bern"_s);
    EXPECT_EQ(metadata->accountingTextField()->objectValue(),
              (QList<Piece>{text(u"Strom "_s), token(WildcardToken::quarter())}));
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(metadata->selectedTemplate(), strom);
    // With a template selected the box offers to update that template. It stays unticked, so
    // taking a template does not by itself ask for a change to it.
    EXPECT_EQ(checkbox->text(),
              LocalizedStrings::lookup(u"payment_details.metadata.update_template_checkbox"_s));
    EXPECT_FALSE(checkbox->isChecked());
    EXPECT_EQ(applied.senders.size(), 1);

    // Return takes the template chosen with the arrow keys.
    type(metadata->searchField(), u"ga"_s);
    ASSERT_EQ(list->count(), 1);
    QTest::keyClick(metadata->searchField(), Qt::Key_Down);
    QTest::keyClick(metadata->searchField(), Qt::Key_Return);
    EXPECT_EQ(metadata->selectedTemplate(), other);
    EXPECT_EQ(model->type(), PaymentViewType::national);
    EXPECT_EQ(applied.senders.size(), 2);
}

// Saves a template through the window, finds it again by the creditor's name and takes it. This
// covers the text a list entry shows when there is no title.
TEST_F(PaymentMetadata, ATemplateSavedWithoutTitleIsFoundByNameAndTakenWithReturn)
{
    // Saved from the editor with the template box ticked: the template has no title, and keeps
    // the message.
    open(newPayment(PaymentViewType::qr));
    fillValidQRBill();
    // The message field is reached through the QR form's own class, hence the cast and the check
    // for null before it is used.
    auto *form = dynamic_cast<QRPaymentTypeViewCotroller *>(details->controller());
    ASSERT_NE(form, nullptr);
    type(form->messageField(), u"Mitgliederbeitrag"_s);
    EXPECT_FALSE(details->templateCheckboxButton()->isChecked());
    details->templateCheckboxButton()->setChecked(true);
    details->saveButton()->click();
    // A closed window is the sign that the save was accepted; otherwise the search below would
    // have no template to find.
    ASSERT_FALSE(details->isVisible());

    open(newPayment(PaymentViewType::national));
    PaymentMetadataViewController *metadata = details->metadataViewController();
    type(metadata->searchField(), u"schneider"_s);
    QListWidget *list = metadata->templatesList();
    ASSERT_TRUE(list->isVisible());
    ASSERT_EQ(list->count(), 1);
    // Without a title the entry is put together from the creditor's name and the account number in
    // groups of four.
    EXPECT_EQ(list->item(0)->text(), u"Robert Schneider AG \u2013 CH93 0076 2011 6238 5295 7"_s);
    // The first hit is already the current row, which is why Return further down needs no arrow
    // key.
    EXPECT_EQ(list->currentRow(), 0);
    // One with neither title nor name reads by its account and amount.
    PaymentTemplate *bare = PaymentTemplate::insertNew(*fixture.context);
    bare->setRawType(rawValue(PaymentKind::iban));
    bare->setRawViewType(rawValue(PaymentViewType::qr));
    bare->setCreditorAccountID(u"CH4431999123000889012"_s);
    // 12000 with the exponent -2 is 120.00.
    bare->setAmount(platform::Decimal::fromParts(12000, -2));
    bare->setCurrency(u"CHF"_s);
    type(metadata->searchField(), u"CH4431"_s);
    // The saved template's account begins with CH93, so only the new one fits "CH4431". The search
    // text has no blanks although the entry shows the number in groups.
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), u"CH44 3199 9123 0008 8901 2 \u2013 "_s +
                                         currencyCodeAmountText(*bare->amount(), u"CHF"_s));
    // Searched for once more, so that the Return below acts on the template saved with the message
    // and not on the bare one.
    type(metadata->searchField(), u"schneider"_s);

    // Return takes the match shown without the arrow keys.
    QTest::keyClick(metadata->searchField(), Qt::Key_Return);
    PaymentViewModel *model = details->paymentViewModel();
    EXPECT_NE(metadata->selectedTemplate(), nullptr);
    EXPECT_EQ(model->type(), PaymentViewType::qr);
    EXPECT_EQ(model->firstNumber().remove(u' '), u"CH9300762011623852957"_s);
    EXPECT_EQ(model->message(), u"Mitgliederbeitrag"_s);
    EXPECT_FALSE(list->isVisible());
}

// In the window Return would reach "Create" after the search: it takes the template and stops,
// and the window waits on what the template cannot know.
TEST_F(PaymentMetadata, ReturnOnATemplateHitTakesItAndLeavesTheWindowOpenOnTheFieldToCheck)
{
    // An empty optional leaves both amount and currency unset, which makes the template one that
    // still needs an amount.
    const auto addTemplate = [this](const QString &title, std::optional<platform::Decimal> amount) {
        PaymentTemplate *made = PaymentTemplate::insertNew(*fixture.context);
        made->setRawType(rawValue(PaymentKind::iban));
        made->setRawViewType(rawValue(PaymentViewType::qr));
        made->setTitle(title);
        made->setCreditorAccountID(u"CH9300762011623852957"_s);
        // Whole: what it fills is a payment "Create" would take as it stands.
        Address *creditor = Address::insertNew(*fixture.context);
        creditor->setName(u"Robert Schneider AG"_s);
        creditor->setStreet(u"Rue du Lac"_s);
        creditor->setPostalCode(u"2501"_s);
        creditor->setCity(u"Biel"_s);
        creditor->setCountryCode(u"CH"_s);
        made->setCreditorAddress(creditor);
        if (amount) {
            made->setAmount(*amount);
            made->setCurrency(u"CHF"_s);
        }
        return made;
    };
    PaymentTemplate *strom = addTemplate(u"Strom"_s, std::nullopt);
    PaymentTemplate *miete = addTemplate(u"Miete"_s, platform::Decimal(1500));
    // Built through the window controller instead of open(), because the test is about what Return
    // does in the whole window, including its buttons.
    PaymentDetailsWindowController window;
    auto *content = dynamic_cast<PaymentDetailsViewController *>(window.contentViewController());
    ASSERT_NE(content, nullptr);
    content->setShouldValidateWhenAppear(false);
    content->setPaymentViewModel(newPayment(PaymentViewType::national));
    window.showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    PaymentMetadataViewController *metadata = content->metadataViewController();

    const struct {
        const char16_t *search;
        PaymentTemplate *taken;
        // The widget expected to have the focus once the template is taken.
        QWidget *next;
    } cases[] = {
        // Without an amount the amount comes next; with one, the day to pay it on.
        {u"strom", strom, metadata->amountField()},
        {u"miete", miete, metadata->executionDatePicker()},
    };
    // Both searches run in one window, so the second also shows that a new template can be taken
    // while another is selected.
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.search).toStdString());
        type(metadata->searchField(), QString::fromUtf16(c.search));
        ASSERT_TRUE(metadata->templatesList()->isVisible());
        QTest::keyClick(metadata->searchField(), Qt::Key_Return);
        EXPECT_EQ(metadata->selectedTemplate(), c.taken);
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(onlyPayment(*fixture.context), nullptr) << "saved by Return in the search";
        // Polled for up to five seconds, since the focus may move on a later turn of the event
        // loop than the one that handles the key.
        EXPECT_TRUE(QTest::qWaitFor([&] { return window.focusWidget() == c.next; }, 5000));
    }
    // The second template was taken last, so its 1500 must stand in the model.
    EXPECT_EQ(content->paymentViewModel()->amount(), platform::Decimal(1500));
}

// Where the window puts the focus after a template, the value there is selected: what the
// user types replaces it, as when the field is reached with Tab.
TEST_F(PaymentMetadata, AFieldFocusedAfterATemplateIsReplacedByWhatIsTyped)
{
    // These templates have no creditor address, because nothing is saved in this test and only the
    // focus and the typed values count.
    const auto addTemplate = [this](const QString &title, std::optional<platform::Decimal> amount) {
        PaymentTemplate *made = PaymentTemplate::insertNew(*fixture.context);
        made->setRawType(rawValue(PaymentKind::iban));
        made->setRawViewType(rawValue(PaymentViewType::qr));
        made->setTitle(title);
        made->setCreditorAccountID(u"CH9300762011623852957"_s);
        if (amount) {
            made->setAmount(*amount);
            made->setCurrency(u"CHF"_s);
        }
        return made;
    };
    addTemplate(u"Strom"_s, std::nullopt);
    addTemplate(u"Miete"_s, platform::Decimal(1500));
    PaymentDetailsWindowController window;
    auto *content = dynamic_cast<PaymentDetailsViewController *>(window.contentViewController());
    ASSERT_NE(content, nullptr);
    content->setShouldValidateWhenAppear(false);
    content->setPaymentViewModel(newPayment(PaymentViewType::national));
    window.showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    PaymentMetadataViewController *metadata = content->metadataViewController();
    PaymentViewModel *model = content->paymentViewModel();

    // Without an amount: "0.00" stands in the amount field, and 860 replaces it.
    type(metadata->searchField(), u"strom"_s);
    QTest::keyClick(metadata->searchField(), Qt::Key_Return);
    // Asserted, because typing before the focus has arrived would test a different state of the
    // field.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.focusWidget() == metadata->amountField(); }));
    // All of the text has to be selected. Otherwise 860 would be added to the "0.00" already there
    // instead of replacing it.
    EXPECT_EQ(metadata->amountField()->selectedText(), metadata->amountField()->text());
    QTest::keyClicks(metadata->amountField(), u"860"_s);
    // Moving the focus away ends the editing; only then are the model and the formatted text
    // "860.00" compared.
    metadata->searchField()->setFocus();
    EXPECT_EQ(model->amount(), platform::Decimal(860));
    EXPECT_EQ(metadata->amountField()->text(), u"860.00"_s);

    // With an amount the day comes next: the whole day typed is the day.
    type(metadata->searchField(), u"miete"_s);
    QTest::keyClick(metadata->searchField(), Qt::Key_Return);
    ErrorDatePicker *picker = metadata->executionDatePicker();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.focusWidget() == picker; }));
    // Eight digits without dots are day, month and year, so this is 10 February 2025. It has to
    // replace the 3 February set by newPayment() from its first digit on.
    QTest::keyClicks(picker, u"10022025"_s);
    metadata->searchField()->setFocus();
    EXPECT_EQ(picker->date(), QDate(2025, 2, 10));
    EXPECT_EQ(model->executionDate().date(), QDate(2025, 2, 10));
}

// The invoice date reads a date as the execution date's field takes one typed; a text it
// cannot read stays with its reason, and the payment is not saved without it.
TEST_F(PaymentMetadata, TheInvoiceDateTakesWhatTheExecutionDateTakesAndKeepsWhatItCannotRead)
{
    open(newPayment(PaymentViewType::qr));
    fillValidQRBill();
    PaymentMetadataViewController *metadata = details->metadataViewController();
    ErrorTextField *field = metadata->invoiceDateField();
    PaymentViewModel *model = details->paymentViewModel();
    // Six spellings of 1 December 2026: without dots, with short day or year, with slashes and
    // with stray blanks. All are rewritten as 01.12.2026 when the field is left.
    for (const char16_t *typed :
         {u"01122026", u"1.12.2026", u"01.12.26", u"011226", u"1/12/2026", u" 1. 12. 2026"}) {
        SCOPED_TRACE(QString::fromUtf16(typed).toStdString());
        // Cleared in each round, so that the date of the round before cannot pass for one just
        // read.
        model->setInvoiceDate(std::nullopt);
        type(field, QString::fromUtf16(typed));
        leaveField();
        EXPECT_EQ(model->invoiceDate(), std::optional(QDate(2026, 12, 1)));
        EXPECT_EQ(field->text(), u"01.12.2026"_s);
        EXPECT_EQ(hintText(*field), std::nullopt);
    }
    // Each text misses a day by a different route: 31 February and month 13 do not exist, "1.12"
    // has no year, "12.2026" no day, "0112202" is one digit short, a time follows the date, or
    // there is only a word.
    for (const char16_t *typed : {u"31.02.2025", u"1.12", u"12.2026", u"0112202", u"1.13.2026",
                                  u"1.12.2026 10:00", u"Dezember"}) {
        SCOPED_TRACE(QString::fromUtf16(typed).toStdString());
        type(field, QString::fromUtf16(typed));
        leaveField();
        // Still the date from the last accepted spelling. A refusal neither clears the model nor
        // puts a near date into it.
        EXPECT_EQ(model->invoiceDate(), std::optional(QDate(2026, 12, 1)));
        EXPECT_EQ(field->text(), QString::fromUtf16(typed));
        // The hint quotes the text without blanks at its ends, while the field keeps it just as
        // typed.
        EXPECT_EQ(hintText(*field), LocalizedStrings::formatValue(
                                        u"payment_details.metadata.invoice_date_unreadable"_s,
                                        QString::fromUtf16(typed).trimmed()));
    }

    // Saving with the unread text keeps the window and says why; mended, the date is saved.
    type(field, u"31.02.2025"_s);
    // The field still has the focus here, since click() does not move it. Saving has to end the
    // editing itself and notice the unread text.
    details->saveButton()->click();
    EXPECT_TRUE(details->isVisible());
    EXPECT_EQ(onlyPayment(*fixture.context), nullptr);
    EXPECT_TRUE(hintText(*field).has_value());
    // The sheet names the field by its label, not by the placeholder an empty field shows.
    const auto marked = FieldsErrorViewController::markedFields(details->window());
    const auto invoiceDate =
        std::find_if(marked.cbegin(), marked.cend(),
                     [field](const auto &entry) { return entry.control == field; });
    // Asserted because the iterator is dereferenced next, and the end of the list has no entry.
    ASSERT_NE(invoiceDate, marked.cend());
    EXPECT_EQ(invoiceDate->name,
              LocalizedStrings::lookup(u"payment_details.metadata.invoice_date"_s));
    // Again saved without leaving the field first, so the new text must reach the model during the
    // save. The two-digit year 25 is read as 2025.
    type(field, u"28.2.25"_s);
    details->saveButton()->click();
    Payment *stored = onlyPayment(*fixture.context);
    ASSERT_NE(stored, nullptr);
    // The stored value is turned into a calendar day before it is compared with a QDate.
    EXPECT_EQ(platform::calendarDay(stored->invoiceDate()), QDate(2025, 2, 28));
}

// A whole invoice date typed into the middle of the date shown is that date; one that is no
// day stays as typed, and the payment waits for it with the field named.
TEST_F(PaymentMetadata, AWholeInvoiceDateTypedAnywhereInTheDateIsThatDate)
{
    open(newPayment(PaymentViewType::qr));
    fillValidQRBill();
    ErrorTextField *field = details->metadataViewController()->invoiceDateField();
    PaymentViewModel *model = details->paymentViewModel();
    // The same day without and with dots, since both ways of typing have to replace the date
    // around the caret.
    for (const char16_t *typed : {u"28122026", u"28.12.2026"}) {
        SCOPED_TRACE(QString::fromUtf16(typed).toStdString());
        // Gives each round the same ten characters to click into, whatever the round before left
        // in the field.
        model->setInvoiceDate(QDate(2026, 3, 5));
        ASSERT_EQ(field->text(), u"05.03.2026"_s);
        // Position 4 lies inside the month, between "0" and "3". Plain insertion of 28122026 would
        // give "05.0281220263.2026", so the field has to recognise a whole date among its old
        // characters.
        test::clickBefore(field, 4);
        QTest::keyClicks(field, QString::fromUtf16(typed));
        leaveField();
        EXPECT_EQ(model->invoiceDate(), std::optional(QDate(2026, 12, 28)));
        EXPECT_EQ(field->text(), u"28.12.2026"_s);
    }

    test::clickBefore(field, 4);
    QTest::keyClicks(field, u"31022026"_s);
    // Saved while the field is still being edited; the day that does not exist must hold the save
    // back.
    details->saveButton()->click();
    EXPECT_TRUE(details->isVisible());
    EXPECT_EQ(onlyPayment(*fixture.context), nullptr);
    // Just the typed digits remain. The old date is gone from around them even though the new text
    // is refused.
    EXPECT_EQ(field->text(), u"31022026"_s);
    const auto marked = FieldsErrorViewController::markedFields(details->window());
    const auto named = std::find_if(marked.cbegin(), marked.cend(),
                                    [field](const auto &entry) { return entry.control == field; });
    ASSERT_NE(named, marked.cend());
    EXPECT_EQ(named->name, LocalizedStrings::lookup(u"payment_details.metadata.invoice_date"_s));
    EXPECT_EQ(named->reason,
              LocalizedStrings::formatValue(u"payment_details.metadata.invoice_date_unreadable"_s,
                                            u"31022026"_s));
}

TEST_F(PaymentMetadata, ACodeLinePastedIsAppliedWhenTheFieldIsLeft)
{
    // The amount and the account can be read off the line: 10050, before the last digit of the
    // first group, is 100.50 in hundredths, and 010001628 is the account 01-162-8 without the
    // zeros that fill its middle part.
    const QString line = u"0100000100505>210000000003139471430009017+ 010001628>"_s;
    // Left by Tab, and by a click elsewhere.
    for (const bool byTab : {true, false}) {
        // A new model and a new window for each way of leaving, so the second round starts as a QR
        // payment again.
        PaymentViewModel *model = newPayment(PaymentViewType::qr);
        open(model);
        PaymentMetadataViewController *metadata = details->metadataViewController();
        metadata->searchField()->setFocus();
        // insert() puts in the whole line at once, as pasting does. No Return follows, so leaving
        // the field is what has to apply it.
        metadata->searchField()->insert(line);
        if (byTab)
            QTest::keyClick(metadata->searchField(), Qt::Key_Tab);
        else
            metadata->invoiceNumberField()->setFocus();
        EXPECT_EQ(model->type(), PaymentViewType::orange) << byTab;
        EXPECT_EQ(model->firstNumber(), u"01-162-8"_s) << byTab;
        EXPECT_EQ(model->amount(), platform::Decimal::fromParts(10050, -2)) << byTab;
        // The search is emptied, which shows that the line was used up and not kept as a text to
        // search for.
        EXPECT_TRUE(metadata->searchField()->text().isEmpty()) << byTab;
    }
}

TEST_F(PaymentMetadata, ACodeLineWithoutTemplateIsAppliedAndTheAmountComesNext)
{
    PaymentViewModel *model = newPayment(PaymentViewType::qr);
    // Starts with euros, so that the CHF checked below can only have come from the code line.
    model->setCurrencyCode(u"EUR"_s);
    open(model);
    PaymentMetadataViewController *metadata = details->metadataViewController();
    // With no template selected, the box must still offer to save a new template after the line is
    // applied.
    metadata->setSelectedTemplate(nullptr);

    type(metadata->searchField(), u"0100000100505>210000000003139471430009017+ 010001628>"_s);
    // Return has to apply the line although no template matches it.
    QTest::keyClick(metadata->searchField(), Qt::Key_Return);

    EXPECT_EQ(model->type(), PaymentViewType::orange);
    EXPECT_EQ(model->firstNumber(), u"01-162-8"_s);
    EXPECT_EQ(model->amount(), platform::Decimal::fromParts(10050, -2));
    // The currency popup follows the slip's currency.
    EXPECT_EQ(model->currencyCode(), u"CHF"_s);
    EXPECT_EQ(metadata->currencyButton()->currentText(), u"CHF"_s);
    EXPECT_EQ(metadata->selectedTemplate(), nullptr);
    EXPECT_EQ(details->templateCheckboxButton()->text(),
              LocalizedStrings::lookup(u"payment_details.metadata.save_template_checkbox"_s));
    EXPECT_FALSE(details->templateCheckboxButton()->isChecked());
    // Lets a focus change that is still queued take place before it is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(details->focusWidget(), metadata->amountField());
}

TEST_F(PaymentMetadata, TemplatesAndExistingPaymentsOfferNoSearch)
{
    // The model of a template, not of a payment, which is what decides the visible fields here.
    open(new PaymentViewModel(PaymentViewModel::Value::forTemplate(), *fixture.context));
    PaymentMetadataViewController *metadata = details->metadataViewController();
    EXPECT_FALSE(metadata->searchField()->isVisible());
    // An invoice number belongs to a single payment, so a template hides it, while the accounting
    // text and the tags stay available.
    EXPECT_FALSE(metadata->invoiceNumberField()->isVisible());
    EXPECT_TRUE(metadata->accountingTextField()->isVisible());
    EXPECT_TRUE(metadata->tagsField()->isVisible());

    open(newPayment(PaymentViewType::qr));
    metadata = details->metadataViewController();
    EXPECT_TRUE(metadata->searchField()->isVisible());
    EXPECT_TRUE(metadata->invoiceNumberField()->isVisible());
    // Taking a template can change the payment's type, so a pane whose type is fixed hides the
    // search as well.
    metadata->setTypeChangable(false);
    EXPECT_FALSE(metadata->searchField()->isVisible());
}

/// Types \a text key by key as a keyboard does, each key with the character it writes, and
/// leaves the field.
void typeKeys(QLineEdit *field, const QString &text)
{
    // The field is still being edited when this returns. Callers end the editing with leaveField()
    // or by saving, and some check the text as typed before that.
    field->setFocus();
    field->selectAll();
    // Each character travels as the text of an event with an unknown key, so that signs such as
    // U+2019 or U+202F, which have no key code to look up, arrive like the digits.
    for (const QChar character : text)
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(character),
                            Qt::NoModifier);
}

/// Sets the default locale for the scope, and the one before again when it ends.
struct DefaultLocale {
    explicit DefaultLocale(const char *name)
    {
        QLocale::setDefault(QLocale(QLatin1StringView(name)));
    }
    ~DefaultLocale() { QLocale::setDefault(previous); }
    // Default constructed, it copies the default locale in force at that moment. Members are
    // initialised before the constructor's body runs, so this is the old locale and not the one
    // set there.
    QLocale previous;
};

// Runs the whole table under four locales. The value read must be the same in each of them; only
// the way the field shows it afterwards may differ.
TEST_F(PaymentMetadata, AmountsTypedKeyByKeyReadTheSameInEveryLocale)
{
    // What a user means by each text does not depend on the language of the computer; a text
    // that two amounts fit, or whose separators group no thousands, is no amount.
    const struct {
        // A single comma or point with three digits behind it can group thousands or mark
        // decimals: "1.250" is 1250 or 1.25 and is refused. "0,125" is accepted, since no
        // thousands begin with a lone zero, and "1.234.567" is too, since a repeated sign can only
        // group.
        QString keys;
        // The amount in plain form with a point, or null where the text has to be refused.
        const char16_t *amount;
    } cases[] = {
        {u"1250,5"_s, u"1250.5"},
        {u"1250.5"_s, u"1250.5"},
        {u"0,05"_s, u"0.05"},
        {u"0.05"_s, u"0.05"},
        {u"80"_s, u"80"},
        {u"1 250,50"_s, u"1250.50"},
        {u"1 250.50"_s, u"1250.50"},
        {u"1'250.50"_s, u"1250.50"},
        {u"1'250,50"_s, u"1250.50"},
        {u"1\u2019250.50"_s, u"1250.50"},
        {u"1\u202F250,50"_s, u"1250.50"},
        {u"1\u2009250,50"_s, u"1250.50"},
        {u"1\u00A0250,50"_s, u"1250.50"},
        {u"1.250,50"_s, u"1250.50"},
        {u"1,250.50"_s, u"1250.50"},
        {u"1'250"_s, u"1250"},
        {u"12 345 678,9"_s, u"12345678.9"},
        {u"1.234.567"_s, u"1234567"},
        {u"1,234,567.05"_s, u"1234567.05"},
        {u"0,125"_s, u"0.125"},
        {u"12,345"_s, nullptr},
        {u"1.250"_s, nullptr},
        {u"100,000"_s, nullptr},
        {u"1'234.567"_s, nullptr},
        {u"1'23.50"_s, nullptr},
        {u"12,34,5"_s, nullptr},
        {u"1.234,5.6"_s, nullptr},
        {u".,"_s, nullptr},
    };
    // No text in the table means 7. The model is set to it before each one, so a 7 found
    // afterwards shows that the text was not taken.
    const platform::Decimal before(7);
    for (const char *locale : {"de_CH", "fr_CH", "it_CH", "en_US"}) {
        SCOPED_TRACE(locale);
        // In force before the window is built and until the end of this round; the previous locale
        // returns before the next one is set.
        const DefaultLocale current(locale);
        // Gives the expected display for this locale, so that the table needs no column for each
        // of them.
        const AmountFormatter format(locale);
        open(newPayment(PaymentViewType::qr));
        PaymentViewModel *model = details->paymentViewModel();
        auto *field =
            dynamic_cast<ErrorTextField *>(details->metadataViewController()->amountField());
        ASSERT_NE(field, nullptr);
        for (const auto &c : cases) {
            SCOPED_TRACE(c.keys.toStdString());
            model->setAmount(before);
            typeKeys(field, c.keys);
            // Every key is taken: the text stands as typed until the editing ends.
            EXPECT_EQ(field->text(), c.keys);
            leaveField();
            if (c.amount) {
                const platform::Decimal expected = platform::Decimal::fromString(c.amount).value();
                EXPECT_EQ(model->amount(), expected);
                EXPECT_EQ(field->text(), format.text(expected));
                EXPECT_FALSE(field->hint().has_value());
            } else {
                // The model keeps its amount, the field the text, and the hint says why.
                EXPECT_EQ(model->amount(), before);
                EXPECT_EQ(field->text(), c.keys);
                // Asserted because the next line reads the hint's text.
                ASSERT_TRUE(field->hint().has_value());
                // The expected reason comes from the formatter itself, so the field must show that
                // reason and not a general one.
                EXPECT_EQ(field->hint()->text, format.objectValueOrError(c.keys).error());
            }
        }
    }
}

// Tries to save texts the amount field must not take, one after the other in the same window, and
// ends with one it must. The error sheets are closed in between so that each attempt starts
// without one.
TEST_F(PaymentMetadata, AnAmountThatReadsTwoWaysIsNeverSavedAndIsNamedWithBothReadings)
{
    // Fixed because the hint is searched for an amount written with U+2019 between the thousands.
    const DefaultLocale current("de_CH");
    open(newPayment(PaymentViewType::qr));
    PaymentMetadataViewController *metadata = details->metadataViewController();
    auto *field = dynamic_cast<ErrorTextField *>(metadata->amountField());
    ASSERT_NE(field, nullptr);
    // Completes the bill, including an amount of 80, so that the text typed next is what stands in
    // the way of saving.
    fillValidQRBill();

    // The text can mean 1250 or 1.25. Both readings are looked for in the hint below, so that the
    // user can see what to clear up.
    typeKeys(field, u"1,250"_s);
    details->saveButton()->click();
    EXPECT_EQ(onlyPayment(*fixture.context), nullptr);
    EXPECT_EQ(field->text(), u"1,250"_s);
    ASSERT_TRUE(field->hint().has_value());
    EXPECT_TRUE(field->hint()->text.contains(u"1\u2019250.00"_s))
        << field->hint()->text.toStdString();
    EXPECT_TRUE(field->hint()->text.contains(u"1.25"_s)) << field->hint()->text.toStdString();
    const auto sheets = details->findChildren<FieldsErrorViewController *>();
    ASSERT_EQ(sheets.size(), 1);
    // Closes the sheet that the refused save brought up, before the next text is tried.
    sheets.first()->accept();

    // Keys that have no place in an amount stay, so that the field never shows another amount
    // than the one typed; the field says which, and the text is not taken.
    for (const QString &typed : {u"1250x"_s, u"-5"_s, u"1e5"_s}) {
        SCOPED_TRACE(typed.toStdString());
        typeKeys(field, typed);
        EXPECT_EQ(field->text(), typed);
        // The hint is expected right after the keys, before the field is left or the payment is
        // saved.
        ASSERT_TRUE(field->hint().has_value());
        details->saveButton()->click();
        EXPECT_EQ(onlyPayment(*fixture.context), nullptr);
        EXPECT_EQ(field->text(), typed);
        // Takes however many sheets are there, since this loop checks the field and the store and
        // not the number of sheets.
        for (auto *sheet : details->findChildren<FieldsErrorViewController *>())
            sheet->accept();
    }

    // The same window saves once the amount reads one way only; 12505 with the exponent -1 is
    // 1250.5. The refused attempts must have left no payment, or onlyPayment() would return null
    // here.
    typeKeys(field, u"1250,5"_s);
    details->saveButton()->click();
    Payment *stored = onlyPayment(*fixture.context);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->amount(), platform::Decimal::fromParts(12505, -1));
}

// The amount has the decimals of its currency: yen none, so 1000.50 is refused with the
// currency's decimals named, and an amount shows no ".00" after yen.
TEST_F(PaymentMetadata, AnAmountHasTheDecimalsOfItsCurrency)
{
    const DefaultLocale current("de_CH");
    PaymentViewModel *model = newPayment(PaymentViewType::national);
    open(model);
    auto *field = dynamic_cast<ErrorTextField *>(details->metadataViewController()->amountField());
    ASSERT_NE(field, nullptr);
    model->setCurrencyCode(u"JPY"_s);
    // The text reads clearly as 1000.50, so the refusal is due to the currency and not to the
    // spelling.
    typeKeys(field, u"1000,50"_s);
    details->saveButton()->click();
    EXPECT_EQ(onlyPayment(*fixture.context), nullptr);
    ASSERT_TRUE(field->hint().has_value());
    // The message is taken from the validator with the currency and the debit account's format,
    // the two values it is made from.
    EXPECT_EQ(field->hint()->text, PaymentValidator::amountDecimalsMessage(
                                       u"JPY"_s, debitAccountFormat(debit->rawFormat())));
    EXPECT_TRUE(field->hint()->text.contains(u"JPY"_s));
    for (auto *sheet : details->findChildren<FieldsErrorViewController *>())
        sheet->accept();

    // Set in the model and not typed, so the field has to follow the model and format the amount
    // for yen.
    model->setAmount(platform::Decimal(1000));
    EXPECT_EQ(field->text(), u"1\u2019000"_s);
    // Only the currency changes; the field must write the same 1000 anew with the two decimals of
    // the franc.
    model->setCurrencyCode(u"CHF"_s);
    EXPECT_EQ(field->text(), u"1\u2019000.00"_s);
}

} // namespace
} // namespace tarnwick
