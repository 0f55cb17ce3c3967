/*
 * Checks how a document turns a request for a payment into a window: for a blank payment, a stored
 * one, a parsed code line, a QR bill and the Ctrl+L key. The tests set up debit accounts, call the
 * document, then take the content view controller out of the window and look at its view model and
 * widgets. Window and alert counts are running totals within a test, so a later count includes
 * what earlier steps opened. Where one window replaces another, settle() has to run before the old
 * one is expected to be gone.
 */
#include "documentwindowsfixture.h"

#include <app/hiddenshortcuts.h>
#include <entry/paymentdetailsviewcontroller.h>
#include <entry/paymentdetailswindowcontroller.h>
#include <entry/paymentmetadataviewcontroller.h>
#include <entry/qrinputwindowcontroller.h>
#include <entry/readonlypaymentdetailsviewcontroller.h>
#include <model/basepayment.h>
#include <model/storedcodes.h>
#include <resources/localizedstrings.h>
#include <rules/codelineparser.h>
#include <rules/paymentviewmodel.h>
#include <rules/qrbill.h>
#include <ui/errordisplayable.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

using test::DocumentWindowsTest;

// Gives null for a null window and also for a window whose content is of another class, so one
// check for null on the result covers both.
PaymentDetailsViewController *editor(DocumentWindowController *window)
{
    return window ? dynamic_cast<PaymentDetailsViewController *>(window->contentViewController())
                  : nullptr;
}

// The same lookup for the read-only content. The trash test tells the two states of a payment
// apart by which of these two casts succeeds.
ReadonlyPaymentDetailsViewController *viewer(DocumentWindowController *window)
{
    return window ? dynamic_cast<ReadonlyPaymentDetailsViewController *>(
                        window->contentViewController())
                  : nullptr;
}

// Has to stay a line that CodeLineParser accepts: the orange test asserts the parse first and goes
// no further without it.
const char orangeLine[] = "0100000100505>210000000003139471430009017+ 010001628>";

TEST_F(DocumentWindowsTest, ANewPaymentNeedsAnActiveDebitAccount)
{
    // A differs from B further down only in the third argument. With A alone no window may open,
    // so it is that argument that keeps A from counting.
    account(u"A"_s, true, false);
    EXPECT_EQ(document->showNewPaymentWindow(), nullptr);
    // The result says that the document knows the item, not that a window opened: it is true here
    // while the list of windows stays empty.
    ASSERT_TRUE(document->perform(u"newPayment"_s));
    EXPECT_TRUE(document->windowControllers().isEmpty());
    // One alert comes from the direct call and one from the menu item, so both ways in must refuse
    // aloud.
    ASSERT_EQ(alerts.size(), 2);
    const AlertDescription expected{
        LocalizedStrings::lookup(u"payments.create.no_debit_account.title"_s),
        LocalizedStrings::lookup(u"payments.create.no_debit_account.description"_s),
        AlertDescription::Style::warning,
        {LocalizedStrings::lookup(u"general.button.ok"_s)}};
    EXPECT_EQ(alerts.first(), expected);

    // A is still there. One usable account beside it is enough for both requests to succeed.
    account(u"B"_s, true);
    PaymentDetailsWindowController *first = document->showNewPaymentWindow();
    PaymentDetailsWindowController *second = document->showNewPaymentWindow();
    ASSERT_NE(first, nullptr);
    // A new payment never matches an open window.
    EXPECT_NE(first, second);
    PaymentDetailsViewController *details = editor(first);
    ASSERT_NE(details, nullptr);
    // No stored payment stands behind the form yet. That goes with a type that can still be
    // changed and no check on appearing, the opposite of the stored, active payment in the next
    // test.
    EXPECT_EQ(details->paymentViewModel()->value().payment(), nullptr);
    EXPECT_TRUE(details->metadataViewController()->isTypeChangable());
    EXPECT_FALSE(details->shouldValidateWhenAppear());
    EXPECT_TRUE(first->isVisible());
}

// Takes one payment from active to inactive and back. showPaymentDetails() may reuse a window only
// while its content fits the payment's state; otherwise it has to put another in its place, so the
// document never shows more than one window here.
TEST_F(DocumentWindowsTest, APaymentMovedToTheTrashAndBackSwapsItsWindow)
{
    DebitAccount *debit = account(u"A"_s, true);
    Payment *payment = Payment::insertNew(context());
    payment->setDebitAccount(debit);
    payment->setIsActive(true);

    // A QPointer turns null when its window is deleted. A plain pointer would dangle after the
    // swap and could not be asked whether the window is gone.
    QPointer<PaymentDetailsWindowController> open = document->showPaymentDetails(payment);
    ASSERT_NE(editor(open), nullptr);
    EXPECT_EQ(editor(open)->paymentViewModel()->value().payment(), payment);
    EXPECT_FALSE(editor(open)->metadataViewController()->isTypeChangable());
    // Shown, the active payment is checked at once: it has no amount yet.
    settle();
    auto *amount =
        dynamic_cast<ErrorDisplayable *>(editor(open)->metadataViewController()->amountField());
    ASSERT_NE(amount, nullptr);
    EXPECT_TRUE(amount->hint().has_value());
    EXPECT_EQ(document->showPaymentDetails(payment), open);
    EXPECT_EQ(document->windowControllers().size(), 1);

    // The flag alone decides which content the next call gives. The old window is checked only
    // after settle(), so it need not be gone by the time the call returns.
    payment->setIsActive(false);
    QPointer<PaymentDetailsWindowController> trashed = document->showPaymentDetails(payment);
    settle();
    EXPECT_TRUE(open.isNull());
    ASSERT_NE(viewer(trashed), nullptr);
    EXPECT_EQ(viewer(trashed)->paymentViewModel()->value().payment(), payment);
    EXPECT_EQ(document->showPaymentDetails(payment), trashed);
    EXPECT_EQ(document->windowControllers().size(), 1);

    payment->setIsActive(true);
    QPointer<PaymentDetailsWindowController> restored = document->showPaymentDetails(payment);
    settle();
    EXPECT_TRUE(trashed.isNull());
    ASSERT_NE(editor(restored), nullptr);
    EXPECT_EQ(document->windowControllers().size(), 1);

    // This kind has no details window. The result is null even though the payment is active and a
    // window for it is still open.
    payment->setRawType(rawValue(PaymentKind::bankCheque));
    EXPECT_EQ(document->showPaymentDetails(payment), nullptr);
}

TEST_F(DocumentWindowsTest, TheSameOrangeCodeLineTwiceBringsItsWindowToTheFront)
{
    account(u"A"_s, true);
    const auto code = CodeLineParser::parse(QString::fromLatin1(orangeLine));
    ASSERT_TRUE(code);
    // Both calls carry an equal code, so the second has to find the first one's window. Blank
    // payments differ: two requests for those give two windows.
    document->showNewPayment(*code);
    document->showNewPayment(*code);
    const auto opened = windows<PaymentDetailsWindowController>();
    ASSERT_EQ(opened.size(), 1);
    const PaymentViewModel *model = editor(opened.first())->paymentViewModel();
    EXPECT_EQ(model->type(), PaymentViewType::orange);
    // The view type is already orange while the raw type is still 0, so one cannot be read in
    // place of the other.
    EXPECT_EQ(model->rawType(), 0);
    EXPECT_FALSE(model->firstNumber().isEmpty());
    EXPECT_TRUE(editor(opened.first())->metadataViewController()->isTypeChangable());

    // A different code does not match the open window, so the count goes from 1 to 2.
    document->showNewPayment(CodeLineParser::Code::red(std::nullopt, u"01-000162-8"_s));
    EXPECT_EQ(windows<PaymentDetailsWindowController>().size(), 2);
}

TEST_F(DocumentWindowsTest, AQRBillWithoutAmountWaitsInTheAmountField)
{
    account(u"A"_s, true);
    QRBill bill;
    bill.iban = u"CH4431999123000889012"_s;
    // In a Swiss QR bill S marks a structured address: name, street, house number, postal code,
    // town and country follow as separate fields, in this order.
    bill.creditorAddress = {
        u"S"_s, u"Robert Schneider AG"_s, u"Rue du Lac"_s, u"1268"_s, u"2501"_s, u"Biel"_s,
        u"CH"_s};
    bill.currency = u"CHF"_s;
    // NON is the QR bill's code for a payment without a reference, so none is set here.
    bill.referenceType = u"NON"_s;
    document->showNewPayment(bill);
    const auto opened = windows<PaymentDetailsWindowController>();
    ASSERT_EQ(opened.size(), 1);
    PaymentDetailsViewController *details = editor(opened.first());
    ASSERT_NE(details, nullptr);
    PaymentMetadataViewController *metadata = details->metadataViewController();
    EXPECT_TRUE(metadata->isTypeChangable());
    EXPECT_EQ(metadata->selectedTemplate(), nullptr);
    // Without a template the payment is offered to be kept as one, unticked: every scanned bill
    // would make a template otherwise.
    EXPECT_EQ(metadata->checkboxButton()->text(),
              LocalizedStrings::lookup(u"payment_details.metadata.save_template_checkbox"_s));
    EXPECT_FALSE(metadata->checkboxButton()->isChecked());
    EXPECT_FALSE(details->shouldValidateWhenAppear());
    // For a window focusWidget() names the child that gets the focus once the window is activated,
    // so the check does not depend on this window being the active one.
    EXPECT_EQ(opened.first()->focusWidget(), metadata->amountField());
}

TEST_F(DocumentWindowsTest, CtrlLOpensANewPaymentWhoseSaveWaitsTwoSeconds)
{
    Document *current = nullptr;
    // The lambda holds current by reference. Assigning current later changes the document the
    // shortcut goes to without installing the filter again.
    HiddenShortcuts filter(HiddenShortcuts::toDocument([&] { return current; }));
    qApp->installEventFilter(&filter);
    QLineEdit field;
    field.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&field));

    // No document: the key is taken and nothing happens.
    QTest::keyClick(&field, Qt::Key_L, Qt::ControlModifier);
    EXPECT_TRUE(field.text().isEmpty());

    // Before the set-up is done the document does nothing either.
    current = document.get();
    DebitAccount *debit = account(u"A"_s, false);
    document->makeWindowControllers();
    QTest::keyClick(&field, Qt::Key_L, Qt::ControlModifier);
    EXPECT_TRUE(windows<PaymentDetailsWindowController>().isEmpty());

    // The account changes behind the document's back, so makeWindowControllers() runs again before
    // the shortcut is expected to work.
    debit->setIsDone(true);
    document->makeWindowControllers();
    // The modifiers have to match exactly: with Alt added, the same key opens nothing.
    QTest::keyClick(&field, Qt::Key_L, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(windows<PaymentDetailsWindowController>().isEmpty());
    QTest::keyClick(&field, Qt::Key_L, Qt::ControlModifier);
    const auto opened = windows<PaymentDetailsWindowController>();
    ASSERT_EQ(opened.size(), 1);
    PaymentDetailsViewController *details = editor(opened.first());
    ASSERT_NE(details, nullptr);
    // isVisibleTo() asks only whether the button would show along with its view. The button is
    // there from the start, but disabled until the timer fires.
    EXPECT_TRUE(details->saveButton()->isVisibleTo(details));
    EXPECT_FALSE(details->saveButton()->isEnabled());
    QTimer *timer = details->submitTimer();
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 2000);
    // The two seconds are over.
    QSignalSpy fired(timer, &QTimer::timeout);
    // Restarting with 0 makes the same timer fire on the next turn of the event loop, so its
    // handlers run without a real wait. The spy has to exist before that, or it could miss the
    // signal.
    timer->start(0);
    ASSERT_TRUE(fired.wait());
    EXPECT_TRUE(details->saveButton()->isEnabled());

    // Shift turns the same key into the shortcut for the QR input.
    QTest::keyClick(&field, Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(windows<QRInputWindowController>().size(), 1);
    // The application object outlives this test, so the local filter is taken off it again.
    qApp->removeEventFilter(&filter);
}

} // namespace
} // namespace tarnwick
