#include <support/qrreading/scannerdevices.h>
#include <support/rules/entryfixture.h>

#include <entry/vizboxqrinputviewcontroller.h>
#include <platform/store/objectcontext.h>
#include <platform/timer.h>
#include <qrreading/qrcodedescription.h>
#include <resources/localizedstrings.h>
#include <rules/masterdatacontext.h>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace tarnwick {
namespace {

using Layout = ScannerText::Layout;
using test::LineEnd;
using test::ScannerDevice;
using test::ScannerOutcome;

class ScannerField : public ::testing::Test {
protected:
    ScannerField()
    {
        // The directory knows the towns of the sample bills' Swiss postal codes.
        platform::ObjectContext *masterData = masterDataViewContext();
        for (const auto &[code, town] : std::initializer_list<std::pair<QString, QString>>{
                 {u"1005"_s, u"Lausanne"_s},
                 {u"1204"_s, u"Genève"_s},
                 {u"2501"_s, u"Biel/Bienne"_s},
                 {u"3011"_s, u"Bern"_s},
                 {u"3800"_s, u"Interlaken"_s},
                 {u"8001"_s, u"Zürich"_s},
                 {u"8952"_s, u"Schlieren"_s},
                 {u"9000"_s, u"St. Gallen"_s},
                 {u"9400"_s, u"Rorschach"_s},
             }) {
            platform::ManagedObject *row = masterData->insertObject(u"PostalCode"_s);
            row->setValue(u"code"_s, code);
            row->setValue(u"isMain"_s, true);
            row->setValue(u"townShortName"_s, town);
        }
        EXPECT_TRUE(masterData->save().has_value());
        VizboxQRInputViewController::forgetDeviceLayout();
    }

    ~ScannerField() override
    {
        // The keys of the next test must not fall into the pause after this one's reading.
        time.advance(2 * VizboxQRInputViewController::linePause);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        VizboxQRInputViewController::forgetDeviceLayout();
    }

    /// A new field in a window of its own, as each shortcut opens one.
    VizboxQRInputViewController *open(Layout computer)
    {
        window = std::make_unique<QWidget>();
        field = new VizboxQRInputViewController(window.get());
        field->setKeyboardLayout(computer);
        reading.reset();
        QObject::connect(field, &VizboxQRInputViewController::billRead, window.get(),
                         [this](const ScannerText::Reading &read) { reading = read; });
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        field->textField()->setFocus();
        return field;
    }

    /// Types \a keys one by one, a Return standing as the field's mark, each a moment apart.
    void type(const QString &keys)
    {
        QLineEdit *line = field->textField();
        for (const QChar key : keys) {
            if (key == test::scannerReturn)
                QTest::keyClick(line, Qt::Key_Return);
            else if (key == u'\t')
                QTest::keyClick(line, Qt::Key_Tab);
            else if (key.unicode() < 0x80)
                QTest::keyClicks(line, QString(key));
            else
                QTest::sendKeyEvent(QTest::Click, line, Qt::Key_unknown, QString(key),
                                    Qt::NoModifier);
        }
    }

    bool done() const { return reading.has_value() || (field && field->alert()); }

    /// Lets time pass in small steps until the field has read its text, at most \a longest;
    /// how long it took.
    std::chrono::milliseconds waitForReading(std::chrono::milliseconds longest)
    {
        auto waited = 0ms;
        while (!done() && waited < longest) {
            time.advance(step);
            waited += step;
        }
        return waited;
    }

    /// Closes the alert the reading raised, after checking that the user sees it, and lets
    /// the keys through again.
    void finish()
    {
        if (field && field->alert()) {
            EXPECT_TRUE(field->alert()->isVisible());
            field->alert()->close();
        }
        time.advance(2 * VizboxQRInputViewController::linePause);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        window.reset();
    }

    platform::ManualTime time;
    static constexpr std::chrono::milliseconds step{10};
    test::EntryFixture fixture;
    std::unique_ptr<QWidget> window;
    QPointer<VizboxQRInputViewController> field;
    std::optional<ScannerText::Reading> reading;
};

TEST_F(ScannerField, EveryDeviceAndLineEndOpensRightOrMarksOrRefusesNeverWrong)
{
    const auto samples = test::sampleBills();
    ASSERT_GE(samples.size(), 8);
    test::ScannerTally tally;
    test::ScannerTally unknownLayout;
    // Each device on a computer whose layout the input language tells, and on one whose layout
    // it does not (German, British, none).
    for (const bool layoutKnown : {true, false}) {
        for (const ScannerDevice device : test::scannerDevices) {
            for (const LineEnd lineEnd : test::lineEnds) {
                VizboxQRInputViewController::forgetDeviceLayout();
                for (const auto &[name, lines] : samples) {
                    SCOPED_TRACE(name.toStdString() + ", " + test::nameOf(device) + ", " +
                                 test::nameOf(lineEnd) + (layoutKnown ? "" : ", layout unknown"));
                    open(!layoutKnown                 ? Layout::unknown
                         : test::onUSComputer(device) ? Layout::us
                                                      : Layout::swissGerman);
                    type(test::scannerKeys(device, lines, lineEnd));
                    // Bars and a Return show the bill complete: it is read at once. Otherwise
                    // optional lines may follow the trailer for a pause. (A Swiss device on a US
                    // computer types no bars: they need AltGr.)
                    const auto waited = waitForReading(2 * VizboxQRInputViewController::linePause);
                    ASSERT_TRUE(done());
                    EXPECT_LE(waited, VizboxQRInputViewController::linePause);
                    if (lineEnd == LineEnd::bar && device != ScannerDevice::swissGermanOnUS) {
                        EXPECT_EQ(waited, 0ms);
                    }
                    const ScannerOutcome outcome =
                        reading ? test::outcomeOf(reading->bill, reading->doubtfulFields, lines)
                                : test::outcomeOf(std::nullopt, {}, lines);
                    (layoutKnown ? tally : unknownLayout).add(device, lineEnd, outcome);
                    EXPECT_NE(outcome, ScannerOutcome::wrong);
                    // A right device opens every bill with every value as in it; where the text
                    // cannot tell its layout from another, fields are named for checking.
                    if (test::isRight(device)) {
                        EXPECT_NE(outcome, ScannerOutcome::refused);
                        if (outcome != ScannerOutcome::refused) {
                            EXPECT_EQ(reading->bill, *QRBill::fromLines(lines));
                        }
                    }
                    // Marks and refusals come with their alert, which the user sees. A refusal
                    // never advises the layout the device already has: on a US computer, never
                    // the general advice that names German (Switzerland) as the example.
                    if (outcome == ScannerOutcome::marked || outcome == ScannerOutcome::refused) {
                        ASSERT_TRUE(field && field->alert());
                        EXPECT_TRUE(field->alert()->isVisible());
                    }
                    if (outcome == ScannerOutcome::refused && test::onUSComputer(device) &&
                        layoutKnown) {
                        const QString advice = field->alert()->informativeText();
                        EXPECT_NE(advice, LocalizedStrings::lookup(u"viz_box.keyboard_layout"_s));
                        EXPECT_NE(advice,
                                  LocalizedStrings::lookup(u"viz_box.keyboard_layout_unsure"_s));
                    }
                    finish();
                }
            }
        }
    }
    std::printf("Layout known:\n%sLayout unknown:\n%s", qPrintable(tally.table()),
                qPrintable(unknownLayout.table()));
}

TEST_F(ScannerField, LongPausesBeforeTheTrailerLoseNoLineAndRaiseNoAlert)
{
    const auto samples = test::sampleBills();
    const QStringList lines = samples.last().second;
    const qsizetype trailer = lines.indexOf(u"EPD"_s);
    open(Layout::swissGerman);
    for (qsizetype index = 0; index < trailer; ++index) {
        type(lines[index] + test::scannerReturn);
        // Seven seconds between lines, more than twice the pause after the trailer.
        time.advance(7s);
        EXPECT_FALSE(done()) << lines[index].toStdString();
    }
    // After the trailer, the optional lines come within the pause.
    for (qsizetype index = trailer; index < lines.size(); ++index) {
        type(lines[index] + test::scannerReturn);
        time.advance(VizboxQRInputViewController::linePause - 1s);
    }
    waitForReading(VizboxQRInputViewController::linePause);
    ASSERT_TRUE(reading.has_value());
    EXPECT_EQ(reading->bill, *QRBill::fromLines(lines));
    // The layout the field reads is a guess: the fields that a mix-up would change are named,
    // but nothing says that the payment may lack lines.
    if (field && field->alert()) {
        EXPECT_EQ(field->alert()->text(),
                  LocalizedStrings::lookup(u"viz_box.check_fields.title"_s));
    }
    finish();
}

TEST_F(ScannerField, ABarAndReturnAfterEachLineWaitsForTheSecondScheme)
{
    QStringList lines = test::sampleBills().last().second;
    lines << u"XY/anything"_s;
    ASSERT_EQ(lines.size(), 34);
    ASSERT_TRUE(QRBill::fromLines(lines));
    open(Layout::swissGerman);
    QString keys;
    for (const QString &line : lines)
        keys += line + u'|' + test::scannerReturn;
    type(keys.left(keys.size() - lines.last().size() - 2));
    // The first scheme is no end: the bill may have a second.
    EXPECT_FALSE(done());
    type(lines.last() + u'|' + test::scannerReturn);
    // The last line a bill may have ends it at once, and nothing the device typed is left
    // for an alert that the payment lacks it.
    ASSERT_TRUE(reading.has_value());
    EXPECT_EQ(reading->bill.alternativeParamters, lines[32]);
    finish();
    EXPECT_TRUE(QApplication::topLevelWidgets().end() ==
                std::find_if(QApplication::topLevelWidgets().begin(),
                             QApplication::topLevelWidgets().end(), [](QWidget *widget) {
                                 return qobject_cast<QMessageBox *>(widget) && widget->isVisible();
                             }));
}

TEST_F(ScannerField, ARefusalIsShownAtOnceAndTheNextTextReplacesIt)
{
    open(Layout::swissGerman);
    type(u"SPC|0100|1"_s + test::scannerReturn);
    ASSERT_TRUE(field->alert());
    QPointer<QMessageBox> first = field->alert();
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->text(), LocalizedStrings::lookup(u"viz_box.read_qr_error.title"_s));
    EXPECT_EQ(first->windowModality(), Qt::ApplicationModal);
    // The text stays for correcting; reading it again shows one alert, not two.
    EXPECT_TRUE(field->textField()->text().startsWith(u"SPC|0100|1"_s));
    time.advance(2 * VizboxQRInputViewController::linePause);
    field->readTypedBill();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(!first || !first->isVisible());
    ASSERT_TRUE(field->alert());
    EXPECT_TRUE(field->alert()->isVisible());
    finish();
}

} // namespace
} // namespace tarnwick
