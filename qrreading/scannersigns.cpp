#include "scannersigns.h"

using namespace Qt::StringLiterals;

namespace tarnwick::detail {

namespace {

using Field = QRBill::Field;
using Layout = ScannerText::Layout;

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

// Whether \a field holds names, addresses or a message, rather than billing information or a
// scheme, whose signs are their own.
bool holdsWords(Field field)
{
    return field != Field::billingInformation && field != Field::alternativeProcedure1 &&
           field != Field::alternativeProcedure2;
}

// Whether the letter at \a index of \a word is a swapped one out of place.
bool isSwappedLetterOutOfPlace(const QString &word, qsizetype index)
{
    static const QString vowels = u"aeiouyàâäéèêëîïôöùûü"_s;
    const QString rest = word.mid(index + 1).toLower();
    const auto isConsonant = [&](qsizetype at) {
        return at < rest.size() && rest[at].isLetter() && !vowels.contains(rest[at]);
    };
    const auto isE = [&](qsizetype at) { return at < rest.size() && rest[at] == u'e'; };
    // Two consonants that French writes after an accented "e": one and "r" or "l", or one sound.
    const auto joined = [&] {
        static const QStringList pairs = {u"ch"_s, u"ph"_s, u"th"_s, u"gn"_s, u"qu"_s};
        return pairs.contains(rest.left(2)) ||
               (u"bcdfgkptv"_s.contains(rest[0]) && (rest[1] == u'r' || rest[1] == u'l'));
    };
    switch (word[index].unicode()) {
    case u'à':
        return !rest.isEmpty() && word.toLower() != u"sàrl"_s;
    case u'è':
        if (rest.isEmpty() || rest == u"s"_s)
            return false;
        if (isConsonant(0) && isE(1))
            return false;
        return !(isConsonant(0) && isConsonant(1) && joined() && isE(2));
    case u'é':
        if (rest.isEmpty() || !isConsonant(0) || rest == u"s"_s)
            return false;
        if (rest.size() == 1)
            return true;
        return isConsonant(1) && !joined();
    case u'ä':
    case u'ö':
        return rest.isEmpty();
    default:
        return false;
    }
}

} // namespace

QString lineOf(const QStringList &lines, Field field)
{
    return lines.value(static_cast<int>(field));
}

QList<Field> filledTextFields(const QStringList &lines)
{
    QList<Field> found;
    for (const Field field : textFields)
        if (!lineOf(lines, field).trimmed().isEmpty())
            found.append(field);
    return found;
}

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

int oddSignsInWords(const QStringList &lines)
{
    int count = 0;
    for (const Field field : textFields) {
        if (!holdsWords(field))
            continue;
        const QString text = lineOf(lines, field);
        for (qsizetype index = 0; index < text.size(); ++index)
            if (isOddAt(text, index, text[index]) &&
                !(text[index] == u'\'' && isElision(text, index)))
                ++count;
    }
    return count;
}

QMap<Field, int> lettersForSigns(const QStringList &lines, MixUp mixUp)
{
    QMap<Field, int> counts;
    if (mixUp.computer != Layout::us || mixUp.device == Layout::us)
        return counts;
    static const QString joining = u"-./&"_s;
    for (const Field field : textFields) {
        if (!holdsWords(field))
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

bool holdsSwappedLetterOutOfPlace(const QStringList &lines)
{
    for (const Field field : textFields) {
        if (!holdsWords(field))
            continue;
        const QString text = lineOf(lines, field);
        for (qsizetype start = 0; start < text.size();) {
            if (!text[start].isLetter()) {
                ++start;
                continue;
            }
            qsizetype end = start;
            while (end < text.size() && text[end].isLetter())
                ++end;
            const QString word = text.mid(start, end - start);
            for (qsizetype index = 0; index < word.size(); ++index)
                if (isSwappedLetterOutOfPlace(word, index))
                    return true;
            start = end;
        }
    }
    return false;
}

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

} // namespace tarnwick::detail
