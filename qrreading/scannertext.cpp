#include "scannertext.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <optional>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

constexpr char16_t returnMark = ScannerText::returnMark;

// The ways a device's keyboard layout and the computer's may differ.
enum class MixUp { usOnSwissGerman, usOnSwissFrench, swissGermanOnUS, swissFrenchOnUS };
constexpr std::array mixUps{MixUp::usOnSwissGerman, MixUp::usOnSwissFrench, MixUp::swissGermanOnUS,
                            MixUp::swissFrenchOnUS};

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

bool onUSComputer(MixUp mixUp)
{
    return mixUp == MixUp::swissGermanOnUS || mixUp == MixUp::swissFrenchOnUS;
}

char16_t swissOf(const Key &key, MixUp mixUp)
{
    const bool french = mixUp == MixUp::usOnSwissFrench || mixUp == MixUp::swissFrenchOnUS;
    return french ? key.swissFrench : key.swissGerman;
}

// The key that types \a us on a US keyboard and another character on the Swiss ones.
const Key *keyOfUS(char16_t us)
{
    for (const Key &key : differingKeys)
        if (key.us == us)
            return &key;
    return nullptr;
}

// The key that types \a swiss on the Swiss keyboard of \a mixUp and another on a US one.
const Key *keyOfSwiss(char16_t swiss, MixUp mixUp)
{
    for (const Key &key : differingKeys)
        if (swissOf(key, mixUp) == swiss)
            return &key;
    return nullptr;
}

bool isSeparator(QChar character)
{
    return character == returnMark || character == u'\n' || character == u'\r' ||
           character == u'\t';
}

// A typed text as a device of another layout meant it.
struct Undone {
    QString text;
    /// A character could have been meant in more than one way (a letter the device passed on
    /// unchanged or a sign its layout types on that key; a dead key joined with what followed).
    bool ambiguous = false;
    /// A character shows that the device passes on what its layout lacks rather than dropping it.
    bool passedOn = false;
};

// \a text as a device with the mixed-up layout meant it; nothing when it holds a character that
// such a device cannot type at all. With \a keepLetters, a letter that the device may have
// passed on unchanged is taken as such.
std::optional<Undone> undo(const QString &text, MixUp mixUp, bool keepLetters)
{
    Undone undone;
    undone.text.reserve(text.size());
    for (const QChar character : text) {
        const char16_t arrived = character.unicode();
        if (isSeparator(character)) {
            undone.text += character;
            continue;
        }
        const bool ascii = arrived < 0x80;
        if (onUSComputer(mixUp)) {
            // A US computer types nothing but ASCII, whatever the device meant.
            if (!ascii)
                return std::nullopt;
            const Key *key = keyOfUS(arrived);
            const char16_t meant = key ? swissOf(*key, mixUp) : arrived;
            // A Swiss dead key waits for the next key: what it made of it is not known.
            undone.ambiguous = undone.ambiguous || isDeadKey(meant);
            undone.text += QChar(meant);
            continue;
        }
        if (keepLetters && !ascii && !isDeadKey(arrived) && arrived != u'£') {
            const bool typable = keyOfSwiss(arrived, mixUp) || deadKeyLetter(character);
            undone.ambiguous = undone.ambiguous || typable;
            undone.passedOn = undone.passedOn || !typable;
            undone.text += character;
            continue;
        }
        if (const Key *key = keyOfSwiss(arrived, mixUp)) {
            undone.text += QChar(key->us);
            // A letter the layout types on a US sign's key may as well have been passed on. A
            // pound sign passed on is told by the lines: the bill's lines are counted, and its
            // bars arrive as pounds.
            undone.ambiguous =
                undone.ambiguous || (!ascii && key->us != u'|') || isDeadKey(arrived);
            continue;
        }
        if (const auto joined = deadKeyLetter(character)) {
            undone.text += QChar(keyOfSwiss(joined->first, mixUp)->us);
            undone.text += QChar(joined->second);
            undone.ambiguous = true;
            continue;
        }
        if (ascii) {
            // A sign of the US layout whose key types another on the Swiss one, such as "@" or
            // "|": a US device cannot have typed it on a Swiss computer.
            if (keyOfUS(arrived))
                return std::nullopt;
            undone.text += character;
            continue;
        }
        // No key of a US layout types it: the device passed it on.
        undone.passedOn = true;
        undone.text += character;
    }
    return undone;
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

// One way of reading a typed text: its bill, and whether the reading can be trusted.
struct Reading {
    platform::Expected<QRBill, QRBill::Error> bill;
    bool certain = true;
};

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
        if (const Key *key = keyOfSwiss(character.unicode(), MixUp::usOnSwissGerman))
            character = QChar(key->us);
    return meant;
}

platform::Expected<QRBill, ScannerText::Refusal> ScannerText::read(const QString &text)
{
    const auto refused = [](Refusal::Reason reason, const QRBill::Error &error = {}) {
        return platform::Unexpected(Refusal{reason, error});
    };
    const auto asTyped = billOf(typedLines(text));
    QList<Reading> others;
    for (const MixUp mixUp : mixUps) {
        for (const bool keepLetters : {false, true}) {
            if (keepLetters && onUSComputer(mixUp))
                continue;
            const std::optional<Undone> undone = undo(text, mixUp, keepLetters);
            if (!undone)
                break;
            // A US device types nothing its layout lacks: unless the text shows that it passes
            // such letters on, it may have dropped some ("Zürich" as "Zrich").
            const bool mayHaveDropped = !onUSComputer(mixUp) && !undone->passedOn;
            others.append(
                {billOf(typedLines(undone->text)), !undone->ambiguous && !mayHaveDropped});
        }
    }

    // Every valid bill the text may stand for, and whether each reading that gives it can be
    // trusted. The text as typed is trusted where no other layout reads another bill: a device
    // that drops letters is not told by its text then.
    QList<std::pair<QRBill, bool>> bills;
    if (asTyped)
        bills.append({*asTyped, true});
    for (const Reading &reading : others) {
        if (!reading.bill)
            continue;
        const auto known = std::find_if(bills.begin(), bills.end(), [&](const auto &bill) {
            return bill.first == *reading.bill;
        });
        if (known == bills.end())
            bills.append({*reading.bill, reading.certain});
        else if (!asTyped || known != bills.begin())
            known->second = known->second && reading.certain;
    }
    if (bills.size() == 1 && bills.first().second)
        return bills.first().first;
    if (bills.size() > 1)
        return refused(asTyped ? Refusal::Reason::keyboardLayoutUnsure
                               : Refusal::Reason::keyboardLayout);
    if (!bills.isEmpty())
        return refused(Refusal::Reason::keyboardLayout);
    // No reading gives a bill. Where another layout's reading comes further than the text as
    // typed, the layout is the likelier fault.
    for (const Reading &reading : others)
        if (progress(reading.bill.error()) > progress(asTyped.error()))
            return refused(Refusal::Reason::keyboardLayout);
    return refused(Refusal::Reason::notABill, asTyped.error());
}

} // namespace tarnwick
