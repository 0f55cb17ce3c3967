#include "documentwindowsfixture.h"

#include <entry/paymentdetailsviewcontroller.h>
#include <entry/paymentdetailswindowcontroller.h>
#include <entry/qrinputwindowcontroller.h>
#include <entry/vizboxqrinputviewcontroller.h>
#include <resources/localizedstrings.h>
#include <rules/paymentviewmodel.h>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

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

    /// Types \a text key by key as a device does that types each line break as Return, a
    /// Return after the last line too.
    static void type(QRInputWindowController *window, const QString &text)
    {
        QLineEdit *field = window->inputViewController()->textField();
        for (const QString &line : text.split(u'\n')) {
            QTest::keyClicks(field, line);
            QTest::keyClick(field, Qt::Key_Return);
        }
    }

    /// Waits until the window has closed or an alert has shown and been closed; a bound for
    /// the pause after the last Return, not a measurement.
    void waitForReading(const QPointer<QRInputWindowController> &window)
    {
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, &poll, [this] {
            if (auto *alert = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                alertTexts = {alert->text(), alert->informativeText()};
                alertModality = alert->windowModality();
                alert->reject();
            }
        });
        poll.start();
        for (int waited = 0;
             waited < 5'000 && window && window->isVisible() && alertTexts.isEmpty(); waited += 10)
            QTest::qWait(10);
        settle();
    }

    QStringList alertTexts;
    Qt::WindowModality alertModality = Qt::NonModal;
};

TEST_F(VizboxQRInput, TheTypedTextIsSplitAtBarsLineBreaksAndTabs)
{
    EXPECT_EQ(VizboxQRInputViewController::typedLines(u"SPC|0200||a b\tc\r\nd\re\nf|"_s),
              (QStringList{u"SPC"_s, u"0200"_s, QString(), u"a b"_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s,
                           QString()}));
    EXPECT_EQ(VizboxQRInputViewController::typedLines(QString()), QStringList{QString()});
    EXPECT_TRUE(VizboxQRInputViewController::hasTrailer(u"SPC\r\nx\r\nepd\r\n"_s));
    EXPECT_FALSE(VizboxQRInputViewController::hasTrailer(u"SPC|EPDX|"_s));
}

TEST_F(VizboxQRInput, ATypedBillOpensOneNewPaymentAndClosesTheWindow)
{
    account(u"Hauptkonto"_s, true);
    // Bars with a bar at the end (an empty last line), pasted line breaks of every kind, and
    // a device that types each line break as Return, billing information after the trailer
    // included.
    QStringList withBilling = billLines();
    withBilling << u"//S1/10/4711"_s;
    const QString texts[] = {billLines().join(u'|') + u'|', billLines().join(u"\r\n"_s),
                             billLines().join(u'\t'), withBilling.join(u'\n')};
    // Each payment stays open: the document closes with its last window.
    qsizetype payments = 0;
    for (const QString &text : texts) {
        SCOPED_TRACE(text.left(40).toStdString());
        QPointer<QRInputWindowController> input = open();
        ASSERT_TRUE(input);
        if (text.contains(u'\n') && !text.contains(u'\r')) {
            type(input, text);
        } else {
            input->inputViewController()->textField()->setText(text);
            QTest::keyClick(input->inputViewController()->textField(), Qt::Key_Return);
        }
        waitForReading(input);
        EXPECT_TRUE(alertTexts.isEmpty());
        EXPECT_TRUE(windows<QRInputWindowController>().isEmpty());

        const auto opened = windows<PaymentDetailsWindowController>();
        ASSERT_EQ(opened.size(), ++payments);
        auto *details =
            qobject_cast<PaymentDetailsViewController *>(opened.last()->contentViewController());
        ASSERT_NE(details, nullptr);
        const PaymentViewModel *model = details->paymentViewModel();
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->type(), PaymentViewType::qr);
        EXPECT_EQ(model->firstNumber().remove(u' '), u"CH4431999123000889012"_s);
        EXPECT_EQ(model->amount(), *platform::Decimal::fromString(u"1949.75"_s));
        EXPECT_EQ(model->firstAddress()->name(), u"Robert Schneider AG"_s);
        EXPECT_EQ(model->secondAddress()->name(), u"Pia Rutschmann"_s);
        EXPECT_EQ(model->message(), u"Bestellung 15.6."_s);
        EXPECT_EQ(model->invoiceNumber(), text.contains(u"//S1"_s) ? u"4711"_s : QString());
    }
}

TEST_F(VizboxQRInput, AReturnBeforeTheTrailerWaitsForTheRestOfTheBill)
{
    account(u"Hauptkonto"_s, true);
    QPointer<QRInputWindowController> input = open();
    ASSERT_TRUE(input);
    QLineEdit *field = input->inputViewController()->textField();
    const QStringList lines = billLines();
    QTest::keyClicks(field, lines.first());
    QTest::keyClick(field, Qt::Key_Return);
    // The device goes on typing well within the pause.
    QTest::qWait(50);
    EXPECT_TRUE(input && input->isVisible());
    EXPECT_TRUE(alertTexts.isEmpty());
    type(input, lines.mid(1).join(u'\n'));
    waitForReading(input);
    EXPECT_TRUE(alertTexts.isEmpty());
    EXPECT_EQ(windows<PaymentDetailsWindowController>().size(), 1);
    EXPECT_TRUE(windows<QRInputWindowController>().isEmpty());
}

TEST_F(VizboxQRInput, AnUnreadableTextShowsTheAlertAndKeepsTheWindowWithTheText)
{
    account(u"Hauptkonto"_s, true);
    QStringList wrongVersion = billLines();
    wrongVersion[1] = u"0100"_s;
    for (const QString &text : {QString(), u"SPC|0200|1"_s, wrongVersion.join(u'|'),
                                // Lines run together where the device typed nothing between.
                                billLines().join(QString())}) {
        SCOPED_TRACE(text.toStdString());
        alertTexts.clear();
        QPointer<QRInputWindowController> input = open();
        ASSERT_TRUE(input);
        QLineEdit *field = input->inputViewController()->textField();
        field->setText(text);
        QTest::keyClick(field, Qt::Key_Return);
        waitForReading(input);
        EXPECT_EQ(alertTexts,
                  (QStringList{LocalizedStrings::lookup(u"viz_box.read_qr_error.title"_s),
                               LocalizedStrings::lookup(u"viz_box.read_qr_error.message"_s)}));
        EXPECT_EQ(alertModality, Qt::ApplicationModal);
        ASSERT_TRUE(input && input->isVisible());
        EXPECT_TRUE(field->text().startsWith(text));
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
    field->setText(billLines().join(u'|'));
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClick(field, Qt::Key_Escape);
    QTest::qWait(2 * VizboxQRInputViewController::completePause.count());
    settle();
    EXPECT_EQ(windows<QRInputWindowController>(), QList<QRInputWindowController *>{first});
    EXPECT_TRUE(windows<PaymentDetailsWindowController>().isEmpty());
}

} // namespace
} // namespace tarnwick
