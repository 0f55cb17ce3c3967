/*
 * Simulates keyboard barcode scanners: what text arrives when a device set to one keyboard layout
 * types a QR bill into a computer set to another. strokesOf turns a character into the keys the
 * device presses, and typedBy reads those keys with the computer's map, dead keys included;
 * scannerKeys puts the line ends in first, so they take the same path. Around this stand the
 * setups to try, the bills to type, and outcomeOf with ScannerTally, which judge and count what a
 * reader made of the result.
 */
#include "scannerdevices.h"

#include <qrreading/qrbillimagereader.h>

#include <support/testenvironment.h>

#include <QDir>
#include <QFile>
#include <QHash>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tarnwick::test {

namespace {

// The keys whose characters differ between a US keyboard and the Swiss ones: the US character,
// then the Swiss German and the Swiss French one, with and without shift, as the keys are
// printed. "^", "`" and "¨" are dead keys on the Swiss keyboards. Every other key of a US
// keyboard types the same on all three.
const QString usKeys = u"`~!@#$^&*()-_=+yYzZ[{]}\\|;:'\"/?<>"_s;
// Position ties the three strings together: the same index is the same key and shift state, so
// they must keep equal length and order. "-" is at index 11 of the US string and "'" at index 11
// here, so a US device's hyphen arrives as an apostrophe on a Swiss German computer.
const QString swissGermanKeys = u"§°+\"*ç&/()='?^`zZyYüè¨!$£öéäà-_;:"_s;
// Differs from the Swiss German string just in three pairs, where the letters with and without
// shift change places: "üè", "öé" and "äà".
const QString swissFrenchKeys = u"§°+\"*ç&/()='?^`zZyYèü¨!$£éöàä-_;:"_s;
const QString deadKeys = u"^`¨"_s;

// The US string serves as the common reference: a stroke names its key by the character found
// there.
const QString &keysOf(Keyboard keyboard)
{
    switch (keyboard) {
    case Keyboard::swissGerman:
        return swissGermanKeys;
    case Keyboard::swissFrench:
        return swissFrenchKeys;
    case Keyboard::us:
        break;
    }
    return usKeys;
}

// The letters a dead key makes with the vowel after it.
struct DeadKeyLetters {
    QChar dead;
    // Runs parallel to the letters: the vowel at an index makes the letter at the same index.
    QString vowels;
    QString letters;
};
// Read both ways: joined goes from dead key and vowel to the letter, strokesOf from the letter
// back to the two keys.
const DeadKeyLetters deadKeyLetters[] = {
    {u'^', u"aeiouAEIOU"_s, u"âêîôûÂÊÎÔÛ"_s},
    {u'`', u"aeiouAEIOU"_s, u"àèìòùÀÈÌÒÙ"_s},
    {u'¨', u"aeiouyAEIOUY"_s, u"äëïöüÿÄËÏÖÜŸ"_s},
};

// For "^" and "e" this is "ê". A pair that makes no letter, such as "^" and "t", gives nothing,
// and the caller decides what becomes of the dead key.
std::optional<QChar> joined(QChar dead, QChar vowel)
{
    for (const DeadKeyLetters &keys : deadKeyLetters)
        if (keys.dead == dead && keys.vowels.contains(vowel))
            return keys.letters[keys.vowels.indexOf(vowel)];
    return std::nullopt;
}

// What a device sends for one character: a key of the US keyboard (by what it types there),
// the key between the left shift and "Y" that a US keyboard lacks, a key with AltGr, a
// character passed on as it is, or a line end.
struct Stroke {
    enum class Kind { key, extraKey, altGr, passed, lineEnd };
    Kind kind;
    // For a key, the character on the US keyboard, whatever the device's layout; for the other
    // kinds, the character meant itself.
    QChar character;
};

// The strokes \a device sends for \a character.
QList<Stroke> strokesOf(const ScannerModel &device, QChar character)
{
    using Kind = Stroke::Kind;
    // Checked before the layout, so line ends and tabs come through alike from every device.
    if (character == scannerReturn || character == u'\t')
        return {{Kind::lineEnd, character}};
    if (device.layout == Keyboard::us) {
        // A US keyboard has a key for ASCII characters and for nothing else here, so "é" is either
        // dropped or passed on whole.
        if (character.unicode() < 0x80)
            return {{Kind::key, character}};
        if (device.dropping)
            return {};
        return {{Kind::passed, character}};
    }
    const QString &keys = keysOf(device.layout);
    // A Swiss German device looks up "z" at index 15 and so presses the key that is "y" in the US
    // string. On a US computer the "z" thus arrives as "y".
    if (const qsizetype key = keys.indexOf(character); key >= 0) {
        // A dead key alone is the dead key and a blank.
        if (deadKeys.contains(character))
            return {{Kind::key, usKeys[key]}, {Kind::key, u' '}};
        return {{Kind::key, usKeys[key]}};
    }
    // Letters with a key of their own, such as "ü", have returned above; this is for those that
    // need two keys, such as "Ä" or "ê". These are also the letters that a dropping Swiss device
    // leaves out.
    for (const DeadKeyLetters &letters : deadKeyLetters)
        if (const qsizetype at = letters.letters.indexOf(character); at >= 0) {
            if (device.dropping)
                return {};
            const QChar vowel = letters.vowels[at];
            // The vowel may be a key that lies elsewhere on the US keyboard: for "ÿ" the "y"
            // becomes the US "z". Vowels like "e" are missing from the strings and stand for
            // themselves.
            const qsizetype vowelKey = keys.indexOf(vowel);
            return {{Kind::key, usKeys[keys.indexOf(letters.dead)]},
                    {Kind::key, vowelKey >= 0 ? usKeys[vowelKey] : vowel}};
        }
    if (character == u'<' || character == u'>')
        return {{Kind::extraKey, character}};
    // Digits, the blank and most letters, whose keys are the same on all layouts. ASCII that the
    // US string has but the Swiss one lacks, such as "@" or "|", goes on to AltGr.
    if (character.unicode() < 0x80 && !usKeys.contains(character))
        return {{Kind::key, character}};
    // The rest a Swiss keyboard types with AltGr, alone or with a dead key.
    return {{Kind::altGr, character}};
}

// Gives the bill's value for a field, so that outcomeOf can compare two bills in one loop. The
// fields of an address follow one another in the enum, so they are handled as ranges.
QString valueOf(const QRBill &bill, QRBill::Field field)
{
    using Field = QRBill::Field;
    const auto address = [](const QRAddress &a, int part) {
        // The order must be that of the address fields in the enum, since the part is the distance
        // from the address's first field: 0 is the type, 5 the town, 6 the country.
        const QString parts[] = {a.type, a.name, a.addr1, a.addr2, a.postalCode, a.town, a.country};
        return parts[part];
    };
    const int index = static_cast<int>(field);
    if (index >= static_cast<int>(Field::creditorAddressType) &&
        index <= static_cast<int>(Field::creditorCountry))
        return address(bill.creditorAddress, index - static_cast<int>(Field::creditorAddressType));
    if (index >= static_cast<int>(Field::ultimateCreditorAddressType) &&
        index <= static_cast<int>(Field::ultimateCreditorCountry))
        return address(bill.ultimateCreditor,
                       index - static_cast<int>(Field::ultimateCreditorAddressType));
    if (index >= static_cast<int>(Field::ultimateDebtorAddressType) &&
        index <= static_cast<int>(Field::ultimateDebtorCountry))
        return address(bill.ultimateDebtor,
                       index - static_cast<int>(Field::ultimateDebtorAddressType));
    switch (field) {
    case Field::type:
        return bill.type;
    case Field::version:
        return bill.version;
    case Field::coding:
        return bill.coding;
    case Field::iban:
        return bill.iban;
    case Field::amount:
        return bill.amount;
    case Field::currency:
        return bill.currency;
    case Field::referenceType:
        return bill.referenceType;
    case Field::reference:
        return bill.referenceNumber;
    case Field::unstructuredMessage:
        return bill.addInfoUnstructed;
    case Field::trailer:
        return bill.addInfoTrailer;
    case Field::billingInformation:
        return bill.addInfoBillInfo;
    case Field::alternativeProcedure1:
        return bill.alternativeParamters;
    // A field not named above reads as empty for both bills, so a comparison finds no difference
    // in it.
    default:
        return {};
    }
}

// Bills written into the tests: names with "y" and "z", hyphens, a creditor reference.
QList<std::pair<QString, QStringList>> writtenBills()
{
    const QStringList biel = {u"SPC"_s,
                              u"0200"_s,
                              u"1"_s,
                              u"CH4431999123000889012"_s,
                              u"S"_s,
                              u"Robert Schneider AG"_s,
                              u"Rue du Lac"_s,
                              u"1268"_s,
                              u"2501"_s,
                              u"Biel"_s,
                              u"CH"_s,
                              u""_s,
                              u""_s,
                              u""_s,
                              u""_s,
                              u""_s,
                              u""_s,
                              u""_s,
                              u"1949.75"_s,
                              u"CHF"_s,
                              u"K"_s,
                              u"Pia Rutschmann"_s,
                              u"Grosse Marktgasse 28"_s,
                              u"9400 Rorschach"_s,
                              u""_s,
                              u""_s,
                              u"CH"_s,
                              u"QRR"_s,
                              u"210000000003139471430009017"_s,
                              u"Bestellung 15.6."_s,
                              u"EPD"_s};
    QStringList bern = biel;
    bern[3] = u"CH9300762011623852957"_s;
    bern[5] = u"Yvonne Zysset"_s;
    bern[6] = u"Zytgloggelaube"_s;
    bern[7] = u"4"_s;
    bern[8] = u"3011"_s;
    bern[9] = u"Bern"_s;
    bern[27] = u"SCOR"_s;
    bern[28] = u"RF18539007547034"_s;
    bern[29] = u"Yoga-Kurs"_s;
    QStringList lettered = biel;
    lettered[3] = u"CH9300762011623852957"_s;
    lettered[5] = u"Yvonne Zysset-Meyer"_s;
    lettered[27] = u"SCOR"_s;
    // This reference holds "Z" and "Y" itself, so a wrong layout changes the reference and not
    // just the names.
    lettered[28] = u"RF49ZYSSET2026"_s;
    QStringList ebill = bern;
    ebill[5] = u"Anna Muster"_s;
    ebill[29] = QString();
    // Two lines after the trailer: an empty one for the billing information, then the alternative
    // procedure. This bill is therefore 33 lines long where the others have 31.
    ebill << QString() << u"eBill/B/anna.muster@example.ch"_s;
    return {{u"biel (written)"_s, biel},
            {u"bern (written)"_s, bern},
            {u"lettered (written)"_s, lettered},
            {u"ebill (written)"_s, ebill}};
}

} // namespace

const char *nameOf(Keyboard keyboard)
{
    switch (keyboard) {
    case Keyboard::swissGerman:
        return "Swiss German";
    case Keyboard::swissFrench:
        return "Swiss French";
    case Keyboard::us:
        return "US";
    }
    return "";
}

// The flags follow the layout, as in "US, dropping".
QString nameOf(const ScannerModel &device)
{
    QString name = QString::fromLatin1(nameOf(device.layout));
    if (device.dropping)
        name += u", dropping"_s;
    if (device.losingDeadKeys)
        name += u", dead keys lost"_s;
    return name;
}

// Pairs the device models with the keyboard maps, leaving out some pairs.
QList<ScannerSetup> scannerSetups()
{
    QList<ScannerSetup> setups;
    for (const ScannerModel &device : scannerModels)
        for (const Keyboard keyboardMap : keyboards) {
            // A US map has no dead keys to lose, so this pair would type the same as the US device
            // without the flag.
            if (keyboardMap == Keyboard::us && device.layout == Keyboard::us &&
                device.losingDeadKeys)
                continue;
            // Such a device is kept on the Swiss German map alone. What it drops is settled in
            // strokesOf, before the computer's map comes in.
            if (device.layout != Keyboard::us && device.dropping &&
                keyboardMap != Keyboard::swissGerman)
                continue;
            setups.append({device, keyboardMap});
        }
    return setups;
}

// Compares the layouts alone; a device that drops letters still counts as right here, which
// dropsWithItsMap tells apart.
bool isRight(const ScannerSetup &setup)
{
    return setup.device.layout == setup.keyboardMap;
}

bool dropsWithItsMap(const ScannerSetup &setup)
{
    return isRight(setup) && setup.device.dropping;
}

namespace {

// A town of Switzerland or Liechtenstein whose postal code the bundled directory knows: the field
// that holds it, alone or after the code.
struct DirectoryTown {
    QRBill::Field field;
    bool combined = false;
};

// Looks through the three addresses of a payload. A field's number serves as the index of its
// line, so the offsets below count from the address type: 3 is the second address line, 4 the
// postal code, 5 the town, 6 the country.
QList<DirectoryTown> directoryTowns(const QStringList &lines)
{
    using Field = QRBill::Field;
    QList<DirectoryTown> towns;
    for (const Field first : {Field::creditorAddressType, Field::ultimateCreditorAddressType,
                              Field::ultimateDebtorAddressType}) {
        const int at = static_cast<int>(first);
        // Lines past the end read as empty and fail this test. An address that passes reaches at
        // least to its country, so the index of its town is valid in the list.
        const QString country = lines.value(at + 6).trimmed().toUpper();
        if (country != u"CH"_s && country != u"LI"_s)
            continue;
        // In a combined address code and town share a line: "9400 Rorschach" gives the code
        // "9400". In a structured one they have a line each.
        const bool combined = lines.value(at).trimmed().toUpper() == u"K"_s;
        const QString code =
            combined ? lines.value(at + 3).trimmed().left(4) : lines.value(at + 4).trimmed();
        if (!bundledTowns(code).isEmpty())
            towns.append({static_cast<Field>(combined ? at + 3 : at + 5), combined});
    }
    return towns;
}

} // namespace

QList<QRBill::Field> directoryTownFields(const QStringList &lines)
{
    QList<QRBill::Field> fields;
    for (const DirectoryTown &town : directoryTowns(lines))
        fields.append(town.field);
    return fields;
}

// Gives the lines as they arrive, but with the original town put back where the arrived one
// matches no name listed under its postal code. "Zürich" from a dropping US device arrives as
// "Zrich", for example, and is restored if the directory does not list that.
QStringList droppedButTowns(const ScannerSetup &setup, const QStringList &lines)
{
    QStringList typed;
    for (const QString &line : lines)
        typed.append(typedBy(setup, line));
    for (const DirectoryTown &postal : directoryTowns(lines)) {
        const int index = static_cast<int>(postal.field);
        const QString &arrived = typed[index];
        // A town that still begins with a name the directory lists under its code and a blank
        // ("Niederhelfenschwil bei Schnholzerswilen") is one the directory cannot tell.
        const QString code =
            postal.combined ? arrived.trimmed().left(4) : lines.value(index - 1).trimmed();
        // Skips the four digits and the blank after them, so "8001 Zrich" leaves "Zrich".
        const QString town = postal.combined ? arrived.trimmed().mid(5) : arrived.trimmed();
        const QStringList listed = bundledTowns(code);
        // Upper and lower case count as equal. A town that matches stays as it arrived, even where
        // letters were lost from it.
        if (std::none_of(listed.cbegin(), listed.cend(), [&](const QString &name) {
                return town.compare(name, Qt::CaseInsensitive) == 0 ||
                       town.startsWith(name + u' ', Qt::CaseInsensitive);
            }))
            typed[index] = lines[index];
    }
    return typed;
}

// The device's flags come before the map, as in "US, dropping on Swiss German".
QString nameOf(const ScannerSetup &setup)
{
    return nameOf(setup.device) + u" on "_s + QString::fromLatin1(nameOf(setup.keyboardMap));
}

// Runs each stroke through the computer's map and joins dead keys as they come. From a US device
// on a Swiss German map, "=e" arrives as "ê", because "=" is the dead "^" there, and "+41" as
// "`41", or as "41" when dead keys are lost.
QString typedBy(const ScannerSetup &setup, const QString &text)
{
    using Kind = Stroke::Kind;
    const bool swissMap = setup.keyboardMap != Keyboard::us;
    const QString &mapKeys = keysOf(setup.keyboardMap);
    const bool losingDeadKeys = setup.device.losingDeadKeys;
    QString typed;
    std::optional<QChar> dead;
    // A dead key waits for the next character: a vowel it joins, a blank that shows it alone;
    // before anything else it stands alone or is lost.
    const auto put = [&](QChar character) {
        // The waiting key is cleared before anything is decided, so it can act on one character at
        // most.
        if (dead) {
            const QChar waiting = *dead;
            dead.reset();
            if (const auto letter = joined(waiting, character)) {
                typed += *letter;
                return;
            }
            if (character == u' ') {
                typed += waiting;
                return;
            }
            if (!losingDeadKeys)
                typed += waiting;
        }
        typed += character;
    };
    for (const QChar character : text) {
        for (const Stroke &stroke : strokesOf(setup.device, character)) {
            switch (stroke.kind) {
            case Kind::lineEnd:
            case Kind::passed:
                // Line ends go through put as well, so a dead key at the end of a line is settled
                // before the break and cannot join a letter of the next line.
                put(stroke.character);
                break;
            case Kind::extraKey:
            case Kind::altGr:
                // A US keyboard map has neither.
                if (swissMap)
                    put(stroke.character);
                break;
            case Kind::key: {
                const qsizetype key = usKeys.indexOf(stroke.character);
                // A key missing from the US string types the same everywhere and keeps its
                // character.
                const QChar arrived = key >= 0 ? mapKeys[key] : stroke.character;
                // A second dead key while one waits is handled as an ordinary character. "==" from
                // a US device on a Swiss map thus arrives as "^^", or as a single "^" when dead
                // keys are lost.
                if (swissMap && deadKeys.contains(arrived) && !dead) {
                    dead = arrived;
                    break;
                }
                put(arrived);
                break;
            }
            }
        }
    }
    // A dead key at the very end has no next character to settle it.
    if (dead && !losingDeadKeys)
        typed += *dead;
    return typed;
}

const char *nameOf(ScannerDevice device)
{
    switch (device) {
    case ScannerDevice::swissGermanOnSwissGerman:
        return "Swiss German on Swiss German";
    case ScannerDevice::usOnUS:
        return "US on US";
    case ScannerDevice::usOnSwissGerman:
        return "US on Swiss German";
    case ScannerDevice::usOnSwissGermanDropping:
        return "US on Swiss German, dropping";
    case ScannerDevice::swissGermanOnUS:
        return "Swiss German on US";
    case ScannerDevice::usOnSwissGermanLosingDeadKeys:
        return "US on Swiss German, dead keys lost";
    }
    return "";
}

// Maps the short list of named devices to full setups, so that both kinds of argument share the
// code above. The two flags after the layout are dropping and losing dead keys, in that order.
ScannerSetup setupOf(ScannerDevice device)
{
    switch (device) {
    case ScannerDevice::swissGermanOnSwissGerman:
        return {{Keyboard::swissGerman}, Keyboard::swissGerman};
    case ScannerDevice::usOnUS:
        return {{Keyboard::us}, Keyboard::us};
    case ScannerDevice::usOnSwissGerman:
        return {{Keyboard::us}, Keyboard::swissGerman};
    case ScannerDevice::usOnSwissGermanDropping:
        return {{Keyboard::us, true}, Keyboard::swissGerman};
    case ScannerDevice::swissGermanOnUS:
        return {{Keyboard::swissGerman}, Keyboard::us};
    case ScannerDevice::usOnSwissGermanLosingDeadKeys:
        return {{Keyboard::us, false, true}, Keyboard::swissGerman};
    }
    return {};
}

bool isRight(ScannerDevice device)
{
    return isRight(setupOf(device));
}

bool onUSComputer(ScannerDevice device)
{
    return setupOf(device).keyboardMap == Keyboard::us;
}

const char *nameOf(LineEnd lineEnd)
{
    switch (lineEnd) {
    case LineEnd::enter:
        return "Enter";
    case LineEnd::crLF:
        return "CR LF";
    case LineEnd::tab:
        return "Tab";
    case LineEnd::bar:
        return "|";
    }
    return "";
}

// The computer is Swiss German here; typedBySwissDevice is the opposite case, on a US computer.
QString typedByUSDevice(const QString &text, bool dropping, bool losingDeadKeys)
{
    return typedBy({{Keyboard::us, dropping, losingDeadKeys}, Keyboard::swissGerman}, text);
}

QString typedBySwissDevice(const QString &text)
{
    return typedBy({{Keyboard::swissGerman}, Keyboard::us}, text);
}

// Line ends are put into the text before it is typed, so the keyboard maps act on them too.
// Returns and tabs arrive unchanged, but the bar of a US device arrives as "£" on a Swiss map.
QString scannerKeys(const ScannerSetup &setup, const QStringList &lines, LineEnd lineEnd)
{
    QString text;
    switch (lineEnd) {
    case LineEnd::enter:
        // The last line gets its line end too, and an empty line is a line end alone, so the
        // number of lines can still be told from the keys.
        for (const QString &line : lines)
            text += line + scannerReturn;
        break;
    case LineEnd::crLF:
        // Both characters of the line end arrive as a Return, which looks like an empty line after
        // each line.
        for (const QString &line : lines)
            text += line + scannerReturn + scannerReturn;
        break;
    case LineEnd::tab:
        for (const QString &line : lines)
            text += line + u'\t';
        break;
    case LineEnd::bar:
        // The bar stands between lines, and one Return closes the whole payload.
        text = lines.join(u'|') + scannerReturn;
        break;
    }
    return typedBy(setup, text);
}

QString scannerKeys(ScannerDevice device, const QStringList &lines, LineEnd lineEnd)
{
    return scannerKeys(setupOf(device), lines, lineEnd);
}

namespace {

// Reads payload files as UTF-8 and names each bill by its file name. A file that does not open is
// skipped without a word, so the result can be shorter than the list.
QList<std::pair<QString, QStringList>> billsOf(const QStringList &files)
{
    QList<std::pair<QString, QStringList>> bills;
    for (const QString &path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QStringList lines = QRBillImageReader::lines(QString::fromUtf8(file.readAll()));
        // The line break that ends the file's last line starts no line of the payload.
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        bills.append({QDir(path).dirName(), lines});
    }
    return bills;
}

} // namespace

// Gathers bills from the shared test data, if that folder is set, then from the fixtures, and last
// the written ones. The written ones are there in any case, so the list is not empty.
QList<std::pair<QString, QStringList>> sampleBills()
{
    QStringList files;
    if (const QString shared = testDataFolder(); !shared.isEmpty())
        for (const QString &name : QDir(shared + u"/qrbill"_s).entryList({u"*.payload.txt"_s}))
            files.append(shared + u"/qrbill/"_s + name);
    const QString own = fixturesFolder() + u"/qrbill"_s;
    for (const QString &name : QDir(own).entryList({u"*.payload.txt"_s}))
        files.append(own + u'/' + name);
    QList<std::pair<QString, QStringList>> bills = billsOf(files);
    bills.append(writtenBills());
    return bills;
}

// Without the shared test data this is empty, and a caller has nothing to loop over. The files are
// taken in order of name.
QList<std::pair<QString, QStringList>> scannerCorpus()
{
    const QString shared = testDataFolder();
    if (shared.isEmpty())
        return {};
    const QString folder = shared + u"/qrbill/scanner"_s;
    QStringList files;
    for (const QString &name : QDir(folder).entryList({u"*.payload"_s}, QDir::Files, QDir::Name))
        files.append(folder + u'/' + name);
    return billsOf(files);
}

// Judges an opened bill against the lines it was typed from. A wrong value counts as wrong only
// when its field was not reported as doubtful: a changed name that is marked gives marked, the
// same name unmarked gives wrong.
ScannerOutcome outcomeOf(const std::optional<QRBill> &opened, const QList<QRBill::Field> &doubtful,
                         const QStringList &lines)
{
    if (!opened)
        return ScannerOutcome::refused;
    const auto bill = QRBill::fromLines(lines);
    // When the original lines make no bill, whatever was opened from them is wrong.
    if (!bill)
        return ScannerOutcome::wrong;
    for (int index = 0; index <= static_cast<int>(QRBill::Field::alternativeProcedure1); ++index) {
        const auto field = static_cast<QRBill::Field>(index);
        if (valueOf(*opened, field) != valueOf(*bill, field) && !doubtful.contains(field))
            return ScannerOutcome::wrong;
    }
    // A doubtful field is enough for marked, even if all values agree.
    return doubtful.isEmpty() ? ScannerOutcome::openedRight : ScannerOutcome::marked;
}

void ScannerTally::add(const QString &row, ScannerOutcome outcome)
{
    // The outcome's number is the column, so the enum's order must match the heading that table
    // writes.
    ++m_counts[row][static_cast<int>(outcome)];
}

void ScannerTally::add(ScannerDevice device, LineEnd lineEnd, ScannerOutcome outcome)
{
    // The longest device name has 34 characters, so a width of 36 lines up the line ends behind
    // the names.
    add(QString::fromLatin1(nameOf(device)).leftJustified(36) +
            QString::fromLatin1(nameOf(lineEnd)),
        outcome);
}

int ScannerTally::count(const QString &row, ScannerOutcome outcome) const
{
    // Reads by value, so asking for an unknown row adds none to the table.
    return m_counts.value(row)[static_cast<int>(outcome)];
}

QString ScannerTally::table() const
{
    // A negative width aligns to the left. The number columns are as wide as their headings: 5 for
    // "right", 6 for "marked", 7 for "refused" and 5 for "wrong".
    QString table = u"%1 right marked refused wrong\n"_s.arg(QString(), -52);
    for (auto row = m_counts.cbegin(); row != m_counts.cend(); ++row)
        table += u"%1 %2 %3 %4 %5\n"_s.arg(row.key(), -52)
                     .arg(row.value()[0], 5)
                     .arg(row.value()[1], 6)
                     .arg(row.value()[2], 7)
                     .arg(row.value()[3], 5);
    return table;
}

} // namespace tarnwick::test
