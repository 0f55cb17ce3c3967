/*
 * Prepares texts and numbers for payment files. The character rules rest on one table indexed by
 * code point and filled at compile time; the single-character check reads it, and the sanitiser
 * asks that check about each UTF-16 unit outside a surrogate pair. The other functions work on
 * their arguments alone.
 */
#include "paymenttext.h"

#include <model/addresstexts.h>
#include <platform/text.h>

#include <array>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

constexpr std::array<bool, 256> makeAllowedLatin1()
{
    std::array<bool, 256> allowed{};
    for (char32_t c = u'A'; c <= u'Z'; ++c)
        allowed[c] = true;
    for (char32_t c = u'a'; c <= u'z'; ++c)
        allowed[c] = true;
    for (char32_t c = u'0'; c <= u'9'; ++c)
        allowed[c] = true;
    constexpr std::u32string_view signs = U" !\"#$%&'()*+,-./:;<=>?@[\\]_`{}~";
    for (const char32_t c : signs)
        allowed[c] = true;
    // Each character added here must lie below U+0100, as a higher one would index past the array
    // and stop the compilation.
    constexpr std::u32string_view latin1 = U"´÷£ßàáâäçèéêëìíîïñòóôöùúûüýÀÁÂÄÇÈÉÊËÌÍÎÏÑÒÓÔÖÙÚÛÜ";
    for (const char32_t c : latin1)
        allowed[c] = true;
    return allowed;
}

constexpr std::array<bool, 256> allowedLatin1 = makeAllowedLatin1();

} // namespace

bool isAllowedPaymentCharacter(char32_t character)
{
    return character < allowedLatin1.size() && allowedLatin1[character];
}

QString sanitizedPaymentText(const QString &text)
{
    QString result;
    result.reserve(text.size());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        // A surrogate pair is one scalar, and one scalar becomes one blank.
        if (c.isHighSurrogate() && i + 1 < size && text.at(i + 1).isLowSurrogate()) {
            result.append(u' ');
            ++i;
            continue;
        }
        result.append(isAllowedPaymentCharacter(c.unicode()) ? c : QChar(u' '));
    }
    // Trimming comes after the replacement, so blanks made from refused characters at the ends go
    // too: "^A|" gives "A", and "^" alone gives an empty text.
    return platform::trimWhiteSpaceAndLineBreaks(result);
}

QString firstCharacters(const QString &text, qsizetype count)
{
    // A character is at least one UTF-16 unit, so a text no longer in units needs no cut.
    if (text.size() <= count)
        return text;
    return truncated(text, count);
}

QString withoutLeadingZeros(const QString &text)
{
    // "00762" gives "762"; a text of zeros alone, such as "000", comes out empty.
    qsizetype start = 0;
    while (start < text.size() && text.at(start) == u'0')
        ++start;
    return text.mid(start);
}

QString paymentAmountText(const platform::Decimal &amount)
{
    return amount.toFixed(2);
}

QString controlSumText(const platform::Decimal &sum)
{
    return sum.rounded(3).toString();
}

} // namespace tarnwick
