/*
 * Cleans typed account texts and tests the check digits in them. The modulo-10 test walks a carry
 * through a table built at compile time, while the MOD 97 tests keep a running remainder, so a
 * long account number is not turned into one big integer. The IBAN tests first clean the text,
 * then look at its length and country, and take the remainder last, so the code they return names
 * the first test that failed. checkMod10 and checkBIC do no cleaning and work on the text as
 * passed.
 */
#include "checkdigits.h"

#include "codepoints.h"
#include "qzisocodes.h"

#include <QChar>
#include <QVarLengthArray>

#include <array>

namespace yorvel {

namespace {

// Row r, column d: the carry after digit d follows carry r. Column 10 closes carry r.
constexpr std::array<std::array<int, 11>, 10> makeCheckTable()
{
    // Each further row is this one shifted by its row number: carry 8 and digit 2 land on entry (2
    // + 8) % 10 = 0.
    constexpr std::array<int, 10> firstRow = {0, 9, 4, 6, 8, 2, 7, 1, 3, 5};
    std::array<std::array<int, 11>, 10> table{};
    for (int row = 0; row < 10; ++row) {
        for (int column = 0; column < 10; ++column)
            table[row][column] = firstRow[(column + row) % 10];
        // The outer % 10 turns the 10 that carry 0 would give into check digit 0.
        table[row][10] = (10 - row) % 10;
    }
    return table;
}

constexpr auto checkTable = makeCheckTable();

// Digits of other scripts fail, so a character that passes can index checkTable once u'0' is taken
// off.
bool isAsciiDigit(char16_t character)
{
    return character >= u'0' && character <= u'9';
}

bool isAsciiUpper(char16_t character)
{
    return character >= u'A' && character <= u'Z';
}

bool isAsciiLower(char16_t character)
{
    return character >= u'a' && character <= u'z';
}

using Buffer = QVarLengthArray<char16_t, 64>;

// The cleaned text of an all-ASCII input without allocating; false when the text is not ASCII.
bool cleanAscii(QStringView text, Buffer &cleaned)
{
    for (const QChar character : text) {
        const char16_t unit = character.unicode();
        if (unit >= 0x80)
            return false;
        if (isAsciiLower(unit))
            cleaned.append(char16_t(unit - u'a' + u'A'));
        else if (isAsciiUpper(unit) || isAsciiDigit(unit))
            cleaned.append(unit);
    }
    return true;
}

void cleanInto(QStringView text, Buffer &cleaned)
{
    if (cleanAscii(text, cleaned))
        return;
    // A failed ASCII pass leaves the units before the first non-ASCII character in the buffer;
    // without this they would stand there twice.
    cleaned.clear();
    const QString clean = cleanString(text);
    cleaned.append(reinterpret_cast<const char16_t *>(clean.constData()), clean.size());
}

// Feeds upper-case text into a running MOD 97 remainder; false on a digit of another script,
// which has no place in an account number.
bool addToRemainder(QStringView text, int &remainder, bool &sawDigit)
{
    // Lower-case letters match no branch and are skipped like punctuation, so callers have to
    // upper-case first.
    return detail::forEachCodePoint(text, [&](char32_t character) {
        if (character >= U'0' && character <= U'9') {
            remainder = (remainder * 10 + int(character - U'0')) % 97;
            sawDigit = true;
        } else if (character >= U'A' && character <= U'Z') {
            // A letter counts as two decimal digits, hence the factor 100: after remainder 3, "C"
            // gives 312 % 97 = 21. The remainder stays below 97, so a step reaches at most 9635
            // and cannot overflow.
            remainder = (remainder * 100 + int(character - U'A') + 10) % 97;
            sawDigit = true;
        } else if (QChar::category(character) == QChar::Number_DecimalDigit) {
            return false;
        }
        return true;
    });
}

bool mod97IsOne(QStringView first, QStringView second)
{
    // One remainder runs through both parts, which gives the result for the joined text without
    // building it.
    int remainder = 0;
    bool sawDigit = false;
    if (!addToRemainder(first, remainder, sawDigit) || !addToRemainder(second, remainder, sawDigit))
        return false;
    return sawDigit && remainder == 1;
}

bool isAscii(QStringView text)
{
    for (const QChar character : text) {
        if (character.unicode() >= 0x80)
            return false;
    }
    return true;
}

// The IBAN rule: the first four characters move to the end before the remainder is taken.
bool rearrangedMod97IsOne(QStringView cleaned)
{
    return mod97IsOne(cleaned.mid(4), cleaned.left(4));
}

} // namespace

QString cleanString(QStringView text)
{
    Buffer ascii;
    if (cleanAscii(text, ascii))
        return QString(reinterpret_cast<const QChar *>(ascii.constData()), ascii.size());

    // Upper-casing comes before the reserve because it can lengthen the text; the filter after it
    // only drops characters.
    const QString upper = text.toString().toUpper();
    QString cleaned;
    cleaned.reserve(upper.size());
    detail::forEachCodePoint(upper, [&cleaned](char32_t character) {
        if (QChar::isLetterOrNumber(character) || QChar::isMark(character)) {
            // A code point above U+FFFF takes two UTF-16 units, the high surrogate first.
            if (QChar::requiresSurrogates(character)) {
                cleaned.append(QChar(QChar::highSurrogate(character)));
                cleaned.append(QChar(QChar::lowSurrogate(character)));
            } else {
                cleaned.append(QChar(char16_t(character)));
            }
        }
        return true;
    });
    return cleaned;
}

bool checkCountryCode(QStringView code)
{
    return QZIsoCodes::sharedIsoCodes().containsCountryCode(code);
}

bool checkMod10(QStringView text)
{
    // An empty text has no last character to read, and a lone "0" would otherwise pass with carry
    // 0.
    if (text.size() < 2)
        return false;
    int carry = 0;
    for (qsizetype index = 0; index < text.size() - 1; ++index) {
        const char16_t unit = text[index].unicode();
        if (!isAsciiDigit(unit))
            return false;
        // For "415" the carry goes from 0 to 8 to 5; column 10 of row 5 is 5, which matches the
        // last digit.
        carry = checkTable[carry][unit - u'0'];
    }
    const char16_t last = text.back().unicode();
    return isAsciiDigit(last) && last - u'0' == checkTable[carry][10];
}

bool checkMod97(QStringView text)
{
    if (isAscii(text)) {
        Buffer upper;
        for (const QChar character : text) {
            const char16_t unit = character.unicode();
            upper.append(isAsciiLower(unit) ? char16_t(unit - u'a' + u'A') : unit);
        }
        return mod97IsOne(QStringView(upper.constData(), upper.size()), QStringView());
    }
    // The upper-cased temporary lives until the call has returned, so the view on it stays valid.
    return mod97IsOne(text.toString().toUpper(), QStringView());
}

int checkIBAN(QStringView text)
{
    Buffer cleaned;
    cleanInto(text, cleaned);
    // This is only a view, so the buffer must not change while it is in use.
    const QStringView clean(cleaned.constData(), cleaned.size());
    if (clean.size() <= 4)
        return 1;
    if (!checkCountryCode(clean.left(2)))
        return 2;
    return rearrangedMod97IsOne(clean) ? 0 : 4;
}

int checkSwissIBAN(QStringView text)
{
    Buffer cleaned;
    cleanInto(text, cleaned);
    const QStringView clean(cleaned.constData(), cleaned.size());
    if (clean.size() <= 4)
        return 1;
    const QStringView country = clean.left(2);
    // The country is tested before the length, so a German IBAN of 22 characters gives 5 and not
    // 3.
    if (country != u"CH" && country != u"LI")
        return 5;
    if (clean.size() != 21)
        return 3;
    return rearrangedMod97IsOne(clean) ? 0 : 4;
}

int checkBIC(QStringView text)
{
    if (text.size() != 8 && text.size() != 11)
        return 1;
    // Positions count from 0: in "AAAACH22" the country is "CH".
    return checkCountryCode(text.mid(4, 2)) ? 0 : 2;
}

} // namespace yorvel
