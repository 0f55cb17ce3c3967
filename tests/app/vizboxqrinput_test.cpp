#include "documentwindowsfixture.h"

#include <support/platform/keymaps.h>
#include <support/platform/xinputkeys.h>
#include <support/rules/postalplaces.h>

#include <app/program.h>
#include <entry/computerkeyboardlayout.h>
#include <entry/scannerkeyboards.h>

#include <entry/paymentdetailsviewcontroller.h>
#include <entry/paymentdetailswindowcontroller.h>
#include <entry/qrinputwindowcontroller.h>
#include <entry/trailingkeyguard.h>
#include <entry/vizboxqrinputviewcontroller.h>
#include <qrreading/qrcodedescription.h>
#include <resources/localizedstrings.h>
#include <ui/menufactory.h>
#include <model/masterdatamodel.h>
#include <platform/store/objectcontext.h>
#include <platform/store/persistentstore.h>
#include <platform/timer.h>
#include <rules/masterdatacontext.h>
#include <rules/paymentviewmodel.h>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <optional>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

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

// What a device types when it is set to a US keyboard layout and the computer reads its keys
// with a Swiss German one, for the characters of the bills below.
QString typedWithUSLayoutOnSwissGerman(const QString &text)
{
    QString typed = text;
    for (QChar &character : typed) {
        switch (character.unicode()) {
        case u'y':
            character = u'z';
            break;
        case u'z':
            character = u'y';
            break;
        case u'Y':
            character = u'Z';
            break;
        case u'Z':
            character = u'Y';
            break;
        case u'|':
            character = u'£';
            break;
        case u'/':
            character = u'-';
            break;
        case u'-':
            character = u'\'';
            break;
        default:
            break;
        }
    }
    return typed;
}

// A bill whose names have a "y" and a "z", with a creditor reference and billing information.
QStringList bernBillLines()
{
    QStringList lines = billLines();
    lines[3] = u"CH9300762011623852957"_s;
    lines[5] = u"Yvonne Zysset"_s;
    lines[6] = u"Zytgloggelaube"_s;
    lines[7] = u"4"_s;
    lines[8] = u"3011"_s;
    lines[9] = u"Bern"_s;
    lines[27] = u"SCOR"_s;
    lines[28] = u"RF18539007547034"_s;
    lines[29] = u"Yoga-Kurs"_s;
    return lines;
}

class VizboxQRInput : public test::DocumentWindowsTest {
protected:
    void SetUp() override
    {
        DocumentWindowsTest::SetUp();
        // Each test's device is a new one.
        VizboxQRInputViewController::forgetDeviceLayout();
        // Alerts run modally, also from inside a key press of the test: they are noted and
        // closed from the event loop they run.
        alertPoll.setInterval(10);
        QObject::connect(&alertPoll, &QTimer::timeout, &alertPoll, [this] { noteAlert(); });
        alertPoll.start();
    }

    void TearDown() override
    {
        // The keys of the next test must not fall into the pause after this one's bill.
        letKeysThrough();
        alertPoll.stop();
        DocumentWindowsTest::TearDown();
    }

    /// Notes and closes the alert that is open, if any.
    void noteAlert()
    {
        if (auto *alert = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            EXPECT_TRUE(alert->isVisible());
            alertTexts = {alert->text(), alert->informativeText()};
            alertModality = alert->windowModality();
            alert->reject();
        }
    }

    /// The input window that the hidden shortcut opened last.
    QRInputWindowController *open()
    {
        document->hiddenQRCode();
        const auto inputs = windows<QRInputWindowController>();
        EXPECT_FALSE(inputs.isEmpty());
        if (inputs.isEmpty())
            return nullptr;
        EXPECT_TRUE(QTest::qWaitForWindowExposed(inputs.last()));
        // A Swiss German computer, whatever the machine running the tests.
        inputs.last()->inputViewController()->setKeyboardLayout(ScannerText::Layout::swissGerman);
        return inputs.last();
    }

    /// Types \a lines key by key, each followed by \a separator: "|", Return, "|" and Return,
    /// Return twice (CR LF), or a tab.
    static void type(QRInputWindowController *window, const QStringList &lines,
                     const QString &separator)
    {
        QLineEdit *field = window->inputViewController()->textField();
        for (const QString &line : lines) {
            // QTest knows keys for ASCII only; a letter beyond comes as the text of a key.
            for (const QChar character : line) {
                if (character.unicode() < 0x80)
                    QTest::keyClicks(field, QString(character));
                else
                    QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(character),
                                        Qt::NoModifier);
            }
            for (const QChar key : separator) {
                if (key == u'\n')
                    QTest::keyClick(field, Qt::Key_Return);
                else if (key == u'\t')
                    QTest::keyClick(field, Qt::Key_Tab);
                else
                    QTest::keyClicks(field, QString(key));
            }
        }
    }

    /// Lets the device stay silent until the window has read its text: it has closed, or an
    /// alert has shown and been closed. Time passes in small steps, so that it stops right
    /// after the pause that applied, and never passes the longest pause.
    void waitForReading(const QPointer<QRInputWindowController> &window)
    {
        const auto read = [&] {
            noteAlert();
            return !window || !window->isVisible() || !alertTexts.isEmpty();
        };
        for (auto silent = 0ms; !read() && silent < VizboxQRInputViewController::linePause;
             silent += step) {
            time.advance(step);
        }
        EXPECT_TRUE(read());
        settle();
    }

    /// Lets the pause after the last key pass, and the wait for a bill's later lines: the
    /// keyboard works again.
    void letKeysThrough()
    {
        time.advance(VizboxQRInputViewController::linePause +
                     VizboxQRInputViewController::lateLinesWait);
        EXPECT_TRUE(QTest::qWaitFor([] { return !keysGuarded(); }));
    }

    /// Types \a line and a Return into \a widget, at a device's pace, pressing the shift for
    /// each capital as a device does.
    static void typeInto(QWidget *widget, const QString &line)
    {
        for (const QChar character : line) {
            if (character.isUpper())
                QTest::keyPress(widget, Qt::Key_Shift);
            QTest::keyClicks(widget, QString(character));
            if (character.isUpper())
                QTest::keyRelease(widget, Qt::Key_Shift);
        }
        QTest::keyClick(widget, Qt::Key_Return);
    }

    /// The model of the payment window opened last.
    const PaymentViewModel *lastPayment() const
    {
        const auto opened = windows<PaymentDetailsWindowController>();
        if (opened.isEmpty())
            return nullptr;
        auto *details =
            qobject_cast<PaymentDetailsViewController *>(opened.last()->contentViewController());
        return details ? details->paymentViewModel() : nullptr;
    }

    static bool keysGuarded()
    {
        return QCoreApplication::instance()->findChild<QObject *>(
                   u"vizbox_trailing_key_guard"_s, Qt::FindDirectChildrenOnly) != nullptr;
    }

    /// The pauses of the input run on this time, which passes only when a test lets it.
    platform::ManualTime time;
    static constexpr std::chrono::milliseconds step{10};
    QTimer alertPoll;
    QStringList alertTexts;
    Qt::WindowModality alertModality = Qt::NonModal;
};

TEST_F(VizboxQRInput, ATypedBillOpensOneNewPaymentAndClosesTheWindow)
{
    account(u"Hauptkonto"_s, true);
    QStringList withBilling = billLines();
    withBilling << u"//S1/10/4711"_s;
    const struct {
        QStringList lines;
        QString separator;
        bool paste;
    } cases[] = {
        // Pasted: bars with a bar at the end (an empty last line), line breaks, tabs.
        {billLines(), u"|"_s, true},
        {billLines(), u"\r\n"_s, true},
        {billLines(), u"\t"_s, true},
        // Typed: bars and a Return at the end, and each kind of device's line break.
        {withBilling, u"|"_s, false},
        {withBilling, u"\n"_s, false},
        {withBilling, u"\n\n"_s, false},
        {withBilling, u"|\n"_s, false},
        {withBilling, u"\t"_s, false},
    };
    // Each payment stays open: the document closes with its last window.
    qsizetype payments = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE((c.separator + (c.paste ? u" pasted"_s : u" typed"_s)).toStdString());
        QPointer<QRInputWindowController> input = open();
        ASSERT_TRUE(input);
        QLineEdit *field = input->inputViewController()->textField();
        if (c.paste)
            field->setText(c.lines.join(c.separator) + c.separator);
        else
            type(input, c.lines, c.separator);
        QTest::keyClick(field, Qt::Key_Return);
        waitForReading(input);
        EXPECT_TRUE(alertTexts.isEmpty()) << alertTexts.join(u' ').toStdString();
        EXPECT_TRUE(windows<QRInputWindowController>().isEmpty());

        ASSERT_EQ(windows<PaymentDetailsWindowController>().size(), ++payments);
        const PaymentViewModel *model = lastPayment();
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->type(), PaymentViewType::qr);
        EXPECT_EQ(model->firstNumber().remove(u' '), u"CH4431999123000889012"_s);
        EXPECT_EQ(model->amount(), *platform::Decimal::fromString(u"1949.75"_s));
        EXPECT_EQ(model->firstAddress()->name(), u"Robert Schneider AG"_s);
        EXPECT_EQ(model->secondAddress()->name(), u"Pia Rutschmann"_s);
        EXPECT_EQ(model->message(), u"Bestellung 15.6."_s);
        EXPECT_EQ(model->invoiceNumber(), c.lines.size() > 31 ? u"4711"_s : QString());
        letKeysThrough();
    }
}

TEST_F(VizboxQRInput, ABillThatOpenedWholeRaisesNoAlertThatItMayBeIncomplete)
{
    account(u"Hauptkonto"_s, true);
    QStringList oneScheme = billLines();
    oneScheme << u"//S1/10/4711/11/240315"_s << u"eBill/B/peter@example.com"_s;
    QStringList twoSchemes = oneScheme;
    twoSchemes << u"XY/anything"_s;
    ASSERT_TRUE(QRBill::fromLines(twoSchemes));
    qsizetype payments = 0;
    for (const QStringList &lines : {oneScheme, twoSchemes}) {
        // Return, CR LF, a tab, a bar (and a Return at the end), a bar and a Return.
        for (const QString &separator : {u"\n"_s, u"\n\n"_s, u"\t"_s, u"|"_s, u"|\n"_s}) {
            SCOPED_TRACE(QString(separator).replace(u'\n', u"CR"_s).toStdString() + ", " +
                         std::to_string(lines.size()) + " lines");
            alertTexts.clear();
            QPointer<QRInputWindowController> input = open();
            ASSERT_TRUE(input);
            type(input, lines, separator);
            if (separator == u"|"_s)
                QTest::keyClick(input->inputViewController()->textField(), Qt::Key_Return);
            waitForReading(input);
            ASSERT_EQ(windows<PaymentDetailsWindowController>().size(), ++payments);
            EXPECT_EQ(lastPayment()->invoiceNumber(), u"4711"_s);
            // Whatever the device typed after the last line is no line the payment lacks.
            letKeysThrough();
            settle();
            noteAlert();
            EXPECT_TRUE(alertTexts.isEmpty()) << alertTexts.join(u' ').toStdString();
        }
    }
}

TEST_F(VizboxQRInput, AReturnBeforeTheTrailerWaitsForTheRestOfTheBill)
{
    account(u"Hauptkonto"_s, true);
    QPointer<QRInputWindowController> input = open();
    ASSERT_TRUE(input);
    const QStringList lines = billLines();
    type(input, lines.mid(0, 1), u"\n"_s);
    // The device goes on typing within the pause.
    time.advance(VizboxQRInputViewController::linePause - step);
    EXPECT_TRUE(input && input->isVisible());
    EXPECT_TRUE(alertTexts.isEmpty());
    type(input, lines.mid(1), u"\n"_s);
    waitForReading(input);
    EXPECT_TRUE(alertTexts.isEmpty());
    EXPECT_EQ(windows<PaymentDetailsWindowController>().size(), 1);
    EXPECT_TRUE(windows<QRInputWindowController>().isEmpty());
}

TEST_F(VizboxQRInput, APauseAfterTheTrailerKeepsTheBillingInformationAndLaterKeysGoNowhere)
{
    account(u"Hauptkonto"_s, true);
    QPointer<QRInputWindowController> input = open();
    ASSERT_TRUE(input);
    // A device that stops between lines for as long as devices have been seen to, before the
    // trailer and after it, has not finished.
    const auto scannerPause = 2600ms;
    type(input, billLines().mid(0, 20), u"\n"_s);
    time.advance(scannerPause);
    ASSERT_TRUE(input && input->isVisible());
    type(input, billLines().mid(20), u"\n"_s);
    time.advance(scannerPause);
    ASSERT_TRUE(input && input->isVisible());
    type(input, {u"//S1/10/4711/11/240315"_s}, u"\n"_s);
    waitForReading(input);
    EXPECT_TRUE(alertTexts.isEmpty());
    const PaymentViewModel *model = lastPayment();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->invoiceNumber(), u"4711"_s);
    EXPECT_EQ(model->invoiceDate(), QDate(2024, 3, 15));

    // Keys the device types after the bill was read reach no field; when they are no lines of
    // the bill (here the next bill), the user is told once the device has stopped that the
    // payment lacks them, and the keyboard works again.
    ASSERT_TRUE(keysGuarded());
    auto *payment = windows<PaymentDetailsWindowController>().last();
    auto *somewhere = payment->findChild<QLineEdit *>();
    ASSERT_NE(somewhere, nullptr);
    const QString before = somewhere->text();
    for (const QString &line : billLines())
        typeInto(somewhere, line);
    EXPECT_EQ(somewhere->text(), before);
    time.advance(VizboxQRInputViewController::trailingKeysPause - step);
    ASSERT_TRUE(keysGuarded());
    EXPECT_TRUE(alertTexts.isEmpty());
    letKeysThrough();
    EXPECT_TRUE(QTest::qWaitFor([this] { return !alertTexts.isEmpty(); }));
    EXPECT_EQ(alertTexts,
              (QStringList{LocalizedStrings::lookup(u"viz_box.lines_after_bill.title"_s),
                           LocalizedStrings::lookup(u"viz_box.lines_after_bill"_s)}));
    QTest::keyClicks(somewhere, u"x"_s);
    EXPECT_NE(somewhere->text(), before);
}

TEST_F(VizboxQRInput, LinesAfterTheTrailerReachThePaymentHoweverLongTheDevicePauses)
{
    account(u"Hauptkonto"_s, true);
    QPointer<QRInputWindowController> input = open();
    ASSERT_TRUE(input);
    // Seven seconds between the lines: the bill opens a pause after its trailer.
    const auto scannerPause = 7s;
    for (const QString &line : billLines()) {
        type(input, {line}, u"\n"_s);
        if (line != u"EPD"_s)
            time.advance(scannerPause);
    }
    waitForReading(input);
    EXPECT_TRUE(alertTexts.isEmpty());
    ASSERT_EQ(windows<PaymentDetailsWindowController>().size(), 1);
    const PaymentViewModel *model = lastPayment();
    ASSERT_NE(model, nullptr);
    EXPECT_TRUE(model->invoiceNumber().isEmpty());
    auto *payment = windows<PaymentDetailsWindowController>().last();
    auto *field = payment->findChild<QLineEdit *>();
    ASSERT_NE(field, nullptr);
    const QString before = field->text();

    // The billing information and a scheme follow, each after a long pause: the payment gets
    // what the bill holds, opened as every bill opens in place of the one that lacked it, no
    // field gets the keys, and nobody is told of missing lines.
    time.advance(scannerPause);
    typeInto(field, u"//S1/10/4711/11/240315/20/K-8844"_s);
    time.advance(VizboxQRInputViewController::trailingKeysPause + step);
    settle();
    ASSERT_EQ(windows<PaymentDetailsWindowController>().size(), 1);
    model = lastPayment();
    ASSERT_NE(model, nullptr);
    field = windows<PaymentDetailsWindowController>().last()->findChild<QLineEdit *>();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), before);
    EXPECT_EQ(model->invoiceNumber(), u"4711"_s);
    EXPECT_EQ(model->invoiceDate(), QDate(2024, 3, 15));
    EXPECT_EQ(model->accountingText(), u"K-8844"_s);
    time.advance(4 * scannerPause);
    typeInto(field, u"eBill/B/peter@example.com"_s);
    time.advance(VizboxQRInputViewController::trailingKeysPause + step);
    EXPECT_EQ(field->text(), before);
    EXPECT_TRUE(alertTexts.isEmpty());
    EXPECT_EQ(windows<PaymentDetailsWindowController>().size(), 1);

    // The user's own key, at a person's pace, reaches the field, and ends the wait.
    time.advance(scannerPause);
    field->setCursorPosition(int(field->text().size()));
    QTest::keyClicks(field, u"x"_s);
    time.advance(TrailingKeyGuard::devicePace + step);
    EXPECT_EQ(field->text(), before + u"x"_s);
    EXPECT_FALSE(keysGuarded());
    QTest::keyClicks(field, u"y"_s);
    EXPECT_EQ(field->text(), before + u"xy"_s);
    EXPECT_TRUE(alertTexts.isEmpty());
}

TEST_F(VizboxQRInput, WhatIsTypedAfterABillAndIsNoLineOfItReachesItsField)
{
    account(u"Hauptkonto"_s, true);
    QPointer<QRInputWindowController> input = open();
    ASSERT_TRUE(input);
    type(input, billLines(), u"\n"_s);
    waitForReading(input);
    ASSERT_EQ(windows<PaymentDetailsWindowController>().size(), 1);
    auto *field = windows<PaymentDetailsWindowController>().last()->findChild<QLineEdit *>();
    ASSERT_NE(field, nullptr);
    field->setCursorPosition(int(field->text().size()));
    const QString before = field->text();
    // Typed as fast as a device types, and ended by a Return, but no line a bill has after
    // its trailer: it goes where it was typed once the keys stop, and nobody is told of it.
    time.advance(VizboxQRInputViewController::linePause + step);
    typeInto(field, u"Miete Mai"_s);
    time.advance(VizboxQRInputViewController::trailingKeysPause + step);
    EXPECT_EQ(field->text(), before + u"Miete Mai"_s);
    EXPECT_FALSE(keysGuarded());
    EXPECT_TRUE(alertTexts.isEmpty());
    EXPECT_TRUE(lastPayment()->invoiceNumber().isEmpty());
}

TEST_F(VizboxQRInput, ATextOpensAsTypedUnlessItShowsALayoutMixUp)
{
    // A name that reads as well either way: "Zves Yaugg'Mezer" as typed.
    QStringList hyphened = bernBillLines();
    hyphened[5] = u"Yves Zaugg-Meyer"_s;
    hyphened[6] = u"Kramgasse"_s;
    QStringList wrongIBAN = bernBillLines();
    wrongIBAN[3] = u"CH9300762011623852958"_s;
    QStringList zurich = billLines();
    zurich[8] = u"8001"_s;
    zurich[9] = u"Zürich"_s;
    account(u"Hauptkonto"_s, true);
    // The postal directory lists Zürich under 8001, which no mix-up's town is.
    auto directory = platform::PersistentStore::openInMemory(masterDataModel());
    ASSERT_TRUE(directory.has_value());
    auto masterData = platform::ObjectContext::create(*directory);
    ASSERT_TRUE(masterData.has_value());
    test::insertPostalPlaces(**masterData);
    ASSERT_TRUE((*masterData)->save().has_value());
    setMasterDataViewContext(masterData->get());
    const std::unique_ptr<void, void (*)(void *)> forgetDirectory(
        masterData->get(), [](void *) { setMasterDataViewContext(nullptr); });
    // An umlaut typed by a device with the computer's layout opens quietly where the directory
    // tells its town, with bars or line breaks; the payment windows keep the document open.
    for (const QChar separator : {u'|', u'\n'}) {
        alertTexts.clear();
        QPointer<QRInputWindowController> input = open();
        ASSERT_TRUE(input);
        type(input, zurich, QString(separator));
        QTest::keyClick(input->inputViewController()->textField(), Qt::Key_Return);
        waitForReading(input);
        EXPECT_TRUE(alertTexts.isEmpty()) << alertTexts.join(u' ').toStdString();
        const PaymentViewModel *model = lastPayment();
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->firstAddress()->city(), u"Zürich"_s);
        letKeysThrough();
    }
    const qsizetype opened = windows<PaymentDetailsWindowController>().size();

    const struct {
        QString typed;
        QString why;
    } cases[] = {
        // Bars arrive as pounds: turned back the bill would pass its checks, but letters the
        // device's layout lacks may be missing. The advice names both layouts.
        {typedWithUSLayoutOnSwissGerman(bernBillLines().join(u'|')),
         u"viz_box.keyboard_layout.named"_s},
        {typedWithUSLayoutOnSwissGerman(wrongIBAN.join(u'|')), u"viz_box.keyboard_layout.named"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.left(60).toStdString());
        alertTexts.clear();
        QPointer<QRInputWindowController> input = open();
        ASSERT_TRUE(input);
        type(input, c.typed.split(u'\n'), u"\n"_s);
        waitForReading(input);
        EXPECT_EQ(alertTexts,
                  (QStringList{LocalizedStrings::lookup(u"viz_box.read_qr_error.title"_s),
                               LocalizedStrings::formatTwoValues(
                                   c.why, LocalizedStrings::lookup(u"viz_box.layout.us"_s),
                                   LocalizedStrings::lookup(u"viz_box.layout.swiss_german"_s))}));
        EXPECT_EQ(windows<PaymentDetailsWindowController>().size(), opened);
        if (input)
            input->close();
        letKeysThrough();
    }

    // Line breaks, and both readings pass every check: the bill opens as typed, and the user
    // is told which fields to compare with the bill. Words that no bill holds ("Yzsset" begins
    // with a y before a consonant) do not rule a reading out.
    for (const int index : {0, 1}) {
        const QStringList lines = index == 0 ? hyphened : bernBillLines();
        alertTexts.clear();
        QPointer<QRInputWindowController> input = open();
        ASSERT_TRUE(input);
        type(input, typedWithUSLayoutOnSwissGerman(lines.join(u'\n')).split(u'\n'), u"\n"_s);
        waitForReading(input);
        EXPECT_EQ(windows<PaymentDetailsWindowController>().size(), opened + 1 + index);
        EXPECT_TRUE(QTest::qWaitFor([this] { return !alertTexts.isEmpty(); }));
        ASSERT_EQ(alertTexts.size(), 2);
        EXPECT_EQ(alertTexts[0], LocalizedStrings::lookup(u"viz_box.check_fields.title"_s));
        EXPECT_TRUE(
            alertTexts[1].contains(QRCodeDescription::fieldLabel(QRBill::Field::creditorName)));
        if (input)
            input->close();
        letKeysThrough();
    }
}

TEST_F(VizboxQRInput, AnUnreadableTextShowsWhyAndKeepsTheWindowWithTheText)
{
    account(u"Hauptkonto"_s, true);
    QStringList wrongVersion = billLines();
    wrongVersion[1] = u"0100"_s;
    QStringList wrongReference = billLines();
    wrongReference[28] = u"210000000003139471430009016"_s;
    const auto invalidBill = [](const QString &why) {
        return LocalizedStrings::formatValue(u"import_qr.code.invalid_bill"_s, why);
    };
    const struct {
        QString text;
        QString why;
    } cases[] = {
        {QString(), LocalizedStrings::lookup(u"viz_box.read_qr_error.message"_s)},
        {u"SPC|0200|1"_s,
         invalidBill(LocalizedStrings::formatInt(u"qr_bill.error.incomplete"_s, 3))},
        {wrongVersion.join(u'|'),
         invalidBill(LocalizedStrings::formatValue(u"qr_bill.error.version"_s, u"0100"_s))},
        {wrongReference.join(u'|'),
         invalidBill(LocalizedStrings::formatTwoValues(
             u"qr_bill.error.invalid"_s, LocalizedStrings::lookup(u"qr_bill.field.reference"_s),
             u"210000000003139471430009016"_s))},
        {u"https://example.org/pay"_s,
         LocalizedStrings::formatValue(u"import_qr.code.link"_s, u"example.org"_s)},
        // Lines run together where the device typed nothing between.
        {billLines().join(QString()), LocalizedStrings::lookup(u"import_qr.code.other"_s)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        alertTexts.clear();
        QPointer<QRInputWindowController> input = open();
        ASSERT_TRUE(input);
        QLineEdit *field = input->inputViewController()->textField();
        field->setText(c.text);
        QTest::keyClick(field, Qt::Key_Return);
        waitForReading(input);
        EXPECT_EQ(alertTexts,
                  (QStringList{LocalizedStrings::lookup(u"viz_box.read_qr_error.title"_s), c.why}));
        EXPECT_EQ(alertModality, Qt::ApplicationModal);
        ASSERT_TRUE(input && input->isVisible());
        EXPECT_TRUE(field->text().startsWith(c.text));
        EXPECT_TRUE(windows<PaymentDetailsWindowController>().isEmpty());
        input->close();
        letKeysThrough();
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

    // The whole bill with Returns between its lines, and Escape before the pause has passed.
    type(second, billLines(), u"\n"_s);
    QTest::keyClick(second->inputViewController()->textField(), Qt::Key_Escape);
    time.advance(2 * VizboxQRInputViewController::linePause);
    settle();
    EXPECT_EQ(windows<QRInputWindowController>(), QList<QRInputWindowController *>{first});
    EXPECT_TRUE(windows<PaymentDetailsWindowController>().isEmpty());
}

// The windows of the program's run share what it keeps of the keyboards: a scanner that proved
// its layout through the hidden shortcut's window opens its next bill quietly through the next.
TEST_F(VizboxQRInput, AScannerThatProvedItsLayoutInOneWindowIsProvenInTheNext)
{
    account(u"Hauptkonto"_s, true);
    auto directory = platform::PersistentStore::openInMemory(masterDataModel());
    ASSERT_TRUE(directory.has_value());
    auto masterData = platform::ObjectContext::create(*directory);
    ASSERT_TRUE(masterData.has_value());
    test::insertPostalPlaces(**masterData);
    ASSERT_TRUE((*masterData)->save().has_value());
    setMasterDataViewContext(masterData->get());
    const std::unique_ptr<void, void (*)(void *)> forgetDirectory(
        masterData->get(), [](void *) { setMasterDataViewContext(nullptr); });
    MenuDispatcher dispatcher;
    test::XInputKeys xserver;
    document->setWindowServices(
        documentWindowServices(dispatcher, std::make_shared<ScannerKeyboards>(xserver.devices())));
    const QByteArray keymap = test::keymapText("ch");
    platform::KeyboardMapReader reader;
    const ComputerKeyboardLayout swissMap([&] { return reader.layoutOfKeymap(keymap, 0); },
                                          QLocale(u"de_CH"_s));
    // No mix-up's town is Zürich under 8001; a US scanner's names in Bern would be another bill.
    // (Bars would prove the layout at once: a US scanner does not type them on this map.)
    QStringList zurich = billLines();
    zurich[8] = u"8001"_s;
    zurich[9] = u"Zürich"_s;
    const struct {
        QStringList lines;
        bool alert;
    } texts[] = {{bernBillLines(), true}, {zurich, false}, {bernBillLines(), false}};
    for (const auto &text : texts) {
        alertTexts.clear();
        QPointer<QRInputWindowController> input = open();
        ASSERT_TRUE(input);
        input->inputViewController()->setKeyboardLayout(swissMap);
        const QString returnKey(VizboxQRInputViewController::returnMark);
        xserver.type(input->inputViewController()->textField(), 7,
                     text.lines.join(returnKey) + returnKey);
        waitForReading(input);
        EXPECT_EQ(!alertTexts.isEmpty(), text.alert) << alertTexts.join(u' ').toStdString();
        letKeysThrough();
    }
}

} // namespace
} // namespace tarnwick
