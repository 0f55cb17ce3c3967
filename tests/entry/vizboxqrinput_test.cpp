/*
 * Checks the window into which a device types the text of a QR bill as one line, with bars between
 * the bill's lines. The tests open it through the document's hidden shortcut, put a text in its
 * field and press Return or Escape. They then look at what is left: a payment window filled from
 * the bill, or an alert and no payment. The fixture's type() closes an alert as it appears and
 * keeps its texts for the test to compare.
 */
#include "../app/documentwindowsfixture.h"

#include <entry/paymentdetailsviewcontroller.h>
#include <entry/paymentdetailswindowcontroller.h>
#include <entry/paymentviewmodel.h>
#include <entry/qrinputwindowcontroller.h>
#include <entry/vizboxqrinputviewcontroller.h>
#include <ui/localizedstrings.h>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

// The 31 lines of a valid bill, one field per line. Fields are told apart by position alone, so
// the seven empty lines of the ultimate creditor must stay. The creditor's address is structured
// (S), with postal code and town on lines of their own; the debtor's is combined (K), with both in
// the second address line and the two lines after it empty.
QStringList billLines()
{
    return {u"SPC"_s, u"0200"_s, u"1"_s, u"CH4431999123000889012"_s,
            // creditor
            u"S"_s, u"Robert Schneider AG"_s, u"Rue du Lac"_s, u"1268"_s, u"2501"_s, u"Biel"_s,
            u"CH"_s,
            // ultimate creditor
            u""_s, u""_s, u""_s, u""_s, u""_s, u""_s, u""_s,
            // amount, currency
            u"1949.75"_s, u"CHF"_s,
            // ultimate debtor
            u"K"_s, u"Pia Rutschmann"_s, u"Grosse Marktgasse 28"_s, u"9400 Rorschach"_s, u""_s,
            u""_s, u"CH"_s,
            // reference, message, trailer
            u"QRR"_s, u"210000000003139471430009017"_s, u"Bestellung 15.6."_s, u"EPD"_s};
}

class VizboxQRInput : public test::DocumentWindowsTest {
protected:
    /// The input window that the hidden shortcut opened last.
    QRInputWindowController *open()
    {
        document->hiddenQRCode();
        const auto inputs = windows<QRInputWindowController>();
        EXPECT_FALSE(inputs.isEmpty());
        if (inputs.isEmpty())
            return nullptr;
        EXPECT_TRUE(QTest::qWaitForWindowExposed(inputs.last()));
        return inputs.last();
    }

    /// Types \a text as the device does, then Return; an alert that opens is recorded and
    /// closed.
    void type(QRInputWindowController *window, const QString &text)
    {
        QLineEdit *field = window->inputViewController()->textField();
        field->setText(text);
        // The timer is set before Return is sent: a modal alert may run its own event loop inside
        // the key click, and only a call already waiting can then close it. Without an alert the
        // cast gives null and nothing is recorded.
        QTimer::singleShot(0, [this] {
            if (auto *alert = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                alertTexts = {alert->text(), alert->informativeText()};
                alertModality = alert->windowModality();
                alert->reject();
            }
        });
        // Reading may close the window, so neither it nor its field is used after this key.
        QTest::keyClick(field, Qt::Key_Return);
        settle();
    }

    // Text and informative text of the last alert. type() does not clear them, so a test that
    // types several texts has to.
    QStringList alertTexts;
    Qt::WindowModality alertModality = Qt::NonModal;
};

TEST_F(VizboxQRInput, TheTypedTextIsSplitAtEveryBarAndNowhereElse)
{
    // Four bars make five lines: the doubled bar gives an empty one in the middle and the closing
    // bar an empty one at the end, while space and tab stay inside their line.
    EXPECT_EQ(VizboxQRInputViewController::typedLines(u"SPC|0200||a b\tc|"_s),
              (QStringList{u"SPC"_s, u"0200"_s, QString(), u"a b\tc"_s, QString()}));
    // A null text gives one empty line, not an empty list.
    EXPECT_EQ(VizboxQRInputViewController::typedLines(QString()), QStringList{QString()});
}

TEST_F(VizboxQRInput, ATypedBillOpensOneNewPaymentAndClosesTheWindow)
{
    account(u"Hauptkonto"_s, true);
    // The window may be deleted once it closes. QPointer then turns null, which the check after
    // typing accepts as well as a hidden window.
    QPointer<QRInputWindowController> input = open();
    ASSERT_TRUE(input);
    // A bar at the end gives an empty last line, which the bill ignores.
    type(input, billLines().join(u'|') + u'|');
    EXPECT_TRUE(alertTexts.isEmpty());
    EXPECT_TRUE(windows<QRInputWindowController>().isEmpty());
    EXPECT_TRUE(!input || !input->isVisible());

    const auto opened = windows<PaymentDetailsWindowController>();
    ASSERT_EQ(opened.size(), 1);
    auto *details =
        qobject_cast<PaymentDetailsViewController *>(opened.first()->contentViewController());
    ASSERT_NE(details, nullptr);
    const PaymentViewModel *model = details->paymentViewModel();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->type(), PaymentViewType::qr);
    // Spaces are taken out so that the check does not depend on how the number is grouped.
    EXPECT_EQ(model->firstNumber().remove(u' '), u"CH4431999123000889012"_s);
    EXPECT_EQ(model->amount(), *platform::Decimal::fromString(u"1949.75"_s));
    EXPECT_EQ(model->currencyCode(), u"CHF"_s);
    EXPECT_EQ(model->firstAddress()->name(), u"Robert Schneider AG"_s);
    EXPECT_EQ(model->secondAddress()->name(), u"Pia Rutschmann"_s);
    EXPECT_EQ(model->message(), u"Bestellung 15.6."_s);
}

TEST_F(VizboxQRInput, AnUnreadableTextShowsTheAlertAndClosesTheWindow)
{
    account(u"Hauptkonto"_s, true);
    QStringList wrongVersion = billLines();
    wrongVersion[1] = u"0100"_s;
    // In turn: no text at all, a bill that breaks off after three lines, a complete bill with
    // another version in its second line, and a complete bill without bars, which counts as a
    // single line.
    for (const QString &text : {QString(), u"SPC|0200|1"_s, wrongVersion.join(u'|'),
                                // Lines run together where the device typed no bar.
                                billLines().join(u'\n')}) {
        SCOPED_TRACE(text.toStdString());
        alertTexts.clear();
        QPointer<QRInputWindowController> input = open();
        ASSERT_TRUE(input);
        type(input, text);
        EXPECT_EQ(alertTexts,
                  (QStringList{LocalizedStrings::lookup(u"viz_box.read_qr_error.title"_s),
                               LocalizedStrings::lookup(u"viz_box.read_qr_error.message"_s)}));
        EXPECT_EQ(alertModality, Qt::ApplicationModal);
        EXPECT_TRUE(windows<QRInputWindowController>().isEmpty());
        EXPECT_TRUE(windows<PaymentDetailsWindowController>().isEmpty());
    }
}

TEST_F(VizboxQRInput, EscapeClosesWithoutReadingAndEveryShortcutOpensAnotherWindow)
{
    account(u"Hauptkonto"_s, true);
    QRInputWindowController *first = open();
    QRInputWindowController *second = open();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(windows<QRInputWindowController>().size(), 2);

    QLineEdit *field = second->inputViewController()->textField();
    // The field holds a complete bill that Return would accept, so a missing payment window shows
    // that Escape did not read it.
    field->setText(billLines().join(u'|'));
    QTest::keyClick(field, Qt::Key_Escape);
    settle();
    EXPECT_EQ(windows<QRInputWindowController>(), QList<QRInputWindowController *>{first});
    EXPECT_TRUE(windows<PaymentDetailsWindowController>().isEmpty());
}

} // namespace
} // namespace tarnwick
