#include "paymenttext.h"

#include "bankpaymentrules.h"

#include <model/addresstexts.h>
#include <platform/text.h>

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <array>
#include <memory>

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

namespace {

bool isAllowedText(const QString &text)
{
    for (const QChar c : text) {
        if (!isAllowedPaymentCharacter(c.unicode()))
            return false;
    }
    return true;
}

// One per thread: an ICU transliterator may not be used by two threads at once, and making one
// costs far more than using it.
icu::Transliterator *latinTransliterator()
{
    thread_local const std::unique_ptr<icu::Transliterator> transliterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> made(
            icu::Transliterator::createInstance("Any-Latin; Latin-ASCII", UTRANS_FORWARD, status));
        return U_SUCCESS(status) ? std::move(made) : nullptr;
    }();
    return transliterator.get();
}

QString latinForm(const QString &text)
{
    icu::Transliterator *transliterator = latinTransliterator();
    if (!transliterator)
        return {};
    icu::UnicodeString unicode(reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()));
    transliterator->transliterate(unicode);
    return QString(reinterpret_cast<const QChar *>(unicode.getBuffer()), unicode.length());
}

// The ASCII sign a dash, a typographic quotation mark or a fixed blank stands for, as the
// transliterator writes it; none for any other character.
QChar typographicLatinForm(QChar c)
{
    switch (c.unicode()) {
    // Tabs and line breaks are blanks, as the transliterator would leave them: a message of
    // several lines then needs no transliterator, whose making costs more than an import's lines.
    case 0x0009:
    case 0x000A:
    case 0x000D:
    case 0x00A0: // no-break space
    case 0x2009: // thin space
    case 0x202F: // narrow no-break space
        return u' ';
    case 0x2010: // hyphen
    case 0x2011: // non-breaking hyphen
    case 0x2012: // figure dash
    case 0x2013: // en dash
    case 0x2014: // em dash
    case 0x2212: // minus sign
        return u'-';
    case 0x2018:
    case 0x2019:
        return u'\'';
    case 0x201C:
    case 0x201D:
        return u'"';
    default:
        return {};
    }
}

// Whether `piece` is one scalar that only marks the letter before it.
bool isCombiningMark(const QString &piece)
{
    char32_t scalar = 0;
    if (piece.size() == 1)
        scalar = piece.at(0).unicode();
    else if (piece.size() == 2 && piece.at(0).isHighSurrogate() && piece.at(1).isLowSurrogate())
        scalar = QChar::surrogateToUcs4(piece.at(0), piece.at(1));
    else
        return false;
    const QChar::Category category = QChar::category(scalar);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
           category == QChar::Mark_Enclosing;
}

// A run of characters the banks do not take, in the Latin letters they do take where such a
// form exists ("Москва" becomes "Moskva", "ø" "o"); what has none becomes one blank a scalar.
QString transliteratedRun(const QString &run)
{
    QString written;
    const qsizetype size = run.size();
    for (qsizetype i = 0; i < size;) {
        // A surrogate pair is one scalar; a lone half of one is none, and must not take the
        // character after it along.
        const qsizetype length =
            run.at(i).isHighSurrogate() && i + 1 < size && run.at(i + 1).isLowSurrogate() ? 2 : 1;
        if (run.at(i).isSurrogate() && length == 1) {
            written += u' ';
            ++i;
            continue;
        }
        // Each scalar on its own, so that one without a Latin form cannot spoil its neighbours;
        // but a script's letters are transliterated together, as they read.
        qsizetype end = i + length;
        while (end < size && !run.at(end).isSurrogate() && run.at(end).isLetter() &&
               run.at(i).isLetter())
            ++end;
        const QString piece = run.mid(i, end - i);
        // A combining mark that no letter before it takes composed carries nothing the banks
        // could show: it is dropped, never a blank inside a word.
        if (isCombiningMark(piece)) {
            i = end;
            continue;
        }
        // The banks' characters have no euro sign, but its code says the same.
        if (piece == u"\u20AC"_s) {
            written += u"EUR"_s;
            i = end;
            continue;
        }
        const QString latin = latinForm(piece);
        if (latin == piece) {
            written += QString(piece.size() / length, u' ');
        } else {
            // A mark with nothing to stand for (a stray accent) is dropped, not made a blank.
            for (const QChar c : latin)
                written += isAllowedPaymentCharacter(c.unicode()) ? c : QChar(u' ');
        }
        i = end;
    }
    return written;
}

} // namespace

QString sanitizedPaymentText(const QString &text)
{
    if (isAllowedText(text))
        return platform::trimWhiteSpaceAndLineBreaks(text);
    // Composed first, so that an "e" typed with a combining accent is the "é" the banks take.
    const QString composed = text.normalized(QString::NormalizationForm_C);
    QString result;
    result.reserve(composed.size());
    const qsizetype size = composed.size();
    for (qsizetype i = 0; i < size;) {
        if (isAllowedPaymentCharacter(composed.at(i).unicode()) && !composed.at(i).isSurrogate()) {
            result.append(composed.at(i));
            ++i;
            continue;
        }
        // The common typographic signs have an obvious Latin form; they need no transliterator.
        if (const QChar plain = typographicLatinForm(composed.at(i)); !plain.isNull()) {
            result.append(plain);
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < size && (composed.at(end).isSurrogate() ||
                              !isAllowedPaymentCharacter(composed.at(end).unicode())))
            ++end;
        result += transliteratedRun(composed.mid(i, end - i));
        i = end;
    }
    return platform::trimWhiteSpaceAndLineBreaks(result);
}

bool remittanceTextFits(const QString &message)
{
    constexpr qsizetype longestRemittanceText = 140;
    return characterCount(sanitizedPaymentText(message)) <= longestRemittanceText;
}

qsizetype characterCount(const QString &text)
{
    // The characters the banks take are each one user-perceived character of one UTF-16 unit
    // (no line break, no combining mark, no surrogate), and sanitised texts hold only those:
    // such a text needs no segmentation.
    if (isAllowedText(text))
        return text.size();
    return platform::graphemeCount(text);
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
    qsizetype start = 0;
    while (start < text.size() && text.at(start) == u'0')
        ++start;
    return text.mid(start);
}

QString paymentAmountText(const platform::Decimal &amount, const QString &currency)
{
    return amount.toFixed(BankPaymentRules::minorUnits(currency.toUpper()).value_or(2));
}

QString controlSumText(const platform::Decimal &sum)
{
    return sum.toString();
}

} // namespace tarnwick
