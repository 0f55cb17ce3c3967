#include <support/qrreading/scannerdevices.h>

#include <qrreading/scannertext.h>

#include <QHash>
#include <QLocale>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <random>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

using Layout = ScannerText::Layout;
using Reason = ScannerText::Refusal::Reason;
using Doubt = ScannerText::Reading::Doubt;
using Field = QRBill::Field;
using test::ScannerDevice;
using test::ScannerOutcome;

// The towns of the sample bills' postal codes, as the directory has them.
QStringList towns(const QString &postalCode)
{
    static const QHash<QString, QStringList> directory{
        {u"1005"_s, {u"Lausanne"_s}},
        {u"1204"_s, {u"Genève"_s}},
        {u"2501"_s, {u"Biel/Bienne"_s, u"Biel"_s, u"Bienne"_s}},
        {u"3011"_s, {u"Bern"_s}},
        {u"3800"_s, {u"Interlaken"_s}},
        {u"8000"_s, {u"Zürich"_s}},
        {u"8001"_s, {u"Zürich"_s}},
        {u"8952"_s, {u"Schlieren"_s}},
        {u"9000"_s, {u"St. Gallen"_s}},
        {u"9400"_s, {u"Rorschach"_s}},
    };
    return directory.value(postalCode);
}

ScannerText::Context contextOf(ScannerDevice device)
{
    ScannerText::Context context;
    context.computer = test::onUSComputer(device) ? Layout::us : Layout::swissGerman;
    context.computerIsKeyboardMap = true;
    context.towns = towns;
    return context;
}

Layout layoutOf(test::Keyboard keyboard)
{
    switch (keyboard) {
    case test::Keyboard::swissGerman:
        return Layout::swissGerman;
    case test::Keyboard::swissFrench:
        return Layout::swissFrench;
    case test::Keyboard::us:
        return Layout::us;
    }
    return Layout::unknown;
}

// What the program takes for the computer's layout: the keyboard map in use, a guess from the
// input language (which may be another layout than the map's), or nothing.
struct ProgramLayout {
    enum class Kind { keyboardMap, guess, unknown };
    Kind kind = Kind::keyboardMap;
    test::Keyboard guess = test::Keyboard::swissGerman;

    ScannerText::Context contextOn(test::Keyboard keyboardMap) const
    {
        ScannerText::Context context;
        context.computer = kind == Kind::keyboardMap ? layoutOf(keyboardMap)
                           : kind == Kind::guess     ? layoutOf(guess)
                                                     : Layout::unknown;
        context.computerIsKeyboardMap = kind == Kind::keyboardMap;
        context.towns = test::bundledTowns;
        return context;
    }

    QString name() const
    {
        switch (kind) {
        case Kind::keyboardMap:
            return u"read from the map"_s;
        case Kind::guess:
            return u"guessed "_s + QString::fromLatin1(test::nameOf(guess));
        case Kind::unknown:
            break;
        }
        return u"unknown"_s;
    }
};
const ProgramLayout programLayouts[] = {
    {ProgramLayout::Kind::keyboardMap},
    {ProgramLayout::Kind::guess, test::Keyboard::swissGerman},
    {ProgramLayout::Kind::guess, test::Keyboard::swissFrench},
    {ProgramLayout::Kind::guess, test::Keyboard::us},
    {ProgramLayout::Kind::unknown},
};

// Every field named has its reason: the keyboard layout, with what it does there, or the postal
// directory, which does not list the town under its code.
void expectDoubtsSaid(const ScannerText::Reading &read)
{
    EXPECT_EQ(read.doubt == Doubt::none, read.layoutDoubtfulFields.isEmpty());
    for (const Field field : read.doubtfulFields) {
        EXPECT_TRUE(read.layoutDoubtfulFields.contains(field) || read.unlistedTowns.contains(field))
            << int(field);
    }
    for (const Field field : read.layoutDoubtfulFields + read.unlistedTowns) {
        EXPECT_TRUE(read.doubtfulFields.contains(field)) << int(field);
    }
    for (const Field field : read.changedFields) {
        EXPECT_TRUE(read.layoutDoubtfulFields.contains(field)) << int(field);
    }
}

// Reads \a keys, which \a setup typed for \a lines, on the keyboard map read, as typed by a
// keyboard that proved the map's own layout before: the right device itself, or a scanner set to
// another layout since. A right device's bill opens as typed, naming only the towns the directory
// does not list (but where its signs show another layout, as a right US scanner's "R[utschmann"
// may). Another device's text that its signs show typed otherwise ends the proof and reads as
// \a unproven, its reading without the proof; where nothing shows it, it opens as typed, the
// admitted case that the tally counts.
void expectReadRightAfterAProof(
    const test::ScannerSetup &setup, const QString &keys, const QStringList &lines,
    const platform::Expected<ScannerText::Reading, ScannerText::Refusal> &unproven,
    test::ScannerTally &tally, const QString &kind)
{
    ScannerText::Context context = ProgramLayout().contextOn(setup.keyboardMap);
    context.deviceProven = true;
    const auto read = ScannerText::read(keys, context);
    ASSERT_EQ(read.has_value(), unproven.has_value());
    const auto evidence = read ? read->evidence : read.error().evidence;
    EXPECT_EQ(evidence, unproven ? unproven->evidence : unproven.error().evidence);
    const QStringList meant =
        test::dropsWithItsMap(setup) ? test::droppedButTowns(setup, lines) : lines;
    const ScannerOutcome outcome = read ? test::outcomeOf(read->bill, read->doubtfulFields, meant)
                                        : test::outcomeOf(std::nullopt, {}, meant);
    tally.add(test::nameOf(setup).leftJustified(36) + u"after a proof"_s + kind, outcome);
    const bool shown = evidence == ScannerText::Evidence::notTypedWithTheMap;
    if (shown && read) {
        EXPECT_EQ(read->bill, unproven->bill);
        EXPECT_EQ(read->doubtfulFields, unproven->doubtfulFields);
    }
    if (test::isRight(setup)) {
        EXPECT_NE(outcome, ScannerOutcome::wrong);
        ASSERT_TRUE(read.has_value()) << int(read.error().reason);
        if (!shown) {
            EXPECT_EQ(read->doubtfulFields, read->unlistedTowns);
            if (!test::dropsWithItsMap(setup)) {
                EXPECT_EQ(read->bill, *QRBill::fromLines(lines));
            }
        }
    } else if (outcome == ScannerOutcome::wrong) {
        EXPECT_FALSE(shown);
        EXPECT_EQ(read->bill, *QRBill::fromLines(ScannerText::typedLines(keys)));
    }
}

// Reads \a keys as \a setup typed them for \a lines, counts how it came out in \a tally and
// checks it: nothing that differs from the bill opens unnamed, and a right device's bill opens
// with every value as in it. Only a sign between two letters that a Swiss device's key gives as
// a letter on a US map ("Pia R[utschmann") opens as that letter, its field named: from the keys
// alone, the letter is the likelier. A device that drops letters with its own map changes what
// nothing shows; it never opens a town that the directory tells changed unnamed, nor another
// value than it typed.
void expectReadRight(const test::ScannerSetup &setup, const ProgramLayout &program,
                     const QString &keys, const QStringList &lines, test::ScannerTally &tally,
                     const QString &kind = QString())
{
    const auto read = ScannerText::read(keys, program.contextOn(setup.keyboardMap));
    const QStringList meant =
        test::dropsWithItsMap(setup) ? test::droppedButTowns(setup, lines) : lines;
    if (program.kind == ProgramLayout::Kind::keyboardMap)
        expectReadRightAfterAProof(setup, keys, lines, read, tally, kind);
    const ScannerOutcome outcome = read ? test::outcomeOf(read->bill, read->doubtfulFields, meant)
                                        : test::outcomeOf(std::nullopt, {}, meant);
    const bool lettered = read && read->bill != *QRBill::fromLines(lines);
    tally.add(test::nameOf(setup).leftJustified(36) + program.name() + kind +
                  (test::isRight(setup) && lettered && !test::dropsWithItsMap(setup)
                       ? u" (a letter for a sign)"_s
                       : QString()),
              outcome);
    EXPECT_NE(outcome, ScannerOutcome::wrong);
    if (test::dropsWithItsMap(setup)) {
        EXPECT_TRUE(read.has_value());
        return;
    }
    if (test::isRight(setup)) {
        ASSERT_TRUE(read.has_value()) << int(read.error().reason);
        if (lettered) {
            EXPECT_EQ(outcome, ScannerOutcome::marked);
            EXPECT_EQ(setup.keyboardMap, test::Keyboard::us);
            EXPECT_EQ(program.kind, ProgramLayout::Kind::keyboardMap);
        }
    }
    if (read) {
        expectDoubtsSaid(*read);
    }
}

TEST(ScannerText, ARightDeviceOpensEveryBillAndAWrongOneNeverAWrongValueUnmarked)
{
    const auto samples = test::sampleBills();
    ASSERT_GE(samples.size(), 8);
    test::ScannerTally tally;
    for (const ScannerDevice device : test::scannerDevices) {
        for (const test::LineEnd lineEnd : test::lineEnds) {
            // As the field does, the layout a bill showed is kept for the device's next one.
            std::optional<Layout> lastDevice;
            for (const auto &[name, lines] : samples) {
                SCOPED_TRACE(name.toStdString() + ", " + test::nameOf(device) + ", " +
                             test::nameOf(lineEnd));
                ASSERT_TRUE(QRBill::fromLines(lines));
                ScannerText::Context context = contextOf(device);
                context.lastDevice = lastDevice;
                const auto read =
                    ScannerText::read(test::scannerKeys(device, lines, lineEnd), context);
                if (read && read->layoutShown)
                    lastDevice = read->device;
                const ScannerOutcome outcome =
                    read ? test::outcomeOf(read->bill, read->doubtfulFields, lines)
                         : test::outcomeOf(std::nullopt, {}, lines);
                tally.add(device, lineEnd, outcome);
                EXPECT_NE(outcome, ScannerOutcome::wrong);
                // A right device opens every bill with every value as in it; where the text
                // cannot tell its layout from another, fields are named for checking.
                if (test::isRight(device)) {
                    EXPECT_NE(outcome, ScannerOutcome::refused);
                    if (outcome != ScannerOutcome::refused) {
                        EXPECT_EQ(read->bill, *QRBill::fromLines(lines));
                    }
                } else if (!read) {
                    // The advice fits what was seen: never the computer's own layout's device.
                    EXPECT_NE(read.error().reason, Reason::notABill)
                        << int(read.error().error.code);
                }
                if (read) {
                    expectDoubtsSaid(*read);
                }
            }
        }
    }
    std::printf("%s", qPrintable(tally.table()));
}

// Every character a QR bill may hold, in the places where a mixed-up layout makes most of it:
// between letters, alone between blanks, at the end of a line (after which a dead key waits for
// the line end), before a vowel (which a dead key joins). The rest of the bill has names with
// "y" and "z", which no evidence tells from a mix-up's; in a second bill the debtor lives in
// "8001 Zürich", which the postal directory tells from each mix-up's town. Each device types on
// each keyboard map, and the program reads each as the map's layout, a wrong guess or not at
// all (the second bill, and each guess after a Return, only as the map's layout, to keep the
// table quick); as the map's layout also after a proof of it on the same keyboard.
TEST(ScannerText, NoCharacterOfTheBillsSetOpensChangedUnnamedOnAnyKeyboardMap)
{
    QStringList undecided;
    for (const auto &[name, lines] : test::sampleBills())
        if (name == u"bern (written)"_s)
            undecided = lines;
    ASSERT_FALSE(undecided.isEmpty());
    QStringList decided = undecided;
    decided[static_cast<int>(Field::ultimateDebtorBuildingNumberOrAddressLine2)] = u"8001 Zürich"_s;
    QString characters;
    for (char32_t code = 0x20; code <= 0x20ac; ++code)
        if (QRBill::isAllowedCharacter(code))
            characters += QChar(static_cast<char16_t>(code));
    const struct {
        Field field;
        const char16_t *before;
        const char16_t *after;
    } places[] = {
        {Field::creditorName, u"Yvo", u"nne Zysset"},
        {Field::unstructuredMessage, u"Yoga ", u" Kurs"},
        {Field::creditorStreetOrAddressLine1, u"Zytgloggelaube", u""},
        {Field::ultimateDebtorName, u"Pia R", u"utschmann"},
    };
    QList<test::ScannerSetup> setups;
    // A dead key is lost the same way on either Swiss map.
    for (const test::ScannerSetup &setup : test::scannerSetups())
        if (!setup.device.losingDeadKeys || setup.keyboardMap == test::Keyboard::swissGerman)
            setups.append(setup);
    test::ScannerTally tally;
    for (const QChar character : characters) {
        for (const auto &place : places) {
            for (const QStringList *base : {&undecided, &decided}) {
                QStringList lines = *base;
                lines[static_cast<int>(place.field)] =
                    QString::fromUtf16(place.before) + character + QString::fromUtf16(place.after);
                ASSERT_TRUE(QRBill::fromLines(lines)) << int(character.unicode());
                for (const test::ScannerSetup &setup : setups) {
                    // The language most often guesses another Swiss layout than a US map's, and
                    // the other way round.
                    const ProgramLayout wrongGuess{ProgramLayout::Kind::guess,
                                                   setup.keyboardMap == test::Keyboard::us
                                                       ? test::Keyboard::swissGerman
                                                       : test::Keyboard::us};
                    for (const test::LineEnd lineEnd : {test::LineEnd::enter, test::LineEnd::bar}) {
                        // A bar is no text between bars.
                        if (character == u'|' && lineEnd == test::LineEnd::bar)
                            continue;
                        const QString keys = test::scannerKeys(setup, lines, lineEnd);
                        for (const ProgramLayout &program :
                             {programLayouts[0], wrongGuess, programLayouts[4]}) {
                            if (program.kind != ProgramLayout::Kind::keyboardMap &&
                                (base == &decided || lineEnd != test::LineEnd::enter))
                                continue;
                            SCOPED_TRACE(QString(character).toStdString() + " in " +
                                         lines[static_cast<int>(place.field)].toStdString() + ", " +
                                         test::nameOf(setup).toStdString() + ", " +
                                         test::nameOf(lineEnd) + ", " +
                                         program.name().toStdString());
                            expectReadRight(setup, program, keys, lines, tally,
                                            base == &decided ? u" (town decides)"_s : QString());
                        }
                    }
                }
            }
        }
    }
    std::printf("%s", qPrintable(tally.table()));
}

// The texts of real and written bills of the shared corpus, each typed by every device on every
// keyboard map with every line end, read as every layout the program may take, and as the map's
// after a proof of it on the same keyboard.
TEST(ScannerText, EveryCorpusTextOpensRightNamedOrRefusedOnAnyKeyboardMap)
{
    const auto corpus = test::scannerCorpus();
    if (corpus.isEmpty())
        GTEST_SKIP() << "the shared test data are absent";
    const QList<test::ScannerSetup> setups = test::scannerSetups();
    test::ScannerTally tally;
    for (const auto &[name, lines] : corpus) {
        ASSERT_TRUE(QRBill::fromLines(lines)) << name.toStdString();
        for (const test::ScannerSetup &setup : setups) {
            for (const test::LineEnd lineEnd : test::lineEnds) {
                const QString keys = test::scannerKeys(setup, lines, lineEnd);
                for (const ProgramLayout &program : programLayouts) {
                    SCOPED_TRACE(name.toStdString() + ", " + test::nameOf(setup).toStdString() +
                                 ", " + test::nameOf(lineEnd) + ", " +
                                 program.name().toStdString());
                    expectReadRight(setup, program, keys, lines, tally);
                }
            }
        }
    }
    std::printf("%s", qPrintable(tally.table()));
}

// What the scanner field keeps of one keyboard between its texts: whether it proved that it
// types with the map, and the layout its last bill showed.
struct KeyboardProof {
    bool proven = false;
    std::optional<Layout> lastDevice;

    /// Reads \a keys on \a map as the field does, and keeps what the reading shows.
    platform::Expected<ScannerText::Reading, ScannerText::Refusal>
    read(const QString &keys, ScannerText::Context context)
    {
        context.deviceProven = proven;
        context.lastDevice = lastDevice;
        const auto read = ScannerText::read(keys, context);
        if (read && read->layoutShown)
            lastDevice = read->device;
        switch (read ? read->evidence : read.error().evidence) {
        case ScannerText::Evidence::typedWithTheMap:
            proven = true;
            break;
        case ScannerText::Evidence::notTypedWithTheMap:
            proven = false;
            break;
        case ScannerText::Evidence::none:
            break;
        }
        return read;
    }
};

// The corpus typed by one device after another bill, in order and shuffled, read as the scanner
// field reads them: a text that proves the device types with the map lets its later texts open
// as typed (`Context::deviceProven`) until one shows otherwise. After the first proof a right
// device's bills open quietly, but where the directory does not list a town under its code,
// which is named for that reason alone; a device that drops letters with its own map ("8005
// ZRICH", "1201 Genve") never opens a town the directory tells changed unnamed, before a proof
// or after one.
TEST(ScannerText, AProofSilencesRightBillsButNeverATownTheDirectoryContradicts)
{
    const auto corpus = test::scannerCorpus();
    if (corpus.isEmpty())
        GTEST_SKIP() << "the shared test data are absent";
    const test::ScannerSetup setups[] = {
        {{test::Keyboard::swissGerman}, test::Keyboard::swissGerman},
        {{test::Keyboard::us}, test::Keyboard::us},
        {{test::Keyboard::swissGerman, true}, test::Keyboard::swissGerman},
        {{test::Keyboard::us, true}, test::Keyboard::us},
    };
    for (const test::ScannerSetup &setup : setups) {
        for (const unsigned seed : {0u, 1u}) {
            auto order = corpus;
            if (seed != 0)
                std::shuffle(order.begin(), order.end(), std::mt19937(seed));
            const ScannerText::Context map = ProgramLayout().contextOn(setup.keyboardMap);
            KeyboardProof keyboard;
            std::optional<qsizetype> firstProof;
            int alertsAfterProof = 0;
            int townsNamed = 0;
            int proofsEnded = 0;
            for (qsizetype index = 0; index < order.size(); ++index) {
                const auto &[name, lines] = order[index];
                SCOPED_TRACE(test::nameOf(setup).toStdString() + ", seed " + std::to_string(seed) +
                             ", text " + std::to_string(index) + " " + name.toStdString());
                const bool proven = keyboard.proven;
                const auto read =
                    keyboard.read(test::scannerKeys(setup, lines, test::LineEnd::enter), map);
                ASSERT_TRUE(read.has_value()) << int(read.error().reason);
                const QStringList meant =
                    test::dropsWithItsMap(setup) ? test::droppedButTowns(setup, lines) : lines;
                EXPECT_NE(test::outcomeOf(read->bill, read->doubtfulFields, meant),
                          ScannerOutcome::wrong);
                const QList<Field> towns = test::directoryTownFields(lines);
                // A proven device's text that its signs do not show typed otherwise names only
                // the towns the directory does not list, and says so.
                if (proven && keyboard.proven && !read->doubtfulFields.isEmpty()) {
                    ++alertsAfterProof;
                    EXPECT_EQ(read->doubt, Doubt::none);
                    EXPECT_EQ(read->doubtfulFields, read->unlistedTowns);
                    for (const Field field : read->doubtfulFields) {
                        EXPECT_TRUE(towns.contains(field)) << int(field);
                    }
                }
                // Only a device that loses letters types what its signs show typed otherwise
                // ("l'glise"): a right one keeps its proof over the corpus.
                if (proven && !keyboard.proven) {
                    ++proofsEnded;
                    EXPECT_TRUE(setup.device.dropping);
                }
                for (const Field field : read->doubtfulFields)
                    townsNamed += towns.contains(field) ? 1 : 0;
                // A text that the directory contradicts proves nothing.
                if (read->evidence == ScannerText::Evidence::typedWithTheMap) {
                    EXPECT_TRUE(read->unlistedTowns.isEmpty());
                    firstProof = firstProof.value_or(index);
                }
            }
            std::printf("%-36s seed %u: first proof at text %lld, %d alerts after it, %d towns "
                        "named, %d proofs ended by the device's own text\n",
                        qPrintable(test::nameOf(setup)), seed,
                        static_cast<long long>(firstProof.value_or(-1)) + 1, alertsAfterProof,
                        townsNamed, proofsEnded);
            EXPECT_TRUE(firstProof.has_value());
        }
    }
}

// A bill of \a creditor in \a postalCode \a town, to \a debtor in Bern, for \a message.
QStringList billTo(const QString &creditor, const QString &postalCode, const QString &town,
                   const QString &debtor, const QString &message)
{
    return u"SPC|0200|1|CH4431999123000889012|S|%1|Marktgasse|4|%2|%3|CH||||||||1949.75|CHF|S|%4|"
           u"Zytglogge|1|3011|Bern|CH|QRR|210000000003139471430009017|%5|EPD"_s
               .arg(creditor, postalCode, town, debtor, message)
               .split(u'|');
}

// After a proof, the examples of a scanner set to another layout: the text that shows it reads
// as unproven, ends the proof, and the scanner set right proves again; the words of right
// scanners that look alike keep it.
TEST(ScannerText, AProvenScannerWhoseTextShowsAnotherLayoutIsReadAsUnproven)
{
    const auto contextOn = [](test::Keyboard map) { return ProgramLayout().contextOn(map); };
    const QStringList bakery =
        billTo(u"Bäckerei Zürcher"_s, u"3011"_s, u"Bern"_s, u"Yves Zbinden"_s, u"Brot Dezember"_s);
    const QStringList creperie =
        billTo(u"Crêperie Hélène Zürcher"_s, u"3011"_s, u"Bern"_s, u"Yves Lüthi"_s, u"Galettes"_s);
    const QStringList yvonne =
        billTo(u"Yvonne Zysset"_s, u"3011"_s, u"Bern"_s, u"Marc Meier"_s, u"Yoga"_s);
    const QStringList proving =
        billTo(u"Robert Schneider AG"_s, u"8001"_s, u"Zürich"_s, u"Marc Meier"_s, u"Holz"_s);
    const test::ScannerModel swissGerman{test::Keyboard::swissGerman};
    const test::ScannerModel swissFrench{test::Keyboard::swissFrench};
    const test::ScannerModel us{test::Keyboard::us};
    const struct {
        const char *what;
        test::Keyboard map;
        test::ScannerModel device;
        QStringList lines;
        QString name;
    } shown[] = {
        {"a Swiss German scanner's umlauts as signs on a US map", test::Keyboard::us, swissGerman,
         bakery, u"Bäckerei Zürcher"_s},
        {"a Swiss French scanner's letters on a Swiss German map", test::Keyboard::swissGerman,
         swissFrench, creperie, u"Crêperie Hölüne Zèrcher"_s},
        {"a Swiss German scanner's letters on a Swiss French map", test::Keyboard::swissFrench,
         swissGerman, creperie, u"Crêperie Hölüne Zèrcher"_s},
        {"a US scanner's y before a consonant on a Swiss German map", test::Keyboard::swissGerman,
         us, yvonne, u"Zvonne Yzsset"_s},
    };
    for (const auto &each : shown) {
        SCOPED_TRACE(each.what);
        const test::ScannerSetup right{{each.map}, each.map};
        const ScannerText::Context context = contextOn(each.map);
        KeyboardProof keyboard;
        ASSERT_TRUE(
            keyboard.read(test::scannerKeys(right, proving, test::LineEnd::enter), context));
        ASSERT_TRUE(keyboard.proven);
        const QString keys =
            test::scannerKeys({each.device, each.map}, each.lines, test::LineEnd::enter);
        const auto read = keyboard.read(keys, context);
        ASSERT_TRUE(read.has_value()) << int(read.error().reason);
        EXPECT_EQ(read->evidence, ScannerText::Evidence::notTypedWithTheMap);
        EXPECT_FALSE(keyboard.proven);
        EXPECT_EQ(read->bill.creditorAddress.name, each.name);
        EXPECT_TRUE(read->layoutDoubtfulFields.contains(Field::creditorName));
        EXPECT_NE(test::outcomeOf(read->bill, read->doubtfulFields, each.lines),
                  ScannerOutcome::wrong);
        // Set right again, the scanner proves with the next text that proves.
        const auto again =
            keyboard.read(test::scannerKeys(right, proving, test::LineEnd::enter), context);
        ASSERT_TRUE(again.has_value());
        EXPECT_TRUE(again->doubtfulFields.isEmpty());
        EXPECT_TRUE(keyboard.proven);
    }

    // Right scanners' words that a mix-up's might resemble keep the proof and open quietly.
    const struct {
        const char *what;
        test::Keyboard map;
        QStringList lines;
    } kept[] = {
        {"French words and a Sàrl on a Swiss map", test::Keyboard::swissGerman,
         billTo(u"Crèmerie Hélène Sàrl"_s, u"1204"_s, u"Genève"_s, u"Agnès Müller"_s,
                u"Très bien, après Pâques"_s)},
        {"umlauts on a Swiss French map", test::Keyboard::swissFrench,
         billTo(u"Bäckerei Zürcher"_s, u"3011"_s, u"Bern"_s, u"Jürg Lüthi"_s,
                u"Brötli und Nussgipfel"_s)},
        {"English elisions on a US map", test::Keyboard::us,
         billTo(u"Pick'n'Pay Int'l"_s, u"3011"_s, u"Bern"_s, u"Don't Panic"_s,
                u"We'll pay, O'Neill"_s)},
    };
    for (const auto &each : kept) {
        SCOPED_TRACE(each.what);
        const test::ScannerSetup right{{each.map}, each.map};
        const ScannerText::Context context = contextOn(each.map);
        KeyboardProof keyboard;
        keyboard.proven = true;
        const auto read =
            keyboard.read(test::scannerKeys(right, each.lines, test::LineEnd::enter), context);
        ASSERT_TRUE(read.has_value()) << int(read.error().reason);
        EXPECT_TRUE(keyboard.proven);
        EXPECT_EQ(read->bill, *QRBill::fromLines(each.lines));
        EXPECT_TRUE(read->doubtfulFields.isEmpty());
    }

    // Where nothing in the text shows the other layout, the proof holds, and the text opens as
    // typed: "y" and "z" that read as words either way, a town both layouts type alike.
    const test::ScannerSetup usOnSwiss{{test::Keyboard::us}, test::Keyboard::swissGerman};
    QStringList zaugg = billTo(u"Yves Zaugg"_s, u"3011"_s, u"Bern"_s, u"Marc Meier"_s, u"Holz"_s);
    zaugg[static_cast<int>(Field::ultimateDebtorStreetOrAddressLine1)] = u"Kramgasse"_s;
    KeyboardProof keyboard;
    keyboard.proven = true;
    const auto admitted = keyboard.read(test::scannerKeys(usOnSwiss, zaugg, test::LineEnd::enter),
                                        contextOn(test::Keyboard::swissGerman));
    ASSERT_TRUE(admitted.has_value());
    EXPECT_EQ(admitted->bill.creditorAddress.name, u"Zves Yaugg"_s);
    EXPECT_TRUE(admitted->doubtfulFields.isEmpty());
    EXPECT_TRUE(keyboard.proven);
}

// A town that the postal directory does not list under its postal code is named with that
// reason, not as a keyboard layout's doing: whatever the scanner proved, on its own where the
// layout leaves it in no doubt, beside the layout's where it does. Towns the directory lists by
// another of their names are not named; a combined address names the line of its town.
TEST(ScannerText, ATownTheDirectoryDoesNotListIsNamedForThatReason)
{
    const ScannerText::Context swiss = ProgramLayout().contextOn(test::Keyboard::swissGerman);
    ScannerText::Context proven = swiss;
    proven.deviceProven = true;
    const test::ScannerSetup right{{test::Keyboard::swissGerman}, test::Keyboard::swissGerman};
    const auto typed = [&](const QStringList &lines) {
        return test::scannerKeys(right, lines, test::LineEnd::enter);
    };
    const QStringList stGallen =
        billTo(u"Robert Schneider AG"_s, u"9000"_s, u"Zürich"_s, u"Marc Meier"_s, u"Holz"_s);

    // Proven: the town alone, for the directory's reason; the text proves nothing and ends no
    // proof.
    const auto alone = ScannerText::read(typed(stGallen), proven);
    ASSERT_TRUE(alone.has_value());
    EXPECT_EQ(alone->doubt, Doubt::none);
    EXPECT_TRUE(alone->layoutDoubtfulFields.isEmpty());
    EXPECT_EQ(alone->unlistedTowns, QList<Field>{Field::creditorTown});
    EXPECT_EQ(alone->doubtfulFields, QList<Field>{Field::creditorTown});
    EXPECT_EQ(alone->evidence, ScannerText::Evidence::none);

    // Unproven, with names a US scanner would have typed otherwise: the names for the layout,
    // the town for both reasons, since a US scanner's "Zürich" would be "Yürich".
    QStringList yvonne = stGallen;
    yvonne[static_cast<int>(Field::creditorName)] = u"Yvonne Zysset"_s;
    const auto both = ScannerText::read(typed(yvonne), swiss);
    ASSERT_TRUE(both.has_value());
    EXPECT_EQ(both->doubt, Doubt::otherLayout);
    EXPECT_TRUE(both->layoutDoubtfulFields.contains(Field::creditorName));
    EXPECT_TRUE(both->layoutDoubtfulFields.contains(Field::creditorTown));
    EXPECT_EQ(both->unlistedTowns, QList<Field>{Field::creditorTown});

    // A combined address's line of postal code and town.
    QStringList combined =
        billTo(u"Robert Schneider AG"_s, u"8001"_s, u"Zürich"_s, u"Pia Rutschmann"_s, u"Holz"_s);
    combined[static_cast<int>(Field::ultimateDebtorAddressType)] = u"K"_s;
    combined[static_cast<int>(Field::ultimateDebtorStreetOrAddressLine1)] = u"Zytglogge 1"_s;
    combined[static_cast<int>(Field::ultimateDebtorBuildingNumberOrAddressLine2)] = u"8000 Zrich"_s;
    combined[static_cast<int>(Field::ultimateDebtorPostalCode)] = QString();
    combined[static_cast<int>(Field::ultimateDebtorTown)] = QString();
    ASSERT_TRUE(QRBill::fromLines(combined));
    const auto line = ScannerText::read(typed(combined), proven);
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(line->unlistedTowns, QList<Field>{Field::ultimateDebtorBuildingNumberOrAddressLine2});
    EXPECT_TRUE(line->layoutDoubtfulFields.isEmpty());

    // The directory lists these under their codes by another of their names.
    for (const auto &[code, town] : std::initializer_list<std::pair<QString, QString>>{
             {u"3000"_s, u"Berne"_s},
             {u"7270"_s, u"Davos"_s},
             {u"8700"_s, u"Küsnacht"_s},
             {u"8044"_s, u"Zürich-Fluntern"_s},
             {u"9000"_s, u"St. Gallen"_s},
         }) {
        SCOPED_TRACE(town.toStdString());
        const auto listed = ScannerText::read(
            typed(billTo(u"Robert Schneider AG"_s, code, town, u"Marc Meier"_s, u"Holz"_s)),
            proven);
        ASSERT_TRUE(listed.has_value());
        EXPECT_TRUE(listed->unlistedTowns.isEmpty());
        EXPECT_TRUE(listed->doubtfulFields.isEmpty());
    }
}

// Bills whose signs a US device on a Swiss German computer turns into letters, and whose
// letters it passes on: each reading names every field it may have got wrong, or is refused.
TEST(ScannerText, SignsTurnedIntoLettersLeaveTheirFieldsNamed)
{
    const auto billWith = [](const QString &name, const QString &street, const QString &message) {
        QStringList lines = test::sampleBills().first().second;
        lines[static_cast<int>(Field::creditorName)] = name;
        lines[static_cast<int>(Field::creditorStreetOrAddressLine1)] = street;
        lines[static_cast<int>(Field::ultimateDebtorStreetOrAddressLine1)] = street;
        lines[static_cast<int>(Field::unstructuredMessage)] = message;
        return lines;
    };
    const QStringList bills[] = {
        billWith(u"Kulturverein [Zwischenraum]"_s, u"Hauptgasse"_s, u"Mitgliederbeitrag [2025]"_s),
        billWith(u"Pizzeria Rock'n'Roll"_s, u"Seestrasse"_s, u"Order 5521: £ 45.90"_s),
        billWith(u"Cave Dubois"_s, u"Rue de l'Église"_s, u"Facture d'hiver"_s),
        billWith(u"Cave Dubois"_s, u"Chemin de l'Orée"_s, u"Facture d'hiver"_s),
    };
    for (const QStringList &lines : bills) {
        ASSERT_TRUE(QRBill::fromLines(lines));
        for (const test::LineEnd lineEnd : test::lineEnds) {
            SCOPED_TRACE(lines[static_cast<int>(Field::creditorName)].toStdString() + ", " +
                         test::nameOf(lineEnd));
            const auto read =
                ScannerText::read(test::scannerKeys(ScannerDevice::usOnSwissGerman, lines, lineEnd),
                                  contextOf(ScannerDevice::usOnSwissGerman));
            EXPECT_NE(read ? test::outcomeOf(read->bill, read->doubtfulFields, lines)
                           : test::outcomeOf(std::nullopt, {}, lines),
                      ScannerOutcome::wrong);
        }
    }
}

// A computer whose input language is outside Switzerland, Liechtenstein and the US: its layout
// is not known, and a text that is a valid bill as typed opens as typed.
TEST(ScannerText, WhereTheLayoutIsUnknownAPlausibleTextOpensAsTyped)
{
    auto bills = test::sampleBills();
    QStringList dentist = bills.first().second;
    dentist[static_cast<int>(Field::creditorName)] = u"Zahnarztpraxis Meyer"_s;
    dentist[static_cast<int>(Field::creditorStreetOrAddressLine1)] = u"Bahnhofplatz"_s;
    dentist[static_cast<int>(Field::creditorBuildingNumberOrAddressLine2)] = u"1"_s;
    dentist[static_cast<int>(Field::creditorPostalCode)] = u"5000"_s;
    dentist[static_cast<int>(Field::creditorTown)] = u"Aarau"_s;
    while (dentist.size() <= static_cast<int>(Field::alternativeProcedure1))
        dentist.append(QString());
    dentist[static_cast<int>(Field::alternativeProcedure1)] = u"Name AV1: UV;UltraPay005;12345"_s;
    ASSERT_TRUE(QRBill::fromLines(dentist));
    bills.append({u"dentist"_s, dentist});
    for (const char *name : {"de_DE", "en_GB", "C"}) {
        const QLocale locale(QString::fromLatin1(name));
        EXPECT_EQ(ScannerText::layoutOf(locale), Layout::unknown) << name;
        ScannerText::Context context;
        context.computer = ScannerText::layoutOf(locale);
        context.towns = towns;
        for (const auto &[bill, lines] : bills) {
            for (const test::LineEnd lineEnd : test::lineEnds) {
                SCOPED_TRACE(std::string(name) + ", " + bill.toStdString() + ", " +
                             test::nameOf(lineEnd));
                const auto read = ScannerText::read(
                    test::scannerKeys(ScannerDevice::swissGermanOnSwissGerman, lines, lineEnd),
                    context);
                ASSERT_TRUE(read.has_value()) << int(read.error().reason);
                EXPECT_EQ(read->bill, *QRBill::fromLines(lines));
            }
        }
    }
    EXPECT_EQ(ScannerText::layoutOf(QLocale(u"de_CH"_s)), Layout::swissGerman);
    EXPECT_EQ(ScannerText::layoutOf(QLocale(u"de_LI"_s)), Layout::swissGerman);
    EXPECT_EQ(ScannerText::layoutOf(QLocale(u"fr_CH"_s)), Layout::swissFrench);
    EXPECT_EQ(ScannerText::layoutOf(QLocale(u"en_US"_s)), Layout::us);
}

TEST(ScannerText, SplitsTheTextAtWhatTheDeviceTypesBetweenLines)
{
    const QString r(ScannerText::returnMark);
    const struct {
        QString text;
        QStringList lines;
    } cases[] = {
        // Pasted or typed without Returns: bars, line breaks and tabs.
        {u"SPC|0200||a b\tc\r\nd\re\nf|"_s,
         {u"SPC"_s, u"0200"_s, QString(), u"a b"_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s, QString()}},
        {QString(), {QString()}},
        // A Return at the end ends the text and is no line.
        {u"SPC|0200|x"_s + r, {u"SPC"_s, u"0200"_s, u"x"_s}},
        // Returns between the lines: a bar is then text.
        {u"SPC"_s + r + u"0200"_s + r + r + u"a|b"_s + r,
         {u"SPC"_s, u"0200"_s, QString(), u"a|b"_s}},
        // CR LF as two Returns, an empty line as four.
        {u"SPC"_s + r + r + u"0200"_s + r + r + r + r + u"x"_s + r + r,
         {u"SPC"_s, u"0200"_s, QString(), u"x"_s}},
        // A bar and a Return after each line.
        {u"SPC|"_s + r + u"0200|"_s + r + u"|"_s + r + u"x"_s + r,
         {u"SPC"_s, u"0200"_s, QString(), u"x"_s}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ScannerText::typedLines(c.text), c.lines) << c.text.toStdString();
    EXPECT_TRUE(ScannerText::hasTrailer(u"SPC\r\nx\r\nepd\r\n"_s));
    EXPECT_FALSE(ScannerText::hasTrailer(u"SPC|EPDX|"_s));
}

// A bill as lines, with \a creditor and a QR reference.
QStringList billLines(const QString &creditor, const QString &town = u"Biel"_s)
{
    return {u"SPC"_s,
            u"0200"_s,
            u"1"_s,
            u"CH4431999123000889012"_s,
            u"S"_s,
            creditor,
            u"Rue du Lac"_s,
            u"1268"_s,
            u"2501"_s,
            town,
            u"CH"_s,
            QString(),
            QString(),
            QString(),
            QString(),
            QString(),
            QString(),
            QString(),
            u"1949.75"_s,
            u"CHF"_s,
            QString(),
            QString(),
            QString(),
            QString(),
            QString(),
            QString(),
            QString(),
            u"QRR"_s,
            u"210000000003139471430009017"_s,
            u"Bestellung 15.6."_s,
            u"EPD"_s};
}

// A Swiss German scanner on a computer whose keyboard map is US: its umlauts arrive as signs
// between letters, which the words of a bill hardly hold. The reading with the letters opens,
// with every field in which the text as typed differs named; a scheme keeps its own signs, and
// where the map is only guessed, the text as typed opens.
TEST(ScannerText, ASignBetweenLettersOpensAsTheLetterASwissScannerTypedOnAUSMap)
{
    QStringList bakery = billLines(u"Bäckerei Zürcher"_s, u"Bern"_s);
    bakery[8] = u"3011"_s;
    QStringList yves = billLines(u"Yves Müller/Zbinden"_s, u"Bern"_s);
    yves[8] = u"3011"_s;
    QStringList scheme = billLines(u"Zahnarztpraxis Meyer"_s, u"Bern"_s);
    scheme[8] = u"3011"_s;
    QStringList university = billLines(u"Universität Bern"_s, u"Bern"_s);
    university[8] = u"3011"_s;
    QStringList shop = billLines(u"Pick'n'Pay Don't Panic Int'l GmbH"_s, u"Bern"_s);
    shop[8] = u"3011"_s;
    scheme << QString() << u"Name AV1: UV;UltraPay005;12345"_s;
    // A right US scanner's sign between two capitals, beside names with "y" and "z" in other
    // fields and a sign between digits: the sign proves no more than its own field.
    QStringList architects = billLines(u"A;B Architekten AG"_s, u"Bern"_s);
    architects[6] = u"Zeughausgasse"_s;
    architects[7] = u"14"_s;
    architects[8] = u"3011"_s;
    architects[20] = u"S"_s;
    architects[21] = u"Zimmerei Yerly SA"_s;
    architects[22] = u"Route de Zollhaus"_s;
    architects[23] = u"3"_s;
    architects[24] = u"3011"_s;
    architects[25] = u"Bern"_s;
    architects[26] = u"CH"_s;
    architects[static_cast<int>(Field::unstructuredMessage)] = u"Honorar Phase 3;4"_s;
    QStringList lowerCase = architects;
    lowerCase[5] = u"Bäckerei AG"_s;
    ScannerText::Context usMap;
    usMap.computer = Layout::us;
    usMap.computerIsKeyboardMap = true;
    usMap.towns = test::bundledTowns;
    ScannerText::Context usGuessed = usMap;
    usGuessed.computerIsKeyboardMap = false;
    const struct {
        const char *what;
        QString typed;
        ScannerText::Context context;
        QString name;
        QString scheme;
    } cases[] = {
        {"umlauts of a Swiss scanner on a US map",
         test::typedBySwissDevice(bakery.join(u'\n')),
         usMap,
         u"Bäckerei Zürcher"_s,
         {}},
        {"with a y and a z",
         test::typedBySwissDevice(yves.join(u'\n')),
         usMap,
         u"Yves Müller/Zbinden"_s,
         {}},
        {"a US map only guessed",
         test::typedBySwissDevice(bakery.join(u'\n')),
         usGuessed,
         u"B'ckerei Y[rcher"_s,
         {}},
        {"an umlaut before a word's last letter",
         test::typedBySwissDevice(university.join(u'\n')),
         usMap,
         u"Universität Bern"_s,
         {}},
        // A right US scanner's English elisions are no umlauts.
        {"elisions", shop.join(u'\n'), usMap, u"Pick'n'Pay Don't Panic Int'l GmbH"_s, {}},
        {"a sign between capitals", architects.join(u'\n'), usMap, u"A;B Architekten AG"_s, {}},
        // An umlaut in one field re-reads that field, not the y and z of the others.
        {"an umlaut beside y and z elsewhere",
         test::typedBySwissDevice(lowerCase.join(u'\n')),
         usMap,
         u"Bäckerei AG"_s,
         {}},
        // A right US scanner's scheme: its semicolons separate, and nothing else is a mix-up's.
        {"a scheme's signs", scheme.join(u'\n'), usMap, u"Zahnarztpraxis Meyer"_s,
         u"Name AV1: UV;UltraPay005;12345"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const auto read = ScannerText::read(c.typed, c.context);
        ASSERT_TRUE(read.has_value()) << int(read.error().reason);
        EXPECT_EQ(read->bill.creditorAddress.name, c.name);
        if (!c.scheme.isEmpty()) {
            EXPECT_EQ(read->bill.alternativeParamters, c.scheme);
        }
        // The text as typed stays possible: the name is named.
        if (c.scheme.isEmpty()) {
            EXPECT_TRUE(read->doubtfulFields.contains(Field::creditorName));
        }
    }
    // The alert tells a field that may hold changed characters from one that may only lack
    // some: the name read back from its signs is changed, the town, which reads alike, may
    // lack characters that need AltGr.
    const auto bakeryRead = ScannerText::read(test::typedBySwissDevice(bakery.join(u'\n')), usMap);
    ASSERT_TRUE(bakeryRead.has_value());
    EXPECT_EQ(bakeryRead->doubt, Doubt::missingCharacters);
    EXPECT_EQ(bakeryRead->changedFields, QList<Field>{Field::creditorName});
    EXPECT_TRUE(bakeryRead->doubtfulFields.contains(Field::creditorTown));
    const auto bakeryAG = ScannerText::read(test::typedBySwissDevice(lowerCase.join(u'\n')), usMap);
    ASSERT_TRUE(bakeryAG.has_value());
    EXPECT_EQ(bakeryAG->bill.creditorAddress.addr1, u"Yeughausgasse"_s);
    EXPECT_EQ(bakeryAG->bill.ultimateDebtor.name, u"Yimmerei Zerlz SA"_s);
    for (const Field field : {Field::creditorName, Field::creditorStreetOrAddressLine1,
                              Field::ultimateDebtorName, Field::unstructuredMessage}) {
        EXPECT_TRUE(bakeryAG->changedFields.contains(field)) << int(field);
    }
    const auto architectsRead = ScannerText::read(architects.join(u'\n'), usMap);
    ASSERT_TRUE(architectsRead.has_value());
    EXPECT_EQ(architectsRead->bill, *QRBill::fromLines(architects));
    EXPECT_EQ(architectsRead->doubt, Doubt::otherLayout);
    for (const Field field : {Field::creditorStreetOrAddressLine1, Field::ultimateDebtorName,
                              Field::ultimateDebtorStreetOrAddressLine1}) {
        EXPECT_TRUE(architectsRead->changedFields.contains(field)) << int(field);
    }
}

// Only what proves a layout sets a reading aside: the postal directory, check digits, the bill's
// form, a character the device cannot type on the computer. How letters follow each other, an
// "&" between digits or a hyphen after an article only choose which reading opens: every field
// in which the readings still possible differ is named.
TEST(ScannerText, OnlyHardEvidenceSetsAReadingAside)
{
    QStringList ebill = billLines(u"Anna Muster"_s);
    ebill << QString() << u"eBill/B/anna.muster@example.ch"_s;
    QStringList lostAt = ebill;
    lostAt.last() = u"eBill/B/anna.musterexample.ch"_s;
    QStringList zurich = billLines(u"Robert Schneider AG"_s, u"Zürich"_s);
    zurich[8] = u"8001"_s;
    // A town that is one of its postal code's tells the layout of the whole text.
    QStringList zysset = zurich;
    zysset[5] = u"Zysset Straße"_s;
    QStringList yvonne = zurich;
    yvonne[5] = u"Yvonne Zysset"_s;
    yvonne[6] = u"Zytgloggeweg"_s;
    const auto withMessage = [](QStringList lines, const QString &message) {
        lines[static_cast<int>(Field::unstructuredMessage)] = message;
        return lines;
    };
    ScannerText::Context swiss;
    swiss.computer = Layout::swissGerman;
    swiss.computerIsKeyboardMap = true;
    swiss.towns = test::bundledTowns;
    ScannerText::Context us = swiss;
    us.computer = Layout::us;
    const QList<Field> everyTextField = {Field::creditorName, Field::creditorStreetOrAddressLine1,
                                         Field::creditorBuildingNumberOrAddressLine2,
                                         Field::creditorTown, Field::unstructuredMessage};
    const struct {
        const char *what;
        QString text;
        ScannerText::Context context;
        std::optional<Reason> refusal;
        QList<Field> doubtful;
    } cases[] = {
        // No mix-up's town is Zürich's: the text opens quietly.
        {"an umlaut typed by a right device", zurich.join(u'\n'), swiss, std::nullopt, {}},
        {"names with y and z and a town that tells", yvonne.join(u'\n'), swiss, std::nullopt, {}},
        // A US device's "^" arrives as "&"; a US device may have dropped letters, so every
        // text field is named.
        {"a sign that a US device's caret gives", billLines(u"Café des Amis & Co"_s).join(u'\n'),
         swiss, std::nullopt, everyTextField},
        // Signs that a text hardly holds once read as a US device's no longer rule it out.
        {"an elided article and a sign that a US device's caret gives",
         billLines(u"Café de l'Ours & Co"_s).join(u'\n'), swiss, std::nullopt, everyTextField},
        {"words that would begin with a y before a consonant",
         billLines(u"Zysset Zwahlen"_s).join(u'\n'), swiss, std::nullopt, everyTextField},
        {"a number that would have an ampersand",
         withMessage(billLines(u"Zysset AG"_s), u"Lieferung 3/2026"_s).join(u'\n'), swiss,
         std::nullopt, everyTextField},
        // A Swiss device on a US computer would have typed a quote for the "@".
        {"an eBill scheme on a US computer",
         ebill.join(u'\n'),
         us,
         std::nullopt,
         {Field::creditorName, Field::alternativeProcedure1}},
        {"an apostrophe alone",
         billLines(u"Café de l'Ours"_s).join(u'\n'),
         swiss,
         std::nullopt,
         {Field::creditorName}},
        {"y and z alone",
         billLines(u"Yves Zaugg"_s).join(u'\n'),
         swiss,
         std::nullopt,
         {Field::creditorName}},
        // Bars arrive as pounds: the text is a bill only undone. What the device types on a
        // dead key may have been lost anywhere.
        {"bars as pounds, letters passed on", test::typedByUSDevice(zysset.join(u'|'), false),
         swiss, std::nullopt, everyTextField},
        // The same device may have dropped letters: it is named, not guessed.
        {"bars as pounds, nothing beyond ASCII",
         test::typedByUSDevice(billLines(u"Zysset AG"_s).join(u'|'), true),
         swiss,
         Reason::keyboardLayout,
         {}},
        // A Swiss device on a US computer loses the "@" of an eBill address.
        {"eBill without its @ on a US computer",
         lostAt.join(u'\n'),
         us,
         std::nullopt,
         {Field::alternativeProcedure1}},
        {"eBill typed by a Swiss device on a US computer",
         test::typedBySwissDevice(ebill.join(u'\n')),
         us,
         std::nullopt,
         {Field::alternativeProcedure1}},
        // Bars need AltGr on a Swiss device: on a US computer its lines run together.
        {"bars from a Swiss device on a US computer",
         test::typedBySwissDevice(ebill.join(u'|')),
         us,
         Reason::keyboardLayout,
         {}},
        {"no bill in any layout", u"SPC|0100|1"_s, swiss, Reason::notABill, {}},
        {"empty", QString(), ScannerText::Context(), Reason::notABill, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const auto read = ScannerText::read(c.text, c.context);
        if (c.refusal) {
            ASSERT_FALSE(read.has_value());
            EXPECT_EQ(read.error().reason, *c.refusal);
            continue;
        }
        ASSERT_TRUE(read.has_value()) << int(read.error().reason);
        for (const Field field : c.doubtful)
            EXPECT_TRUE(read->doubtfulFields.contains(field)) << int(field);
        if (c.doubtful.isEmpty()) {
            EXPECT_TRUE(read->doubtfulFields.isEmpty());
        }
    }
    // Turned back, the names are the device's.
    const auto undone = ScannerText::read(test::typedByUSDevice(zysset.join(u'|'), false), swiss);
    ASSERT_TRUE(undone);
    EXPECT_EQ(undone->bill.creditorAddress.name, u"Zysset Straße"_s);
    EXPECT_EQ(undone->device, Layout::us);
}

// The bills of the mix-ups that opened changed values unnamed: a US device that drops what its
// layout lacks on a Swiss German computer, whose "&" between digits and "l-" before a vowel
// were taken as signs against the mix-up; and a Swiss German device on a computer whose
// language is Swiss German and whose keyboard map is US, read as the language guessed it.
TEST(ScannerText, AMixUpThatNoEvidenceRulesOutLeavesEveryFieldItChangesNamed)
{
    QStringList immobilien = billLines(u"Immobilien Zehnder & Partner AG"_s, u"Zürich"_s);
    immobilien[6] = u"Bahnhofstrasse"_s;
    immobilien[7] = u"3&5"_s;
    immobilien[8] = u"8001"_s;
    immobilien[20] = u"S"_s;
    immobilien[21] = u"Yvonne Meyer"_s;
    immobilien[22] = u"Ringstrasse"_s;
    immobilien[23] = u"12&14"_s;
    immobilien[24] = u"8001"_s;
    immobilien[25] = u"Zürich"_s;
    immobilien[26] = u"CH"_s;
    QStringList pharmacy = billLines(u"Apotheke Meyer"_s, u"Zürich"_s);
    pharmacy[8] = u"8001"_s;
    pharmacy[static_cast<int>(Field::unstructuredMessage)] = u"l-Arginin, n-Acetylcystein"_s;
    QStringList joinery = billLines(u"Schreinerei Habegger & Söhne"_s, u"Zürich"_s);
    joinery[8] = u"8045"_s;
    joinery[20] = u"S"_s;
    joinery[21] = u"Anne Dubois"_s;
    joinery[22] = u"Rue du Lièvre"_s;
    joinery[23] = u"4"_s;
    joinery[24] = u"1219"_s;
    joinery[25] = u"Aïre"_s;
    joinery[26] = u"CH"_s;
    for (const QStringList *lines : {&immobilien, &pharmacy, &joinery})
        ASSERT_TRUE(QRBill::fromLines(*lines));

    ScannerText::Context swiss;
    swiss.computer = Layout::swissGerman;
    swiss.computerIsKeyboardMap = true;
    swiss.towns = test::bundledTowns;
    ScannerText::Context guessed = swiss;
    guessed.computerIsKeyboardMap = false;
    const test::ScannerSetup usDropping{{test::Keyboard::us, true}, test::Keyboard::swissGerman};
    const test::ScannerSetup swissOnUS{{test::Keyboard::swissGerman}, test::Keyboard::us};
    for (const test::LineEnd lineEnd : test::lineEnds) {
        SCOPED_TRACE(test::nameOf(lineEnd));
        for (const QStringList *lines : {&immobilien, &pharmacy}) {
            const auto read =
                ScannerText::read(test::scannerKeys(usDropping, *lines, lineEnd), swiss);
            ASSERT_TRUE(read.has_value() || read.error().reason != Reason::notABill);
            if (!read)
                continue;
            EXPECT_NE(test::outcomeOf(read->bill, read->doubtfulFields, *lines),
                      ScannerOutcome::wrong);
            // "Yrich" is no town of 8001.
            if (read->bill.creditorAddress.town != u"Zürich"_s) {
                EXPECT_TRUE(read->doubtfulFields.contains(Field::creditorTown));
            }
        }
        // The town of each address is its code's only read as the Swiss device's.
        const auto read =
            ScannerText::read(test::scannerKeys(swissOnUS, joinery, lineEnd), guessed);
        if (lineEnd == test::LineEnd::bar) {
            // The bars need AltGr.
            EXPECT_FALSE(read.has_value());
            continue;
        }
        ASSERT_TRUE(read.has_value()) << int(read.error().reason);
        EXPECT_NE(test::outcomeOf(read->bill, read->doubtfulFields, joinery),
                  ScannerOutcome::wrong);
        EXPECT_EQ(read->bill.creditorAddress.name, u"Schreinerei Habegger & Söhne"_s);
        EXPECT_EQ(read->bill.ultimateDebtor.town, u"Aïre"_s);
        EXPECT_EQ(read->device, Layout::swissGerman);
        EXPECT_EQ(read->doubt, Doubt::missingCharacters);
    }
}

} // namespace
} // namespace tarnwick
