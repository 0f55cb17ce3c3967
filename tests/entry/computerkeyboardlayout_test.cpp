#include <support/platform/keymaps.h>
#include <support/platform/xinputkeys.h>
#include <support/qrreading/scannerdevices.h>
#include <support/rules/entryfixture.h>
#include <support/testenvironment.h>

#include <entry/computerkeyboardlayout.h>
#include <entry/scannerkeyboards.h>
#include <entry/vizboxqrinputviewcontroller.h>
#include <platform/store/objectcontext.h>
#include <platform/timer.h>
#include <qrreading/qrbillimagereader.h>
#include <qrreading/qrcodedescription.h>
#include <resources/localizedstrings.h>
#include <rules/masterdatacontext.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <tuple>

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

/// The scanner field of a Swiss German system, with the keyboard map a test holds, and keys that
/// come as an X server with XInput 2 sends them, each naming its keyboard; the fields a test
/// opens share what the program's run keeps of the keyboards.
class ScannerFieldOnAMap : public ::testing::Test {
protected:
    ScannerFieldOnAMap()
    {
        // The directory knows the towns of the sample bills' Swiss postal codes.
        for (const auto &[code, town] : std::initializer_list<std::pair<QString, QString>>{
                 {u"1005"_s, u"Lausanne"_s},
                 {u"1204"_s, u"Genève"_s},
                 {u"1219"_s, u"Aïre"_s},
                 {u"1871"_s, u"Choëx"_s},
                 {u"3011"_s, u"Bern"_s},
                 {u"8001"_s, u"Zürich"_s},
                 {u"8952"_s, u"Schlieren"_s},
                 {u"9000"_s, u"St. Gallen"_s},
                 {u"9400"_s, u"Rorschach"_s},
             })
            addTowns(code, {town});
        VizboxQRInputViewController::forgetDeviceLayout();
    }

    /// The directory lists \a towns under \a code.
    static void addTowns(const QString &code, const QStringList &towns)
    {
        platform::ObjectContext *masterData = masterDataViewContext();
        for (const QString &town : towns) {
            platform::ManagedObject *row = masterData->insertObject(u"PostalCode"_s);
            row->setValue(u"code"_s, code);
            row->setValue(u"isMain"_s, true);
            row->setValue(u"townShortName"_s, town);
        }
        EXPECT_TRUE(masterData->save().has_value());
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
        field->setScannerKeyboards(keyboards);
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
        return read(lines).outcome;
    }

    struct Scanned {
        ScannerOutcome outcome = ScannerOutcome::refused;
        /// Every value as in the bill.
        bool exact = false;
        /// An alert came: fields named, or the text refused.
        bool alert = false;
        ScannerText::Evidence evidence = ScannerText::Evidence::none;
        /// What the alert named, and what it said of it.
        QList<QRBill::Field> doubtful;
        QString alertText;
    };

    /// Opens a field, into which the keyboard \a device types \a lines as \a setup types them;
    /// \a device 0 is a keyboard the server does not name.
    Scanned scanAs(int device, const test::ScannerSetup &setup, const QStringList &lines,
                   test::LineEnd lineEnd = test::LineEnd::enter)
    {
        open();
        const QString typed = test::scannerKeys(setup, lines, lineEnd);
        if (device == 0)
            type(typed);
        else
            xserver.type(field->textField(), device, typed);
        return read(lines);
    }

    /// Waits until the field has read the text it got, and tells how it came out against the
    /// bill of \a lines.
    Scanned read(const QStringList &lines)
    {
        for (auto waited = 0ms; !reading && !(field && field->alert()) &&
                                waited < 2 * VizboxQRInputViewController::linePause;
             waited += 10ms)
            time.advance(10ms);
        Scanned scanned;
        scanned.outcome = reading ? test::outcomeOf(reading->bill, reading->doubtfulFields, lines)
                                  : test::outcomeOf(std::nullopt, {}, lines);
        scanned.exact = reading && reading->bill == *QRBill::fromLines(lines);
        scanned.evidence = reading ? reading->evidence : ScannerText::Evidence::none;
        scanned.doubtful = reading ? reading->doubtfulFields : QList<QRBill::Field>();
        if (field && field->alert()) {
            scanned.alert = field->alert()->isVisible();
            scanned.alertText = field->alert()->informativeText();
            field->alert()->close();
        }
        time.advance(2 * VizboxQRInputViewController::linePause);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        window.reset();
        return scanned;
    }

    platform::ManualTime time;
    test::EntryFixture fixture;
    KeyboardMap map;
    test::XInputKeys xserver;
    std::shared_ptr<ScannerKeyboards> keyboards =
        std::make_shared<ScannerKeyboards>(xserver.devices());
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

/// The labels the alert gives \a fields of \a bill: the payment window's, where a combined
/// address's line of postal code and town is its town.
QString labelsOf(const QRBill &bill, const QList<QRBill::Field> &fields)
{
    QStringList found;
    for (const QRBill::Field each : fields) {
        QRBill::Field shown = each;
        for (const auto &[address, line, town] :
             {std::tuple(&bill.creditorAddress, QRBill::Field::creditorBuildingNumberOrAddressLine2,
                         QRBill::Field::creditorTown),
              std::tuple(&bill.ultimateCreditor,
                         QRBill::Field::ultimateCreditorBuildingNumberOrAddressLine2,
                         QRBill::Field::ultimateCreditorTown),
              std::tuple(&bill.ultimateDebtor,
                         QRBill::Field::ultimateDebtorBuildingNumberOrAddressLine2,
                         QRBill::Field::ultimateDebtorTown)})
            if (each == line && address->type == u"K"_s)
                shown = town;
        if (!found.contains(QRCodeDescription::fieldLabel(shown)))
            found.append(QRCodeDescription::fieldLabel(shown));
    }
    return found.join(u"; "_s);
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

// A bill of \a creditor, whose address is in \a town with \a postalCode.
QStringList billOf(const QString &creditor, const QString &street, const QString &postalCode,
                   const QString &town)
{
    return u"SPC|0200|1|CH4431999123000889012|S|%1|%2|4|%3|%4|CH||||||||1949.75|CHF||||||||QRR|"
           u"210000000003139471430009017|Bestellung 15.6.|EPD"_s
               .arg(creditor, street, postalCode, town)
               .split(u'|');
}

TEST_F(ScannerFieldOnAMap, ARightScannerRaisesAlertsOnlyUntilATextProvesItsLayout)
{
    const auto corpus = test::scannerCorpus();
    if (corpus.isEmpty())
        GTEST_SKIP() << "the shared test data are absent";
    // The directory as bundled, for the postal codes of the texts.
    static const QRegularExpression fourDigits(u"\\b\\d{4}\\b"_s);
    QSet<QString> codes;
    for (const auto &[name, lines] : corpus)
        for (const QString &line : lines)
            for (const auto &match : fourDigits.globalMatch(line))
                codes.insert(match.captured());
    for (const QString &code : codes)
        if (const QStringList towns = test::bundledTowns(code); !towns.isEmpty())
            addTowns(code, towns);
    // Besides the right devices, two that drop letters their layout has no key for, which no
    // mix-up shows: only the directory tells a town they changed ("8005 ZRICH", "1201 Genve").
    const struct {
        test::Keyboard layout;
        const char *keymap;
        const char *variant;
        bool dropping;
    } rights[] = {
        {test::Keyboard::swissGerman, "ch", "", false},
        {test::Keyboard::swissFrench, "ch", "fr", false},
        {test::Keyboard::us, "us", "", false},
        {test::Keyboard::swissGerman, "ch", "", true},
        {test::Keyboard::us, "us", "", true},
    };
    for (const auto &right : rights) {
        map.keymap = test::keymapText(right.keymap, right.variant);
        const test::ScannerSetup setup{{right.layout, right.dropping}, right.layout};
        // The texts as they are listed, then shuffled; each order a run of the program of its
        // own, with a line end of its own.
        for (const unsigned seed : {0u, 1u, 2u, 3u}) {
            if (right.dropping && seed > 1)
                continue;
            auto order = corpus;
            if (seed != 0)
                std::shuffle(order.begin(), order.end(), std::mt19937(seed));
            const test::LineEnd lineEnd = test::lineEnds[seed % 4];
            keyboards = std::make_shared<ScannerKeyboards>(xserver.devices());
            int alerts = 0;
            int proofsEnded = 0;
            std::optional<qsizetype> proved;
            bool proven = false;
            for (qsizetype index = 0; index < order.size(); ++index) {
                const auto &[name, lines] = order[index];
                SCOPED_TRACE(test::nameOf(setup).toStdString() + ", seed " + std::to_string(seed) +
                             ", text " + std::to_string(index) + " " + name.toStdString());
                const Scanned scanned = scanAs(7, setup, lines, lineEnd);
                const QList<QRBill::Field> towns = test::directoryTownFields(lines);
                if (right.dropping) {
                    // Every value as it arrived, but a town the directory tells changed named.
                    ASSERT_TRUE(reading.has_value());
                    EXPECT_NE(test::outcomeOf(reading->bill, reading->doubtfulFields,
                                              test::droppedButTowns(setup, lines)),
                              ScannerOutcome::wrong);
                } else {
                    EXPECT_TRUE(scanned.exact);
                }
                if (scanned.evidence == ScannerText::Evidence::typedWithTheMap && !proved)
                    proved = index;
                // While a proof holds, a text of the device raises an alert only for a town
                // that the directory does not list under its postal code, and says so. Only a
                // device that loses letters types what its signs show typed otherwise
                // ("l'glise"), which ends the proof.
                const bool ended =
                    proven && scanned.evidence == ScannerText::Evidence::notTypedWithTheMap;
                if (scanned.alert && proven && !ended) {
                    EXPECT_FALSE(scanned.doubtful.isEmpty());
                    for (const QRBill::Field named : scanned.doubtful) {
                        EXPECT_TRUE(towns.contains(named)) << int(named);
                    }
                    EXPECT_EQ(scanned.alertText, LocalizedStrings::formatValue(
                                                     u"viz_box.check_fields.town_not_listed"_s,
                                                     labelsOf(reading->bill, scanned.doubtful)));
                }
                if (ended) {
                    ++proofsEnded;
                    EXPECT_TRUE(right.dropping);
                }
                if (scanned.evidence == ScannerText::Evidence::typedWithTheMap)
                    proven = true;
                else if (scanned.evidence == ScannerText::Evidence::notTypedWithTheMap)
                    proven = false;
                alerts += scanned.alert ? 1 : 0;
            }
            std::printf("%-36s seed %u, %-5s: %d alerts in %lld texts, first proof at text %lld, "
                        "%d proofs ended by the device's own text\n",
                        qPrintable(test::nameOf(setup)), seed, test::nameOf(lineEnd), alerts,
                        static_cast<long long>(order.size()),
                        static_cast<long long>(proved.value_or(-1)) + 1, proofsEnded);
            EXPECT_TRUE(proved.has_value());
        }
    }
}

TEST_F(ScannerFieldOnAMap,
       AProvenScannerStaysProvenUntilAnotherTypesTheMapChangesOrItsTextSaysOtherwise)
{
    map.keymap = test::keymapText("ch,us");
    const test::ScannerSetup right{{test::Keyboard::swissGerman}, test::Keyboard::swissGerman};
    const test::ScannerSetup usOnSwiss{{test::Keyboard::us}, test::Keyboard::swissGerman};
    const test::ScannerSetup swissOnUS{{test::Keyboard::swissGerman}, test::Keyboard::us};
    // The town of "8001 Zürich" is another in every mix-up's reading: the text proves the layout.
    // Names with "y" and "z" in Bern read as another valid bill from a US scanner.
    const QStringList proving =
        billOf(u"Robert Schneider AG"_s, u"Bahnhofstrasse"_s, u"8001"_s, u"Zürich"_s);
    const QStringList unproving =
        billOf(u"Yvonne Zysset"_s, u"Zytgloggeweg"_s, u"3011"_s, u"Bern"_s);
    const struct {
        const char *what;
        std::function<void()> between;
        bool stillProven;
    } cases[] = {
        {"the same scanner", [] {}, true},
        {"the same scanner's text that proves nothing",
         [&] { EXPECT_FALSE(scanAs(7, right, unproving).alert); }, true},
        {"a second scanner, which types with a US layout",
         [&] {
             const Scanned second = scanAs(9, usOnSwiss, unproving);
             EXPECT_NE(second.outcome, ScannerOutcome::wrong);
             EXPECT_TRUE(second.alert);
         },
         false},
        {"keys whose keyboard the server does not name",
         [&] { EXPECT_TRUE(scanAs(0, right, unproving).alert); }, false},
        {"the scanner's text that is not as typed, now set to a US layout",
         [&] { EXPECT_NE(scanAs(7, usOnSwiss, proving).outcome, ScannerOutcome::wrong); }, false},
        {"a text read on the map's other group",
         [&] {
             map.group = 1;
             EXPECT_NE(scanAs(7, swissOnUS, proving).outcome, ScannerOutcome::wrong);
             map.group = 0;
         },
         false},
        {"a keyboard that comes or goes", [&] { xserver.deviceCameOrWent(); }, false},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.what);
        keyboards = std::make_shared<ScannerKeyboards>(xserver.devices());
        map.group = 0;
        // Unproven, the names are in doubt.
        const Scanned first = scanAs(7, right, unproving);
        EXPECT_EQ(first.outcome, ScannerOutcome::marked);
        EXPECT_TRUE(first.alert);
        const Scanned proof = scanAs(7, right, proving);
        EXPECT_EQ(proof.evidence, ScannerText::Evidence::typedWithTheMap);
        EXPECT_FALSE(proof.alert);
        each.between();
        const Scanned after = scanAs(7, right, unproving);
        EXPECT_TRUE(after.exact);
        EXPECT_EQ(after.alert, !each.stillProven);
    }
}

TEST_F(ScannerFieldOnAMap, TheAlertSaysChangedWhereAFieldMayBeChangedAndMayLackOnlyElsewhere)
{
    map.keymap = test::keymapText("us");
    const test::ScannerSetup swissOnUS{{test::Keyboard::swissGerman}, test::Keyboard::us};
    const test::ScannerSetup right{{test::Keyboard::us}, test::Keyboard::us};
    const auto labels = [](const QList<QRBill::Field> &fields) { return labelsOf({}, fields); };
    // A Swiss scanner's umlauts arrive as signs between letters: the name opens read back and
    // may be changed; the other text fields may lack what needs AltGr.
    const QStringList bakery = billOf(u"Bäckerei Zürcher"_s, u"Rue du Lac"_s, u"3011"_s, u"Bern"_s);
    const Scanned swiss = scanAs(7, swissOnUS, bakery);
    ASSERT_TRUE(reading.has_value());
    EXPECT_EQ(reading->bill.creditorAddress.name, u"Bäckerei Zürcher"_s);
    QList<QRBill::Field> lacking = swiss.doubtful;
    lacking.removeOne(QRBill::Field::creditorName);
    ASSERT_FALSE(lacking.isEmpty());
    EXPECT_EQ(swiss.alertText, LocalizedStrings::formatTwoValues(
                                   u"viz_box.check_fields.changed_and_missing"_s,
                                   labels({QRBill::Field::creditorName}), labels(lacking)));
    // A right US scanner's sign between two capitals re-reads nothing: the bill opens as typed,
    // and the fields where another layout reads "y" and "z" otherwise are said to be changed.
    QStringList architects =
        billOf(u"A;B Architekten AG"_s, u"Zeughausgasse"_s, u"3011"_s, u"Bern"_s);
    architects[static_cast<int>(QRBill::Field::unstructuredMessage)] = u"Honorar Phase 3;4"_s;
    const Scanned usScanner = scanAs(8, right, architects);
    EXPECT_TRUE(usScanner.exact);
    EXPECT_TRUE(usScanner.alert);
    EXPECT_EQ(usScanner.alertText,
              LocalizedStrings::formatValue(u"viz_box.check_fields.other_layout"_s,
                                            labels(usScanner.doubtful)));
}

TEST_F(ScannerFieldOnAMap, ATownTheDirectoryDoesNotListIsNamedForThatReason)
{
    map.keymap = test::keymapText("ch");
    const test::ScannerSetup right{{test::Keyboard::swissGerman}, test::Keyboard::swissGerman};
    const QStringList proving =
        billOf(u"Robert Schneider AG"_s, u"Bahnhofstrasse"_s, u"8001"_s, u"Zürich"_s);
    const QStringList stGallen =
        billOf(u"Robert Schneider AG"_s, u"Bahnhofstrasse"_s, u"9000"_s, u"Zürich"_s);
    const auto townText = [](const QList<QRBill::Field> &fields, const QRBill &bill) {
        return LocalizedStrings::formatValue(u"viz_box.check_fields.town_not_listed"_s,
                                             labelsOf(bill, fields));
    };
    // Unproven, with names another layout reads otherwise: both reasons, each with its fields;
    // the town, which a US scanner would type "Yürich", in both.
    QStringList yvonne = stGallen;
    yvonne[static_cast<int>(QRBill::Field::creditorName)] = u"Yvonne Zysset"_s;
    const Scanned both = scanAs(7, right, yvonne);
    ASSERT_TRUE(reading.has_value());
    ASSERT_TRUE(reading->layoutDoubtfulFields.contains(QRBill::Field::creditorTown));
    EXPECT_EQ(
        both.alertText,
        LocalizedStrings::formatValue(u"viz_box.check_fields.other_layout"_s,
                                      labelsOf(reading->bill, reading->layoutDoubtfulFields)) +
            u"\n\n"_s + townText({QRBill::Field::creditorTown}, reading->bill));
    // Proven, the town alone, with the directory's reason only.
    EXPECT_EQ(scanAs(7, right, proving).evidence, ScannerText::Evidence::typedWithTheMap);
    const Scanned alone = scanAs(7, right, stGallen);
    ASSERT_TRUE(reading.has_value());
    EXPECT_TRUE(alone.exact);
    EXPECT_EQ(alone.doubtful, QList<QRBill::Field>{QRBill::Field::creditorTown});
    EXPECT_EQ(alone.alertText, townText(alone.doubtful, reading->bill));
    // A combined address's town is named as its town, as the payment window shows it.
    QStringList combined = proving;
    combined[static_cast<int>(QRBill::Field::ultimateDebtorAddressType)] = u"K"_s;
    combined[static_cast<int>(QRBill::Field::ultimateDebtorName)] = u"Pia Rutschmann"_s;
    combined[static_cast<int>(QRBill::Field::ultimateDebtorStreetOrAddressLine1)] =
        u"Grosse Marktgasse 28"_s;
    combined[static_cast<int>(QRBill::Field::ultimateDebtorBuildingNumberOrAddressLine2)] =
        u"8001 Zrich"_s;
    combined[static_cast<int>(QRBill::Field::ultimateDebtorCountry)] = u"CH"_s;
    ASSERT_TRUE(QRBill::fromLines(combined));
    const Scanned line = scanAs(7, right, combined);
    EXPECT_TRUE(line.exact);
    EXPECT_EQ(line.doubtful,
              QList<QRBill::Field>{QRBill::Field::ultimateDebtorBuildingNumberOrAddressLine2});
    EXPECT_EQ(line.alertText,
              LocalizedStrings::formatValue(
                  u"viz_box.check_fields.town_not_listed"_s,
                  QRCodeDescription::fieldLabel(QRBill::Field::ultimateDebtorTown)));
}

TEST_F(ScannerFieldOnAMap, AProvenScannerSetToAnotherLayoutIsReadAsUnprovenWhereItsTextShowsIt)
{
    const QStringList proving =
        billOf(u"Robert Schneider AG"_s, u"Bahnhofstrasse"_s, u"8001"_s, u"Zürich"_s);
    const QStringList unproving =
        billOf(u"Yvonne Zysset"_s, u"Zytgloggeweg"_s, u"3011"_s, u"Bern"_s);
    const struct {
        const char *keymap;
        test::Keyboard layout;
        test::Keyboard setAnew;
        QStringList shows;
        QString name;
    } cases[] = {
        {"us", test::Keyboard::us, test::Keyboard::swissGerman,
         billOf(u"Bäckerei Zürcher"_s, u"Zytglogge"_s, u"3011"_s, u"Bern"_s),
         u"Bäckerei Zürcher"_s},
        {"ch", test::Keyboard::swissGerman, test::Keyboard::swissFrench,
         billOf(u"Crêperie Hélène Zürcher"_s, u"Rue du Lac"_s, u"3011"_s, u"Bern"_s),
         u"Crêperie Hölüne Zèrcher"_s},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.keymap);
        map.keymap = test::keymapText(each.keymap);
        keyboards = std::make_shared<ScannerKeyboards>(xserver.devices());
        const test::ScannerSetup right{{each.layout}, each.layout};
        const test::ScannerSetup setAnew{{each.setAnew}, each.layout};
        EXPECT_EQ(scanAs(7, right, proving).evidence, ScannerText::Evidence::typedWithTheMap);
        // The same keyboard, now typing with another layout: its text shows it, and reads as
        // it reads unproven, named.
        const Scanned shown = scanAs(7, setAnew, each.shows);
        ASSERT_TRUE(reading.has_value());
        EXPECT_EQ(reading->bill.creditorAddress.name, each.name);
        EXPECT_TRUE(shown.alert);
        EXPECT_TRUE(shown.doubtful.contains(QRBill::Field::creditorName));
        EXPECT_NE(shown.outcome, ScannerOutcome::wrong);
        // Without the proof, a text that proves nothing is in doubt again; set right, the
        // scanner proves again, and the same text opens quietly.
        EXPECT_TRUE(scanAs(7, right, unproving).alert);
        EXPECT_EQ(scanAs(7, right, proving).evidence, ScannerText::Evidence::typedWithTheMap);
        EXPECT_FALSE(scanAs(7, right, unproving).alert);
    }
}

} // namespace
} // namespace tarnwick
