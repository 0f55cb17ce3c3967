#include "scannertext.h"

#include <rules/postaltownnames.h>

#include <QMap>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <optional>
#include <span>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

constexpr char16_t returnMark = ScannerText::returnMark;

using Layout = ScannerText::Layout;
using Evidence = ScannerText::Evidence;

// A device's keyboard layout that differs from the computer's.
struct MixUp {
    Layout device;
    Layout computer;
};
constexpr std::array mixUps{
    MixUp{Layout::us, Layout::swissGerman},
    MixUp{Layout::us, Layout::swissFrench},
    MixUp{Layout::swissGerman, Layout::us},
    MixUp{Layout::swissFrench, Layout::us},
    MixUp{Layout::swissFrench, Layout::swissGerman},
    MixUp{Layout::swissGerman, Layout::swissFrench},
};

// A key whose character differs between a US keyboard and the Swiss ones, with or without
// shift: what each types with it. Every other key types the same on all three (the letters
// but "y" and "z", the digits, the blank, "%", "," and ".").
struct Key {
    char16_t us;
    char16_t swissGerman;
    char16_t swissFrench;
};

// "^", "`" and "¨" are dead keys on the Swiss layouts: alone only before a blank, otherwise
// joined with the next letter.
constexpr Key differingKeys[] = {
    {u'`', u'§', u'§'}, {u'~', u'°', u'°'}, {u'!', u'+', u'+'}, {u'@', u'"', u'"'},
    {u'#', u'*', u'*'}, {u'$', u'ç', u'ç'}, {u'^', u'&', u'&'}, {u'&', u'/', u'/'},
    {u'*', u'(', u'('}, {u'(', u')', u')'}, {u')', u'=', u'='}, {u'-', u'\'', u'\''},
    {u'_', u'?', u'?'}, {u'=', u'^', u'^'}, {u'+', u'`', u'`'}, {u'y', u'z', u'z'},
    {u'Y', u'Z', u'Z'}, {u'z', u'y', u'y'}, {u'Z', u'Y', u'Y'}, {u'[', u'ü', u'è'},
    {u'{', u'è', u'ü'}, {u']', u'¨', u'¨'}, {u'}', u'!', u'!'}, {u'\\', u'$', u'$'},
    {u'|', u'£', u'£'}, {u';', u'ö', u'é'}, {u':', u'é', u'ö'}, {u'\'', u'ä', u'à'},
    {u'"', u'à', u'ä'}, {u'/', u'-', u'-'}, {u'?', u'_', u'_'}, {u'<', u';', u';'},
    {u'>', u':', u':'},
};

bool isDeadKey(char16_t character)
{
    return character == u'^' || character == u'`' || character == u'¨';
}

// A letter that a Swiss dead key makes with a vowel, as the dead key's character and the vowel.
std::optional<std::pair<char16_t, char16_t>> deadKeyLetter(QChar letter)
{
    static const QString circumflex = u"âêîôûÂÊÎÔÛ"_s;
    static const QString grave = u"àèìòùÀÈÌÒÙ"_s;
    static const QString diaeresis = u"äëïöüÿÄËÏÖÜ"_s;
    static const QString vowels = u"aeiouAEIOU"_s;
    static const QString diaeresisVowels = u"aeiouyAEIOU"_s;
    if (const qsizetype at = circumflex.indexOf(letter); at >= 0)
        return std::pair{u'^', vowels[at].unicode()};
    if (const qsizetype at = grave.indexOf(letter); at >= 0)
        return std::pair{u'`', vowels[at].unicode()};
    if (const qsizetype at = diaeresis.indexOf(letter); at >= 0)
        return std::pair{u'¨', diaeresisVowels[at].unicode()};
    return std::nullopt;
}

// What \a key types on a keyboard with \a layout, a Swiss one where \a layout is US.
char16_t charOf(const Key &key, Layout layout)
{
    switch (layout) {
    case Layout::us:
        return key.us;
    case Layout::swissFrench:
        return key.swissFrench;
    case Layout::swissGerman:
    case Layout::unknown:
        break;
    }
    return key.swissGerman;
}

// The Swiss layout of a mix-up between a US keyboard and a Swiss one.
Layout swissOf(MixUp mixUp)
{
    return mixUp.device == Layout::us ? mixUp.computer : mixUp.device;
}

char16_t swissOf(const Key &key, MixUp mixUp)
{
    return charOf(key, swissOf(mixUp));
}

// For each layout, the key of each character below U+0100 that types another on a US keyboard
// than on the Swiss ones; every character of these keys lies there.
using KeysByCharacter = std::array<const Key *, 0x100>;
const KeysByCharacter &keysOn(Layout layout)
{
    static const std::array<KeysByCharacter, 3> keys = [] {
        std::array<KeysByCharacter, 3> made{};
        for (const Key &key : differingKeys) {
            made[0][key.us] = &key;
            if (!made[1][key.swissGerman])
                made[1][key.swissGerman] = &key;
            if (!made[2][key.swissFrench])
                made[2][key.swissFrench] = &key;
        }
        return made;
    }();
    switch (layout) {
    case Layout::us:
        return keys[0];
    case Layout::swissFrench:
        return keys[2];
    case Layout::swissGerman:
    case Layout::unknown:
        break;
    }
    return keys[1];
}

// The key that types \a us on a US keyboard and another character on the Swiss ones.
const Key *keyOfUS(char16_t us)
{
    return us < 0x100 ? keysOn(Layout::us)[us] : nullptr;
}

// The key that types \a swiss on the Swiss keyboard \a layout and another on a US one.
const Key *keyOfSwiss(char16_t swiss, Layout layout)
{
    return swiss < 0x100 ? keysOn(layout)[swiss] : nullptr;
}

bool isSeparator(QChar character)
{
    return character == returnMark || character == u'\n' || character == u'\r' ||
           character == u'\t';
}

// The letter a Swiss dead key makes with \a next, or nothing.
std::optional<QChar> joinedWithDeadKey(char16_t dead, QChar next)
{
    static const QString vowels = u"aeiouAEIOU"_s;
    static const QString circumflex = u"âêîôûÂÊÎÔÛ"_s;
    static const QString grave = u"àèìòùÀÈÌÒÙ"_s;
    static const QString diaeresis = u"äëïöüÄËÏÖÜ"_s;
    const qsizetype at = vowels.indexOf(next);
    if (at < 0)
        return std::nullopt;
    switch (dead) {
    case u'^':
        return circumflex[at];
    case u'`':
        return grave[at];
    case u'¨':
        return diaeresis[at];
    default:
        return std::nullopt;
    }
}

bool isOddAt(const QString &text, qsizetype index, QChar character);

// Stands in a reading for a character that the text does not tell: a letter that a device
// passed on, or the sign of its own that arrives as the same letter.
constexpr char16_t untold = u'\ufffc';

// Whether the bars of \a text, typed by a US device on a Swiss computer as "£", separate its
// lines: nothing else does, or each Return follows one.
bool poundsSeparate(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == returnMark)
        --end;
    for (qsizetype index = 0; index < end; ++index) {
        const QChar character = text[index];
        if (character == u'\t' || character == u'\n' || character == u'\r')
            return false;
        if (character == returnMark && (index == 0 || text[index - 1] != u'£' ||
                                        (index + 1 < text.size() && text[index + 1] == returnMark)))
            return false;
    }
    return true;
}

// Whether a US device on a Swiss computer may have passed \a text on: it holds a character
// beyond ASCII, which such a device types only by passing it on or on a key whose sign the
// Swiss layout reads as a letter.
bool mayBePassedOn(const QString &text)
{
    // A pound sign is the device's bar where the bars separate the lines.
    const bool barsSeparate = poundsSeparate(text);
    return std::any_of(text.cbegin(), text.cend(), [&](QChar character) {
        return character.unicode() >= 0x80 && (character != u'£' || !barsSeparate) &&
               !isSeparator(character);
    });
}

// \a text as a US device on a Swiss computer meant it; nothing when it holds a character that
// such a device cannot type there (what the Swiss layout types with AltGr, or on the key a US
// keyboard lacks). A device that drops what its layout lacks typed each letter of the Swiss
// layout with the key of a US sign, and nothing else beyond ASCII. One that \a passes it on
// may have typed such a letter either way: it is taken for the sign where the sign fits in its
// place, otherwise as passed on, and \a told is the reading with each such guess as `untold`.
std::optional<QString> undoUSOnSwiss(const QString &text, MixUp mixUp, bool passes, QString &told)
{
    static const QString umlauts = u"äöüÄÖÜ"_s;
    const bool barsSeparate = poundsSeparate(text);
    QString meant;
    meant.reserve(text.size());
    told.clear();
    const auto put = [&](QChar character, bool certain) {
        meant += character;
        told += certain ? character : QChar(untold);
    };
    for (qsizetype index = 0; index < text.size(); ++index) {
        const QChar character = text[index];
        const char16_t arrived = character.unicode();
        if (isSeparator(character)) {
            put(character, true);
            continue;
        }
        // The bar is the device's: a Swiss keyboard types it only with AltGr. Inside a line it
        // may as well be a pound sign passed on.
        if (arrived == u'£') {
            if (barsSeparate || !passes)
                put(u'|', barsSeparate);
            else
                put(character, false);
            continue;
        }
        if (const Key *key = keyOfSwiss(arrived, mixUp.computer)) {
            const QChar sign(key->us);
            if (arrived < 0x80 || !passes) {
                put(sign, true);
                continue;
            }
            if (isOddAt(text, index, sign)) {
                put(character, false);
                continue;
            }
            // A letter out of place is the sign: "läHôpital", "däété".
            const QChar after = index + 1 < text.size() ? text[index + 1] : QChar();
            const QChar before = index > 0 ? text[index - 1] : QChar();
            const bool accented = [](QChar c) {
                return c.unicode() >= 0x80 && c.isLetter();
            }(after) || (before.unicode() >= 0x80 && before.isLetter());
            // No German or French word ends in "ä" or "ö" ("Festö" is "Fest;").
            const bool endOfWord = before.isLetter() && !after.isLetter();
            const bool letterOutOfPlace = (character.isLower() && after.isUpper()) ||
                                          (umlauts.contains(character) && accented) ||
                                          ((arrived == u'ä' || arrived == u'ö') && endOfWord);
            put(letterOutOfPlace ? sign : character, false);
            continue;
        }
        if (const auto dead = deadKeyLetter(character)) {
            // "=a" for "â" is hardly text: the letter was passed on, if the device passes on.
            const Key *key = keyOfSwiss(dead->first, mixUp.computer);
            if (passes || !key) {
                put(character, !key);
                continue;
            }
            put(QChar(key->us), true);
            put(QChar(dead->second), true);
            continue;
        }
        if (arrived < 0x80 && (keyOfUS(arrived) || arrived == u'<' || arrived == u'>'))
            return std::nullopt;
        // Beyond ASCII, and on no key of the device: passed on.
        if (arrived >= 0x80 && !passes)
            return std::nullopt;
        put(character, true);
    }
    return meant;
}

// \a text as a Swiss device on a US computer meant it; nothing when it holds a character that a
// US computer does not type. A dead key joins the vowel after it, stands alone before a blank.
std::optional<QString> undoSwissOnUS(const QString &text, MixUp mixUp)
{
    QString meant;
    meant.reserve(text.size());
    for (qsizetype index = 0; index < text.size(); ++index) {
        const QChar character = text[index];
        if (isSeparator(character)) {
            meant += character;
            continue;
        }
        if (character.unicode() >= 0x80)
            return std::nullopt;
        const Key *key = keyOfUS(character.unicode());
        const char16_t typed = key ? swissOf(*key, mixUp) : character.unicode();
        if (isDeadKey(typed) && index + 1 < text.size()) {
            const QChar next = text[index + 1];
            if (const auto joined = joinedWithDeadKey(typed, next)) {
                meant += *joined;
                ++index;
                continue;
            }
            if (next == u' ')
                ++index;
        }
        meant += QChar(typed);
    }
    return meant;
}

// The bill of \a lines, with the form the standard gives billing information beside the rules
// every bill is checked by: it begins with two slashes, which a mixed-up layout changes ("//"
// arrives as "--" from a US device on a Swiss computer).
platform::Expected<QRBill, QRBill::Error> billOf(const QStringList &lines)
{
    auto bill = QRBill::fromLines(lines);
    if (bill && !bill->addInfoBillInfo.isEmpty() && !bill->addInfoBillInfo.startsWith(u"//"_s))
        return platform::Unexpected(
            QRBill::Error{QRBill::Error::Code::invalidField, 0, bill->addInfoBillInfo,
                          QRBill::Field::billingInformation, QRBill::Error::Problem::invalidValue});
    return bill;
}

// How far a reading came before it failed: the frame of the payload first, then the fields in
// their order.
int progress(const QRBill::Error &error)
{
    if (error.code != QRBill::Error::Code::invalidField)
        return -1;
    return static_cast<int>(error.field);
}

// Whether every Return in \a text follows a bar, and whether every run of them is even.
std::pair<bool, bool> returnRuns(const QString &text)
{
    bool afterBars = true;
    bool even = true;
    for (qsizetype index = 0; index < text.size();) {
        if (text[index] != returnMark) {
            ++index;
            continue;
        }
        const qsizetype start = index;
        while (index < text.size() && text[index] == returnMark)
            ++index;
        afterBars = afterBars && start > 0 && text[start - 1] == u'|' && index - start == 1;
        even = even && (index - start) % 2 == 0;
    }
    return {afterBars, even};
}

// Whether \a character at \a index of \a text is a sign that a bill's text hardly ever holds
// there, but a mixed-up layout leaves: what a key types on one layout where the other has a
// letter or a common sign.
bool isOddAt(const QString &text, qsizetype index, QChar character)
{
    static const QString odd = u"[]{}\\^`~|£§°¨<>_=*!$#\""_s;
    // Common between words, odd inside one: "S;hne" is "Söhne" from a Swiss device.
    static const QString oddInWord = u";:()?/&+"_s;
    if (odd.contains(character))
        return true;
    const QChar before = index > 0 ? text[index - 1] : QChar();
    const QChar after = index + 1 < text.size() ? text[index + 1] : QChar();
    // No German or French word has a "y" beside an umlaut: "Yürich" is a mixed-up "Zürich".
    static const QString umlauts = u"äöüÄÖÜ"_s;
    if ((character == u'y' || character == u'Y') &&
        (umlauts.contains(before) || umlauts.contains(after)))
        return true;
    // Nor does one begin with a "y" before such a consonant: "Yzsset", "Ywischen" are a
    // mixed-up "Zysset", "Zwischen".
    static const QString neverAfterFirstY = u"bcdfghjkqwxz"_s;
    if ((character == u'y' || character == u'Y') && !before.isLetter() &&
        neverAfterFirstY.contains(after.toLower()))
        return true;
    static const QString vowels = u"aeiouyâêîôûàèéìòùäëïöüh"_s;
    // A French article or pronoun is elided with an apostrophe, never a hyphen: "l-Hôpital" and
    // "d-été" are a mixed-up "l'Hôpital" and "d'été".
    if (character == u'-' && before.isLower() && u"cdjlmnst"_s.contains(before) &&
        (index < 2 || !text[index - 2].isLetter()) && vowels.contains(after.toLower()))
        return true;
    // Between digits an ampersand stands for nothing: "3&2026" is a mixed-up "3/2026".
    if (character == u'&' && before.isDigit() && after.isDigit())
        return true;
    if (!before.isLetter() || !after.isLetter())
        return false;
    if (oddInWord.contains(character))
        return true;
    // An apostrophe inside a word comes before a vowel, an "h" or a capital ("l'Hôpital",
    // "d'été", "O'Neill") or ends it with an "s"; "B'ckerei" is a US device's "Bäckerei".
    const bool endsWithS =
        after == u's' && (index + 2 >= text.size() || !text[index + 2].isLetter());
    return character == u'\'' && !vowels.contains(after.toLower()) && !after.isUpper() &&
           !endsWithS;
}

int oddSigns(const QString &text)
{
    int count = 0;
    for (qsizetype index = 0; index < text.size(); ++index)
        count += isOddAt(text, index, text[index]) ? 1 : 0;
    return count;
}

using Field = QRBill::Field;

// The fields a device may have typed letters of, and lost them.
constexpr Field textFields[] = {
    Field::creditorName,
    Field::creditorStreetOrAddressLine1,
    Field::creditorBuildingNumberOrAddressLine2,
    Field::creditorTown,
    Field::ultimateCreditorName,
    Field::ultimateCreditorStreetOrAddressLine1,
    Field::ultimateCreditorBuildingNumberOrAddressLine2,
    Field::ultimateCreditorTown,
    Field::ultimateDebtorName,
    Field::ultimateDebtorStreetOrAddressLine1,
    Field::ultimateDebtorBuildingNumberOrAddressLine2,
    Field::ultimateDebtorTown,
    Field::unstructuredMessage,
    Field::billingInformation,
    Field::alternativeProcedure1,
    Field::alternativeProcedure2,
};

// Whether the apostrophe at \a index of \a text elides as English names do: a letter between two
// ("Pick'n'Pay", "Rock'n'Roll") or a contraction that ends the word ("Don't", "We'll", "I'm",
// "Int'l"). A right US scanner types these, and no umlaut of a Swiss one gives them more often
// than its words do.
bool isElision(const QString &text, qsizetype index)
{
    const auto apostropheAt = [&](qsizetype at) {
        return at >= 0 && at < text.size() && text[at] == u'\'';
    };
    const auto letterAt = [&](qsizetype at) {
        return at >= 0 && at < text.size() && text[at].isLetter();
    };
    if ((letterAt(index + 1) && apostropheAt(index + 2)) ||
        (letterAt(index - 1) && apostropheAt(index - 2)))
        return true;
    qsizetype end = index + 1;
    while (letterAt(end))
        ++end;
    // Not "'t" after any letter nor "'re": "Universit't" and "w're" are a Swiss scanner's
    // "Universität" and "wäre".
    static const QStringList contractions = {u"d"_s, u"m"_s, u"l"_s, u"ll"_s, u"ve"_s};
    const QString rest = text.mid(index + 1, end - index - 1).toLower();
    return contractions.contains(rest) ||
           (rest == u"t"_s && index > 0 && text[index - 1].toLower() == u'n');
}

// How many signs between two letters of each of the names, addresses and message of \a lines,
// where their words hardly hold a sign, a Swiss device of \a mixUp on a US computer meant as
// letters: "[" in "Y[rcher", "'" in "B'ckerei", ";" in "M;ller", "]i" in "A]ire". Hyphens, dots,
// slashes and ampersands join words, and an apostrophe may elide; billing information and
// schemes have signs of their own ("UV;UltraPay"). Between two capitals only a dead key counts:
// a Swiss device types a capital umlaut with one, so "A;B" is no "AöB".
QMap<Field, int> lettersForSigns(const QStringList &lines, MixUp mixUp)
{
    QMap<Field, int> counts;
    if (mixUp.computer != Layout::us || mixUp.device == Layout::us)
        return counts;
    static const QString joining = u"-./&"_s;
    for (const Field field : textFields) {
        if (field == Field::billingInformation || field == Field::alternativeProcedure1 ||
            field == Field::alternativeProcedure2)
            continue;
        const QString text = lines.value(static_cast<int>(field));
        for (qsizetype index = 1; index + 1 < text.size(); ++index) {
            const QChar character = text[index];
            if (character.isLetterOrNumber() || character.isSpace() ||
                joining.contains(character) || !text[index - 1].isLetter() ||
                !text[index + 1].isLetter() ||
                (character == u'\'' &&
                 (!isOddAt(text, index, character) || isElision(text, index))))
                continue;
            const Key *key = keyOfUS(character.unicode());
            if (!key)
                continue;
            const QChar meant(swissOf(*key, mixUp));
            const bool betweenCapitals = text[index - 1].isUpper() && text[index + 1].isUpper();
            if ((meant.isLetter() && !(betweenCapitals && meant.isLower())) ||
                (isDeadKey(meant.unicode()) && joinedWithDeadKey(meant.unicode(), text[index + 1])))
                ++counts[field];
        }
    }
    return counts;
}

// An address of a bill in Switzerland or Liechtenstein whose postal code the directory knows.
struct PostalTown {
    /// The address's first line, which tells it from the bill's other addresses.
    int address = 0;
    /// The field that holds its town.
    Field field = Field::creditorTown;
    QString town;
    /// The town as far as the reading tells it, `untold` where it does not.
    QString told;
    PostalTownNames names;
};

// One way of reading a typed text.
struct Candidate {
    Layout device = Layout::unknown;
    Layout computer = Layout::unknown;
    QStringList lines;
    /// The lines with each character the text does not tell as `untold`.
    QStringList told;
    platform::Expected<QRBill, QRBill::Error> bill;
    /// A US device on a Swiss computer that drops what its layout lacks: where it is taken,
    /// nothing tells what it dropped.
    bool mayHaveDropped = false;
    /// A device that loses characters of its bill: dropped, or typed with AltGr.
    bool losesCharacters = false;
    /// The fields whose value this reading does not tell for certain.
    QList<QRBill::Field> uncertain;
    /// The addresses whose postal code the directory knows, where the bill is valid.
    QList<PostalTown> towns;
};

QString lineOf(const QStringList &lines, Field field)
{
    return lines.value(static_cast<int>(field));
}

// The Swiss and Liechtenstein addresses of \a lines (\a told as far as a reading tells them)
// whose postal code the directory knows.
QList<PostalTown> postalTowns(const QStringList &lines, const QStringList &told,
                              const ScannerText::Context &context)
{
    QList<PostalTown> found;
    if (!context.towns)
        return found;
    static const QRegularExpression combined(u"^\\s*(\\d{4})\\s+(.+?)\\s*$"_s);
    for (const int first : {static_cast<int>(Field::creditorAddressType),
                            static_cast<int>(Field::ultimateCreditorAddressType),
                            static_cast<int>(Field::ultimateDebtorAddressType)}) {
        const QString country = lines.value(first + 6).trimmed().toUpper();
        if (country != u"CH"_s && country != u"LI"_s)
            continue;
        int line = first + 5;
        QString code = lines.value(first + 4).trimmed();
        static const QRegularExpression townOnly(u"^\\s*(.*?)\\s*$"_s);
        QRegularExpressionMatch match = townOnly.match(lines.value(line));
        if (lines.value(first).trimmed().toUpper() == u"K"_s) {
            line = first + 3;
            match = combined.match(lines.value(line));
            if (!match.hasMatch())
                continue;
            code = match.captured(1);
        }
        const int townPart = match.lastCapturedIndex();
        PostalTown postal;
        postal.address = first;
        postal.field = static_cast<Field>(line);
        postal.town = match.captured(townPart);
        // A reading's told lines are its lines but where it guessed.
        postal.told = told.value(line, lines.value(line))
                          .mid(match.capturedStart(townPart), match.capturedLength(townPart));
        if (code.isEmpty() || postal.town.isEmpty())
            continue;
        // The names a directory's towns go by, as the rest of the program knows them.
        postal.names = PostalTownNames(context.towns(code));
        if (postal.names.isEmpty())
            continue;
        found.append(postal);
    }
    return found;
}

// Whether \a town is \a name, or begins with it and a district's number or a quarter.
bool namesTown(const QString &town, const QString &name)
{
    return PostalTownNames::isName(town, name, PostalTownNames::Spelling::exact);
}

bool sameLetter(QChar one, QChar other)
{
    return one.toCaseFolded() == other.toCaseFolded();
}

// The other character an untold one of a US device on a Swiss \a computer may be: the sign
// for a letter, the letter for a sign.
QChar otherOf(QChar character, Layout computer)
{
    if (const Key *key = keyOfSwiss(character.unicode(), computer))
        return QChar(key->us);
    if (const Key *key = keyOfUS(character.unicode()))
        return QChar(charOf(*key, computer));
    return character;
}

// Whether the reading's town \a postal may be \a name: the same but where the reading does not
// tell a character, which may be the other it stands for, or, \a loses, where a character that
// the device cannot type was lost.
bool mayBe(const PostalTown &postal, const QString &name, Layout computer, bool loses)
{
    if (namesTown(postal.town, name))
        return true;
    if (postal.told.contains(untold) && postal.town.size() >= name.size()) {
        bool same = postal.town.size() == name.size() || postal.town[name.size()] == u' ';
        for (qsizetype index = 0; same && index < name.size(); ++index)
            same = sameLetter(postal.town[index], name[index]) ||
                   (index < postal.told.size() && postal.told[index] == untold &&
                    sameLetter(otherOf(postal.town[index], computer), name[index]));
        if (same)
            return true;
    }
    if (!loses)
        return false;
    // What a device cannot type is what it types with AltGr or what lies beyond ASCII.
    static const QString altGr = u"@#|[]{}\\~€"_s;
    qsizetype at = 0;
    for (const QChar character : name) {
        if (at < postal.town.size() && sameLetter(postal.town[at], character))
            ++at;
        else if (character.unicode() < 0x80 && !altGr.contains(character))
            return false;
    }
    return at == postal.town.size();
}

// Whether the directory lists the town of \a postal under its postal code.
bool isListed(const PostalTown &postal)
{
    // Accents count: they are what a mix-up changes.
    return postal.names.lists(postal.town, PostalTownNames::Spelling::exact);
}

QList<Field> townsAgainstPostalCodes(const QList<PostalTown> &towns)
{
    QList<Field> fields;
    for (const PostalTown &postal : towns)
        if (!isListed(postal))
            fields.append(postal.field);
    return fields;
}

// The alternative procedures of \a lines that lost the "@" of an address: an eBill line whose
// recipient holds a dot but no "@".
QList<Field> schemesWithoutAt(const QStringList &lines)
{
    QList<Field> fields;
    for (const Field field : {Field::alternativeProcedure1, Field::alternativeProcedure2}) {
        const QString line = lineOf(lines, field);
        const qsizetype recipient = line.lastIndexOf(u'/');
        if (line.startsWith(u"eBill"_s, Qt::CaseInsensitive) && recipient > 0 &&
            line.indexOf(u'.', recipient) > 0 && !line.contains(u'@'))
            fields.append(field);
    }
    return fields;
}

// How much the text of \a lines looks like what a device with that layout typed: signs a bill
// hardly holds count against it, towns that are their postal codes' and schemes in their form
// for it. It only chooses which of the readings that no evidence rules out opens.
int textScore(const QStringList &lines, const QList<PostalTown> &towns)
{
    // A scheme's slashes separate its parts: "eBill/B/anna" holds no odd sign.
    QStringList text = lines;
    for (const Field field : {Field::alternativeProcedure1, Field::alternativeProcedure2})
        if (static_cast<int>(field) < text.size())
            text[static_cast<int>(field)].replace(u'/', u' ');
    int score = -2 * oddSigns(text.join(u'\n'));
    for (const PostalTown &postal : towns)
        score += isListed(postal) ? 3 : -3;
    static const QRegularExpression scheme(u"^\\w+/"_s);
    for (const Field field : {Field::alternativeProcedure1, Field::alternativeProcedure2}) {
        const QString line = lineOf(lines, field);
        if (!line.isEmpty())
            score += scheme.match(line).hasMatch() ? 1 : -1;
    }
    return score - 2 * static_cast<int>(schemesWithoutAt(lines).size());
}

QList<Field> differingFields(const QStringList &one, const QStringList &other)
{
    QList<Field> fields;
    const qsizetype count = std::max(one.size(), other.size());
    for (qsizetype index = 0; index <= static_cast<int>(Field::alternativeProcedure2); ++index)
        if (index < count && one.value(index) != other.value(index))
            fields.append(static_cast<Field>(index));
    return fields;
}

QList<Field> filled(const QStringList &lines, std::span<const Field> fields)
{
    QList<Field> found;
    for (const Field field : fields)
        if (!lineOf(lines, field).trimmed().isEmpty())
            found.append(field);
    return found;
}

void addFields(QList<Field> &fields, const QList<Field> &more)
{
    for (const Field field : more)
        if (!fields.contains(field))
            fields.append(field);
    std::sort(fields.begin(), fields.end());
}

// \a text as a Swiss \a device meant it on a computer with the other Swiss layout: the letters
// of the three keys that the two layouts swap ("ü" and "è", "ö" and "é", "ä" and "à").
QString undoSwissOnSwiss(const QString &text, MixUp mixUp)
{
    QString meant = text;
    for (QChar &character : meant)
        if (const Key *key = keyOfSwiss(character.unicode(), mixUp.computer))
            character = QChar(charOf(*key, mixUp.device));
    return meant;
}

// Whether a reading is possible: the computer's layout is the keyboard map in use, or it is not
// known for certain and any mix-up may be.
bool weighed(MixUp mixUp, const ScannerText::Context &context)
{
    return !context.computerIsKeyboardMap || context.computer == Layout::unknown ||
           mixUp.computer == context.computer;
}

// Every way of reading \a text on the computer of \a context, as typed first; \a impossible
// tells whether a mix-up was ruled out by a character it cannot type.
QList<Candidate> candidatesOf(const QString &text, const ScannerText::Context &context,
                              bool &impossible)
{
    impossible = false;
    QList<Candidate> candidates;
    const auto add = [&](MixUp mixUp, const QString &meant, const QString &told,
                         bool mayHaveDropped, bool losesCharacters) -> Candidate & {
        Candidate candidate;
        candidate.device = mixUp.device;
        candidate.computer = mixUp.computer;
        candidate.lines = ScannerText::typedLines(meant);
        candidate.told = told.isNull() ? candidate.lines : ScannerText::typedLines(told);
        candidate.bill = billOf(candidate.lines);
        if (candidate.bill)
            candidate.towns = postalTowns(candidate.lines, candidate.told, context);
        candidate.mayHaveDropped = mayHaveDropped;
        candidate.losesCharacters = losesCharacters;
        // Any field may have lost characters, and nothing shows which.
        if (losesCharacters)
            candidate.uncertain = filled(candidate.lines, textFields);
        candidates.append(candidate);
        return candidates.last();
    };
    add({context.computer, context.computer}, text, QString(), false, false);
    for (const MixUp mixUp : mixUps) {
        if (!weighed(mixUp, context))
            continue;
        if (mixUp.device != Layout::us && mixUp.computer != Layout::us) {
            add(mixUp, undoSwissOnSwiss(text, mixUp), QString(), false, false);
            continue;
        }
        if (mixUp.computer == Layout::us) {
            // What a Swiss device types with AltGr does not arrive.
            if (const auto meant = undoSwissOnUS(text, mixUp))
                add(mixUp, *meant, QString(), false, true);
            else
                impossible = true;
            continue;
        }
        // A device that passes on what its layout lacks, and one that drops it; where the
        // text holds nothing beyond ASCII, the two read alike and it may have dropped. Either
        // may lose what it types on a Swiss dead key ("=", "+", "]") before a letter the dead
        // key does not join, and nothing shows where.
        QString told;
        bool possible = false;
        if (mayBePassedOn(text)) {
            if (const auto meant = undoUSOnSwiss(text, mixUp, true, told)) {
                add(mixUp, *meant, told, false, true);
                possible = true;
            }
        }
        if (const auto meant = undoUSOnSwiss(text, mixUp, false, told)) {
            add(mixUp, *meant, QString(), true, true);
            possible = true;
        }
        impossible = impossible || !possible;
    }
    return candidates;
}

// The readings of \a valid that the postal directory rules out: at an address where another
// reading's town is one that the directory lists under its postal code, the reading's town
// cannot be any of its own code's.
QList<const Candidate *> ruledOutByDirectory(const QList<const Candidate *> &valid)
{
    QList<int> listedAddresses;
    for (const Candidate *candidate : valid)
        for (const PostalTown &postal : candidate->towns)
            if (isListed(postal))
                listedAddresses.append(postal.address);
    QList<const Candidate *> ruledOut;
    for (const Candidate *candidate : valid)
        for (const PostalTown &postal : candidate->towns) {
            if (!listedAddresses.contains(postal.address))
                continue;
            const bool possible = std::any_of(
                postal.names.names().cbegin(), postal.names.names().cend(),
                [&](const QString &name) {
                    return mayBe(postal, name, candidate->computer, candidate->losesCharacters);
                });
            if (!possible && !ruledOut.contains(candidate))
                ruledOut.append(candidate);
        }
    return ruledOut;
}

} // namespace

QStringList ScannerText::typedLines(const QString &text)
{
    static const QRegularExpression withBars(u"\r\n|[|\n\r\t]"_s);
    static const QRegularExpression withoutBars(u"\r\n|[\n\r\t]"_s);
    QString lines = text;
    while (lines.endsWith(returnMark))
        lines.chop(1);
    if (!lines.contains(returnMark))
        return lines.split(withBars, Qt::KeepEmptyParts);
    const auto [afterBars, even] = returnRuns(lines);
    if (afterBars) {
        lines.remove(returnMark);
        return lines.split(withBars, Qt::KeepEmptyParts);
    }
    // Returns separate the lines, so a bar is part of a line's text.
    lines.replace(even ? QString(2, returnMark) : QString(returnMark), u"\n"_s);
    return lines.split(withoutBars, Qt::KeepEmptyParts);
}

bool ScannerText::hasTrailer(const QString &text)
{
    const QStringList lines = typedLines(text);
    return std::any_of(lines.cbegin(), lines.cend(), [](const QString &line) {
        return line.compare(u"EPD"_s, Qt::CaseInsensitive) == 0;
    });
}

QString ScannerText::undoUSLayoutOnSwissGerman(const QString &text)
{
    QString meant = text;
    for (QChar &character : meant)
        if (const Key *key = keyOfSwiss(character.unicode(), Layout::swissGerman))
            character = QChar(key->us);
    return meant;
}

std::optional<ScannerText::Reading> ScannerText::readLaterLines(const Reading &opened,
                                                                const QString &text,
                                                                const QString &later,
                                                                const Context &context)
{
    const auto isLineEnd = [](QChar character) {
        return isSeparator(character) || character == u'|' || character == u'£';
    };
    if (later.isEmpty() || !isLineEnd(later.back()))
        return std::nullopt;
    auto completed = read(text + later, context);
    // Only the same bill with more lines, read with the same layout and no new doubt, is
    // taken: anything else would change what the user may already have checked.
    if (!completed || completed->device != opened.device ||
        completed->doubtfulFields != opened.doubtfulFields)
        return std::nullopt;
    const QRBill &before = opened.bill;
    QRBill same = completed->bill;
    if (before.addInfoBillInfo.isEmpty())
        same.addInfoBillInfo = before.addInfoBillInfo;
    if (before.alternativeParamters.isEmpty())
        same.alternativeParamters = before.alternativeParamters;
    if (same != before)
        return std::nullopt;
    const QString &billing = completed->bill.addInfoBillInfo;
    const QString &scheme = completed->bill.alternativeParamters;
    if ((before.addInfoBillInfo.isEmpty() && !billing.isEmpty() && !billing.startsWith(u"//"_s)) ||
        (before.alternativeParamters.isEmpty() && !scheme.isEmpty() && scheme.indexOf(u'/') <= 0))
        return std::nullopt;
    return *completed;
}

ScannerText::Layout ScannerText::layoutOf(const QLocale &inputLanguage)
{
    const bool swiss = inputLanguage.territory() == QLocale::Switzerland ||
                       inputLanguage.territory() == QLocale::Liechtenstein;
    if (swiss && inputLanguage.language() == QLocale::French)
        return Layout::swissFrench;
    if (swiss)
        return Layout::swissGerman;
    if (inputLanguage.territory() == QLocale::UnitedStates)
        return Layout::us;
    return Layout::unknown;
}

platform::Expected<ScannerText::Reading, ScannerText::Refusal>
ScannerText::read(const QString &text)
{
    return read(text, Context());
}

platform::Expected<ScannerText::Reading, ScannerText::Refusal>
ScannerText::read(const QString &text, const Context &context)
{
    bool ruledOut = false;
    const QList<Candidate> candidates = candidatesOf(text, context, ruledOut);
    const Candidate &asTyped = candidates.first();
    // Only hard evidence sets a reading aside: a character its device cannot type on the
    // computer (no candidate then), the bill's fixed form and check digits (no bill), and the
    // postal directory.
    QList<const Candidate *> valid;
    for (const Candidate &candidate : candidates)
        if (candidate.bill)
            valid.append(&candidate);
    const QList<const Candidate *> againstDirectory = ruledOutByDirectory(valid);
    QList<const Candidate *> possible;
    for (const Candidate *candidate : valid)
        if (!againstDirectory.contains(candidate))
            possible.append(candidate);
    // A reading the directory rules out is another bill than the readings it leaves.
    ruledOut = ruledOut || !againstDirectory.isEmpty();

    // What the text proves of its device on a map read and known: that it typed with the map
    // where every mix-up onto the map is ruled out; that it did not where the text as typed is
    // and a mix-up's reading is a bill. A text that a mix-up may have typed as well proves
    // nothing, whatever its signs; so does one whose town the directory contradicts as typed,
    // which a device that loses letters types whatever its layout ("8005 ZRICH").
    const bool typedPossible = possible.contains(&asTyped);
    Evidence evidence = Evidence::none;
    if (context.computerIsKeyboardMap && context.computer != Layout::unknown) {
        if (typedPossible && possible.size() == 1 &&
            townsAgainstPostalCodes(asTyped.towns).isEmpty())
            evidence = Evidence::typedWithTheMap;
        else if (!typedPossible &&
                 std::any_of(valid.cbegin(), valid.cend(),
                             [&](const Candidate *candidate) { return candidate != &asTyped; }))
            evidence = Evidence::notTypedWithTheMap;
    }
    // A device that proved it types with the map is taken to, while the text leaves that
    // possible.
    if (context.deviceProven && typedPossible)
        possible = {&asTyped};

    if (possible.isEmpty()) {
        // Where another layout's reading comes further than the text as typed, the layout is
        // the likelier fault.
        for (const Candidate &candidate : candidates)
            if (progress(candidate.bill.error()) > progress(asTyped.bill.error()))
                return platform::Unexpected(
                    Refusal{Refusal::Reason::keyboardLayout, {}, candidate.device, evidence});
        // A Swiss device types "|" with AltGr, which a US computer does not take: the lines
        // run together.
        if ((context.computer == Layout::us || context.computer == Layout::unknown) &&
            text.startsWith(u"SPC0200"_s, Qt::CaseInsensitive))
            return platform::Unexpected(
                Refusal{Refusal::Reason::keyboardLayout, {}, Layout::swissGerman, evidence});
        return platform::Unexpected(
            Refusal{Refusal::Reason::notABill, asTyped.bill.error(), Layout::unknown, evidence});
    }

    // Which reading opens: the likeliest by what the text shows, among equals the layout of the
    // device's last bill; a layout guessed from the input language chooses as that does. The
    // text as typed opens wherever the evidence leaves it possible, as most devices type with
    // the computer's layout and a right one must open as it typed, unless another reading has
    // letters where it has signs inside words. These signs only choose: they never take a
    // field out of doubt.
    const auto scoreOf = [&](const Candidate *candidate) {
        return textScore(candidate->lines, candidate->towns) +
               (context.lastDevice == candidate->device ? 1 : 0) +
               (!context.computerIsKeyboardMap && context.computer != Layout::unknown &&
                        candidate->computer == context.computer
                    ? 1
                    : 0);
    };
    const auto best = [&](const QList<const Candidate *> &among) {
        QList<int> scores;
        for (const Candidate *candidate : among)
            scores.append(scoreOf(candidate));
        const int top = *std::max_element(scores.cbegin(), scores.cend());
        QList<const Candidate *> found;
        for (qsizetype index = 0; index < among.size(); ++index)
            if (scores[index] == top)
                found.append(among[index]);
        return found;
    };
    QList<const Candidate *> likeliest;
    if (typedPossible) {
        // Only a reading onto the keyboard map in use: where the map is not read, the text as
        // typed may well be the computer's own layout's.
        QList<const Candidate *> lettered;
        int most = 0;
        for (const Candidate *candidate : possible) {
            if (candidate == &asTyped || !context.computerIsKeyboardMap ||
                candidate->computer != context.computer)
                continue;
            int letters = 0;
            for (const int count :
                 lettersForSigns(asTyped.lines, {candidate->device, candidate->computer}))
                letters += count;
            if (letters > most) {
                most = letters;
                lettered.clear();
            }
            if (letters == most && letters > 0)
                lettered.append(candidate);
        }
        likeliest = lettered.isEmpty() ? QList<const Candidate *>{&asTyped} : best(lettered);
    } else {
        likeliest = best(possible);
    }
    const Candidate *chosen = likeliest.first();
    for (const Candidate *candidate : likeliest)
        if (candidate->device == context.lastDevice)
            chosen = candidate;
    // Where the likeliest readings give one bill, which device typed it changes no value: it
    // opens with what each may have lost named, rather than as a device that drops letters.
    const bool oneBill =
        std::all_of(likeliest.cbegin(), likeliest.cend(), [&](const Candidate *candidate) {
            return *candidate->bill == *likeliest.first()->bill;
        });
    if (oneBill && chosen->mayHaveDropped)
        for (const Candidate *candidate : likeliest)
            if (!candidate->mayHaveDropped) {
                chosen = candidate;
                break;
            }
    // A sign between letters proves no more than its own field: where the reading it chose
    // changes others as well ("Zeughausgasse" beside "B'ckerei", "3;4"), only the fields with
    // such signs are read with it, the rest as typed, each named where the readings differ.
    std::optional<Candidate> signedFieldsOnly;
    if (typedPossible && chosen != &asTyped) {
        const QMap<Field, int> withSigns =
            lettersForSigns(asTyped.lines, {chosen->device, chosen->computer});
        const QList<Field> changedFields = differingFields(asTyped.lines, chosen->lines);
        if (!std::all_of(changedFields.cbegin(), changedFields.cend(),
                         [&](Field field) { return withSigns.contains(field); })) {
            Candidate partly = *chosen;
            partly.lines = asTyped.lines;
            for (const Field field : withSigns.keys())
                partly.lines[static_cast<int>(field)] = lineOf(chosen->lines, field);
            partly.told = partly.lines;
            partly.bill = billOf(partly.lines);
            if (partly.bill) {
                partly.towns = postalTowns(partly.lines, partly.told, context);
                signedFieldsOnly = partly;
                chosen = &*signedFieldsOnly;
            } else {
                chosen = &asTyped;
            }
        }
    }

    Reading reading;
    reading.bill = *chosen->bill;
    reading.device = chosen->device;
    const bool typedAsIs = chosen == &asTyped;
    // What the chosen reading guessed is in doubt, and so is every field in which a reading
    // that the evidence leaves possible differs, with a device that loses characters every
    // text field. The same bill from a device that may have lost characters leaves nothing in
    // doubt where the text opens as typed: no reading of the text differs.
    addFields(reading.doubtfulFields, chosen->uncertain);
    bool contested = false;
    bool droppedPossible = false;
    // The fields whose value may be another than the one that opens, as against those that may
    // only lack characters.
    QList<Field> changed;
    if (!typedAsIs)
        changed = differingFields(asTyped.lines, chosen->lines);
    for (const Candidate *candidate : possible) {
        if (candidate == chosen ||
            (*candidate->bill == reading.bill && (typedAsIs || !candidate->losesCharacters)))
            continue;
        contested = true;
        droppedPossible = droppedPossible || candidate->losesCharacters;
        addFields(reading.doubtfulFields, differingFields(chosen->lines, candidate->lines));
        addFields(changed, differingFields(chosen->lines, candidate->lines));
        addFields(reading.doubtfulFields, candidate->uncertain);
    }
    if (!reading.doubtfulFields.isEmpty()) {
        reading.doubt = Reading::Doubt::otherLayout;
        // Bills from a US device and from a Swiss one, none as typed: nothing tells which is
        // meant. Between the two Swiss layouts the fields where they differ are named.
        const auto fromUS = [](const Candidate *c) { return c->device == Layout::us; };
        if (!typedPossible && !oneBill &&
            std::any_of(likeliest.cbegin(), likeliest.cend(), fromUS) &&
            !std::all_of(likeliest.cbegin(), likeliest.cend(), fromUS))
            return platform::Unexpected(
                Refusal{Refusal::Reason::keyboardLayoutUnsure, {}, Layout::unknown, evidence});
    }
    // A US device that may drop what its layout lacks leaves every text field in doubt: where
    // only its readings are left, setting it right serves the user better than checking every
    // field.
    if (chosen->mayHaveDropped && !typedAsIs)
        return platform::Unexpected(
            Refusal{Refusal::Reason::keyboardLayout, {}, Layout::us, evidence});
    if (droppedPossible)
        addFields(reading.doubtfulFields, filled(chosen->lines, textFields));
    if (!reading.doubtfulFields.isEmpty() && reading.doubt == Reading::Doubt::none)
        reading.doubt = Reading::Doubt::otherLayout;
    // A town that the directory does not list under its postal code is named, whatever the
    // device proved: a device that loses letters its layout has no key for ("Ü" on a Swiss one,
    // "ü" on a US one) types with the map and still changes it.
    const QList<Field> unlistedTowns = townsAgainstPostalCodes(chosen->towns);
    addFields(reading.doubtfulFields, unlistedTowns);
    addFields(changed, unlistedTowns);
    if (reading.doubt == Reading::Doubt::none && !reading.doubtfulFields.isEmpty())
        reading.doubt = Reading::Doubt::otherLayout;
    // A Swiss device on a US computer types nothing it needs AltGr for, such as "@" or "#",
    // nor capitals with accents, such as "É".
    if (chosen->losesCharacters && !chosen->mayHaveDropped) {
        addFields(reading.doubtfulFields, filled(chosen->lines, textFields));
        reading.doubt = Reading::Doubt::missingCharacters;
    }
    const QList<Field> withoutAt = schemesWithoutAt(chosen->lines);
    if (!withoutAt.isEmpty()) {
        addFields(reading.doubtfulFields, withoutAt);
        if (reading.doubt == Reading::Doubt::none)
            reading.doubt = Reading::Doubt::missingCharacters;
    }
    reading.layoutShown =
        (ruledOut || !typedAsIs) && !contested && reading.doubtfulFields.isEmpty();
    for (const Field field : reading.doubtfulFields)
        if (changed.contains(field))
            reading.changedFields.append(field);
    reading.evidence = evidence;
    return reading;
}

} // namespace tarnwick
