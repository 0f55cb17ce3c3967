#include "scannerkeys.h"

#include "scannersigns.h"

#include <QString>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace tarnwick::detail {

namespace {

using Layout = ScannerText::Layout;

constexpr char16_t returnMark = ScannerText::returnMark;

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

// The Swiss layout of a mix-up between a US keyboard and a Swiss one.
Layout swissOf(MixUp mixUp)
{
    return mixUp.device == Layout::us ? mixUp.computer : mixUp.device;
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

} // namespace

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

const Key *keyOfUS(char16_t us)
{
    return us < 0x100 ? keysOn(Layout::us)[us] : nullptr;
}

const Key *keyOfSwiss(char16_t swiss, Layout layout)
{
    return swiss < 0x100 ? keysOn(layout)[swiss] : nullptr;
}

char16_t swissOf(const Key &key, MixUp mixUp)
{
    return charOf(key, swissOf(mixUp));
}

bool isDeadKey(char16_t character)
{
    return character == u'^' || character == u'`' || character == u'¨';
}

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

bool isSeparator(QChar character)
{
    return character == returnMark || character == u'\n' || character == u'\r' ||
           character == u'\t';
}

bool mayBePassedOn(const QString &text)
{
    // A pound sign is the device's bar where the bars separate the lines.
    const bool barsSeparate = poundsSeparate(text);
    return std::any_of(text.cbegin(), text.cend(), [&](QChar character) {
        return character.unicode() >= 0x80 && (character != u'£' || !barsSeparate) &&
               !isSeparator(character);
    });
}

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

QString undoSwissOnSwiss(const QString &text, MixUp mixUp)
{
    QString meant = text;
    for (QChar &character : meant)
        if (const Key *key = keyOfSwiss(character.unicode(), mixUp.computer))
            character = QChar(charOf(*key, mixUp.device));
    return meant;
}

} // namespace tarnwick::detail
