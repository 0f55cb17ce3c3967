#include <support/platform/keymaps.h>
#include <support/qrreading/scannerdevices.h>
#include <support/rules/entryfixture.h>
#include <support/testenvironment.h>

#include <entry/computerkeyboardlayout.h>
#include <entry/vizboxqrinputviewcontroller.h>
#include <platform/store/objectcontext.h>
#include <platform/timer.h>
#include <qrreading/qrbillimagereader.h>
#include <rules/masterdatacontext.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace tarnwick {
namespace {

using Layout = ScannerText::Layout;
using MapLayout = platform::KeyboardMapReader::Layout;
using test::ScannerDevice;
using test::ScannerOutcome;

/// A keyboard map as the display server holds it: a keymap and its group in use, which the
/// test may switch, read by the program's own reader; or none.
struct KeyboardMap {
    QByteArray keymap;
    int group = 0;
    platform::KeyboardMapReader reader;

    ComputerKeyboardLayout::MapSource source()
    {
        return [this]() -> std::optional<MapLayout> {
            if (keymap.isEmpty())
                return std::nullopt;
            return reader.layoutOfKeymap(keymap, group);
        };
    }
};

TEST(ComputerKeyboardLayout, TheKeyboardMapWinsOverTheLanguage)
{
    const struct {
        const char *layouts;
        const char *variants;
        int group;
        const char16_t *language;
        Layout expected;
    } cases[] = {
        // A Swiss German system typed on with a US map, and the other way round.
        {"us", "", 0, u"de_CH", Layout::us},
        {"ch", "", 0, u"en_US", Layout::swissGerman},
        {"ch", "fr", 0, u"de_CH", Layout::swissFrench},
        {"ch", "", 0, u"fr_CH", Layout::swissGerman},
        // The group in use of a map of several layouts.
        {"ch,us", "", 1, u"de_CH", Layout::us},
        {"us,ch", ",fr", 1, u"en_US", Layout::swissFrench},
        // A layout the scanner's reader does not know is unknown, never the language's guess;
        // so are the variants that put other characters on its keys.
        {"de", "", 0, u"de_CH", Layout::unknown},
        {"ch", "de_nodeadkeys", 0, u"de_CH", Layout::unknown},
        {"ch", "legacy", 0, u"de_CH", Layout::unknown},
        {"us", "intl", 0, u"en_US", Layout::unknown},
        // Without a map the language is all there is.
        {nullptr, nullptr, 0, u"de_CH", Layout::swissGerman},
        {nullptr, nullptr, 0, u"fr_CH", Layout::swissFrench},
        {nullptr, nullptr, 0, u"de_DE", Layout::unknown},
    };
    for (const auto &each : cases) {
        const QString language = QString::fromUtf16(each.language);
        SCOPED_TRACE((each.layouts ? std::string(each.layouts) + "(" + each.variants + ")"
                                   : std::string("no map")) +
                     " group " + std::to_string(each.group) + ", " + language.toStdString());
        KeyboardMap map;
        if (each.layouts) {
            map.keymap = test::keymapText(each.layouts, each.variants);
            ASSERT_FALSE(map.keymap.isEmpty());
        }
        map.group = each.group;
        const auto now = ComputerKeyboardLayout(map.source(), QLocale(language)).now();
        EXPECT_EQ(now.layout, each.expected);
        // Only a layout read from a map rules mix-ups onto other maps out.
        EXPECT_EQ(now.isKeyboardMap, each.layouts != nullptr);
    }
    // A map of several layouts that does not say which is in use (as a Wayland compositor tells
    // only the focused client) is a map of no known layout.
    EXPECT_EQ(ComputerKeyboardLayout::layoutOf(MapLayout(), QLocale(u"de_CH"_s)), Layout::unknown);
}

/// The scanner field of a Swiss German system, with the keyboard map a test holds.
class ScannerFieldOnAMap : public ::testing::Test {
protected:
    ScannerFieldOnAMap()
    {
        // The directory knows the towns of the sample bills' Swiss postal codes.
        platform::ObjectContext *masterData = masterDataViewContext();
        for (const auto &[code, town] : std::initializer_list<std::pair<QString, QString>>{
                 {u"1005"_s, u"Lausanne"_s},
                 {u"1204"_s, u"Genève"_s},
                 {u"1219"_s, u"Aïre"_s},
                 {u"1871"_s, u"Choëx"_s},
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

    ~ScannerFieldOnAMap() override
    {
        time.advance(2 * VizboxQRInputViewController::linePause);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        VizboxQRInputViewController::forgetDeviceLayout();
    }

    void open()
    {
        window = std::make_unique<QWidget>();
        field = new VizboxQRInputViewController(window.get());
        field->setKeyboardLayout(ComputerKeyboardLayout(map.source(), QLocale(u"de_CH"_s)));
        reading.reset();
        QObject::connect(field, &VizboxQRInputViewController::billRead, window.get(),
                         [this](const ScannerText::Reading &read) { reading = read; });
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        field->textField()->setFocus();
    }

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

    /// Types \a lines as a Swiss German scanner does on a US map, waits until the field has
    /// read them, and tells how it came out.
    ScannerOutcome scan(const QStringList &lines, test::LineEnd lineEnd)
    {
        type(test::scannerKeys(ScannerDevice::swissGermanOnUS, lines, lineEnd));
        for (auto waited = 0ms; !reading && !(field && field->alert()) &&
                                waited < 2 * VizboxQRInputViewController::linePause;
             waited += 10ms)
            time.advance(10ms);
        const ScannerOutcome outcome =
            reading ? test::outcomeOf(reading->bill, reading->doubtfulFields, lines)
                    : test::outcomeOf(std::nullopt, {}, lines);
        if (field && field->alert())
            field->alert()->close();
        time.advance(2 * VizboxQRInputViewController::linePause);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        window.reset();
        return outcome;
    }

    platform::ManualTime time;
    test::EntryFixture fixture;
    KeyboardMap map;
    std::unique_ptr<QWidget> window;
    QPointer<VizboxQRInputViewController> field;
    std::optional<ScannerText::Reading> reading;
};

/// The scanner corpus's texts, by name.
QList<std::pair<QString, QStringList>> corpusBills()
{
    QList<std::pair<QString, QStringList>> bills;
    const QDir folder(test::testDataFolder() + u"/qrbill/scanner"_s);
    for (const QString &name : folder.entryList({u"*.payload"_s})) {
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QStringList lines = QRBillImageReader::lines(QString::fromUtf8(file.readAll()));
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        if (QRBill::fromLines(lines))
            bills.append({name, lines});
    }
    return bills;
}

TEST_F(ScannerFieldOnAMap, ASwissScannerOnAUSMapOfASwissGermanSystemIsReadWithTheMap)
{
    // The language says Swiss German, the map says US: what the device typed is read as a
    // Swiss German device's keys on a US map, and opens right, with its doubts named, or not
    // at all; never with a field changed and unnamed.
    map.keymap = test::keymapText("us");
    auto bills = test::sampleBills();
    bills.append(corpusBills());
    ASSERT_GE(bills.size(), 20);
    int opened = 0;
    for (const auto &[name, lines] : bills) {
        for (const test::LineEnd lineEnd : {test::LineEnd::enter, test::LineEnd::tab}) {
            SCOPED_TRACE(name.toStdString() + ", " + test::nameOf(lineEnd));
            open();
            const ScannerOutcome outcome = scan(lines, lineEnd);
            EXPECT_NE(outcome, ScannerOutcome::wrong);
            opened += outcome != ScannerOutcome::refused ? 1 : 0;
        }
    }
    EXPECT_GT(opened, 0);
}

TEST_F(ScannerFieldOnAMap, TheMapIsReadWhenTheTextIsRead)
{
    // The field opens while the map's Swiss German layout is in use; the user switches to its
    // US layout before the scanner types.
    map.keymap = test::keymapText("ch,us");
    const auto bills = test::sampleBills();
    for (const auto &[name, lines] : bills) {
        SCOPED_TRACE(name.toStdString());
        map.group = 0;
        open();
        map.group = 1;
        EXPECT_NE(scan(lines, test::LineEnd::enter), ScannerOutcome::wrong);
    }
}

} // namespace
} // namespace tarnwick
