#include "ibanvalidator.h"

#include <platform/text.h>

#include <QChar>
#include <QVarLengthArray>

#include <unicode/uloc.h>

#include <algorithm>
#include <bitset>
#include <optional>
#include <utility>

namespace tarnwick {

namespace {

constexpr int letterCount = 26;

// ICU's list of ISO 3166-1 codes, read once; every code is two capital ASCII letters.
const std::bitset<letterCount * letterCount> &isoCountryCodes()
{
    static const std::bitset<letterCount *letterCount> codes = [] {
        std::bitset<letterCount * letterCount> result;
        for (const char *const *code = uloc_getISOCountries(); *code; ++code) {
            const char first = (*code)[0];
            const char second = first ? (*code)[1] : 0;
            if (first >= 'A' && first <= 'Z' && second >= 'A' && second <= 'Z' && !(*code)[2])
                result.set(static_cast<size_t>((first - 'A') * letterCount + (second - 'A')));
        }
        return result;
    }();
    return codes;
}

bool isCapitalASCII(char32_t c)
{
    return c >= U'A' && c <= U'Z';
}

bool isASCIIDigit(char32_t c)
{
    return c >= U'0' && c <= U'9';
}

bool accepts(IBANValidator::LetterType type, char32_t c)
{
    switch (type) {
    case IBANValidator::LetterType::digit:
        return isASCIIDigit(c);
    case IBANValidator::LetterType::uppercase:
        return isCapitalASCII(c);
    case IBANValidator::LetterType::letter:
        return isASCIIDigit(c) || isCapitalASCII(c) || (c >= U'a' && c <= U'z');
    case IBANValidator::LetterType::space:
        return c == U' ';
    }
    return false;
}

std::optional<IBANValidator::LetterType> letterType(char32_t c)
{
    switch (c) {
    case U'n':
        return IBANValidator::LetterType::digit;
    case U'a':
        return IBANValidator::LetterType::uppercase;
    case U'c':
        return IBANValidator::LetterType::letter;
    case U'e':
        return IBANValidator::LetterType::space;
    default:
        return std::nullopt;
    }
}

// The scalars of \a text, as QString::toUcs4 gives them (a broken surrogate as U+FFFD), kept
// on the stack for texts of account length: every account judged is read this way.
using Scalars = QVarLengthArray<char32_t, 64>;
Scalars scalarsOf(QStringView text)
{
    Scalars scalars;
    scalars.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!c.isSurrogate()) {
            scalars.append(c.unicode());
        } else if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            scalars.append(QChar::surrogateToUcs4(c, text[i + 1]));
            ++i;
        } else {
            scalars.append(QChar::ReplacementCharacter);
        }
    }
    return scalars;
}

bool isFormatFiller(char32_t c)
{
    // The "!" of fixed lengths and any white space or line break carry no meaning.
    return c == U'!' || QChar::isSpace(c) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Reads a format in the registry notation, block by block, after the country code.
class FormatReader {
public:
    explicit FormatReader(const QString &format)
        : m_scalars(scalarsOf(format))
        , m_position(std::min<qsizetype>(2, m_scalars.size()))
    {}

    // The next length, or nothing when the format has ended.
    std::optional<qint64> length()
    {
        skipFiller();
        qsizetype i = m_position;
        bool negative = false;
        if (i < m_scalars.size() && (m_scalars[i] == U'-' || m_scalars[i] == U'+'))
            negative = m_scalars[i++] == U'-';
        const qsizetype digitsStart = i;
        qint64 value = 0;
        while (i < m_scalars.size() && isASCIIDigit(m_scalars[i])) {
            value = std::min<qint64>(value * 10 + (m_scalars[i] - U'0'), 1'000'000'000);
            ++i;
        }
        if (i == digitsStart)
            return std::nullopt;
        m_position = i;
        return negative ? -value : value;
    }

    // The class of the block: exactly one class letter.
    std::optional<IBANValidator::LetterType> letterType()
    {
        skipFiller();
        qsizetype end = m_position;
        while (end < m_scalars.size() && tarnwick::letterType(m_scalars[end]))
            ++end;
        const qsizetype runLength = end - m_position;
        const char32_t first = runLength ? m_scalars[m_position] : 0;
        m_position = end;
        if (runLength != 1)
            return std::nullopt;
        return tarnwick::letterType(first);
    }

private:
    void skipFiller()
    {
        while (m_position < m_scalars.size() && isFormatFiller(m_scalars[m_position]))
            ++m_position;
    }

    Scalars m_scalars;
    qsizetype m_position;
};

// A character made of several scalars (a letter with a combining accent) is no ASCII letter,
// so a country code followed by such an extension is no country code.
bool extendsPreviousCharacter(char32_t c)
{
    return QChar::isMark(c) || c == 0x200C || c == 0x200D;
}

} // namespace

using LetterType = IBANValidator::LetterType;
using Error = IBANValidator::Error;

namespace {

// The check of isMod97Valid for a text of ASCII only, without the copies the general one makes:
// every account checked comes this way. Letters of either case count as capitals, and signs
// other than letters and digits are left out, as there.
std::optional<bool> asciiMod97Valid(const QString &text)
{
    QVarLengthArray<char16_t, 64> kept;
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        if (unit >= 0x80)
            return std::nullopt;
        if (unit >= u'a' && unit <= u'z')
            kept.append(char16_t(unit - u'a' + u'A'));
        else if ((unit >= u'A' && unit <= u'Z') || (unit >= u'0' && unit <= u'9'))
            kept.append(unit);
    }
    if (kept.size() < 5)
        return false;
    int remainder = 0;
    for (qsizetype i = 0; i < kept.size(); ++i) {
        // The first four go last.
        const char16_t c = kept[(i + 4) % kept.size()];
        if (c <= u'9')
            remainder = (remainder * 10 + int(c - u'0')) % 97;
        else
            remainder = (remainder * 100 + int(c - u'A') + 10) % 97;
    }
    return remainder == 1;
}

} // namespace

bool isMod97Valid(const QString &text)
{
    if (const std::optional<bool> valid = asciiMod97Valid(text))
        return *valid;
    const QString upper = text.toUpper();
    QList<uint> kept;
    kept.reserve(upper.size());
    for (const uint c : upper.toUcs4()) {
        if (QChar::isLetterOrNumber(c) || QChar::isMark(c))
            kept.append(c);
    }
    if (kept.size() < 5)
        return false;
    std::rotate(kept.begin(), kept.begin() + 4, kept.end());
    // The remainder is taken digit by digit; a decimal digit of another script cannot be read
    // as a number, which fails the check as it would fail the piecewise arithmetic.
    int remainder = 0;
    bool anyDigit = false;
    for (const uint c : std::as_const(kept)) {
        if (isASCIIDigit(c)) {
            remainder = (remainder * 10 + static_cast<int>(c - U'0')) % 97;
            anyDigit = true;
        } else if (isCapitalASCII(c)) {
            remainder = (remainder * 100 + static_cast<int>(c - U'A') + 10) % 97;
            anyDigit = true;
        } else if (QChar::category(c) == QChar::Number_DecimalDigit) {
            return false;
        }
    }
    return anyDigit && remainder == 1;
}

IBANValidator::IBANValidator(const QStringList &isoCodes,
                             std::shared_ptr<const IBANFormatsProvider> formats)
    : m_formats(std::move(formats))
{
    setIsoCodes(isoCodes);
}

void IBANValidator::setIsoCodes(const QStringList &isoCodes)
{
    m_isoCodes.clear();
    m_isoCodes.reserve(isoCodes.size());
    for (const QString &code : isoCodes)
        m_isoCodes.append(code.toUpper());
}

void IBANValidator::setFormatsProvider(std::shared_ptr<const IBANFormatsProvider> formats)
{
    m_formats = std::move(formats);
}

bool IBANValidator::isISOCountryCode(QStringView code)
{
    if (code.size() != 2 || code[0] < u'A' || code[0] > u'Z' || code[1] < u'A' || code[1] > u'Z')
        return false;
    return isoCountryCodes().test(
        static_cast<size_t>((code[0].unicode() - u'A') * letterCount + (code[1].unicode() - u'A')));
}

bool IBANValidator::isValid(const QString &text) const
{
    QString withoutBlanks = text;
    withoutBlanks.remove(u' ');
    const std::optional<Error> error = validate(withoutBlanks);
    return !error || (error->code == Error::Code::unknownISO && error->checksumCorrect);
}

std::optional<Error> IBANValidator::validate(const QString &text) const
{
    const QString upper = text.toUpper();
    const Scalars scalars = scalarsOf(upper);
    if (scalars.size() < 3 || (scalars.size() < 6 && platform::graphemeCount(upper) < 3))
        return Error{Error::Code::tooShort};

    QString country = QString::fromUcs4(scalars.constData(), 2);
    if (!isISOCountryCode(country) || extendsPreviousCharacter(scalars[2]))
        return Error{Error::Code::firstLettersNotISO};
    if (!m_isoCodes.isEmpty() && !m_isoCodes.contains(country))
        return Error{Error::Code::incorrectISO};

    const std::optional<QString> format =
        m_formats ? m_formats->format(country.toLower()) : std::nullopt;
    if (!format) {
        Error error{Error::Code::unknownISO};
        error.country = country;
        error.checksumCorrect = isMod97Valid(upper);
        return error;
    }

    FormatReader reader(*format);
    qsizetype cursor = 2;
    while (const std::optional<qint64> length = reader.length()) {
        if (*length < 1)
            break;
        const std::optional<LetterType> type = reader.letterType();
        if (!type) {
            Error error{Error::Code::incorrectFormat};
            error.checksumCorrect = isMod97Valid(upper);
            return error;
        }
        for (qint64 i = 0; i < *length; ++i, ++cursor) {
            if (cursor >= scalars.size())
                return Error{Error::Code::tooShort};
            const char32_t c = scalars[cursor];
            if (!accepts(*type, c)) {
                Error error{Error::Code::invalidCharacter};
                error.character = QString::fromUcs4(&c, 1);
                error.position = static_cast<int>(cursor);
                error.expected = *type;
                return error;
            }
        }
    }
    if (cursor < scalars.size())
        return Error{Error::Code::tooLong};
    if (!isMod97Valid(upper))
        return Error{Error::Code::checksumIncorrect};
    return std::nullopt;
}

} // namespace tarnwick
