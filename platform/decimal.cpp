/*
 * Holds numbers as a sign, an integer coefficient below 10^38 and a power-of-ten exponent, and
 * does parsing, printing, comparing and arithmetic on them. Simple sums and products stay in
 * 128-bit integers; those that do not fit go through a wider integer type and are rounded back to
 * 38 digits. Inexact results travel as a truncated coefficient plus a guard digit and a sticky
 * flag, and one routine turns that into a number, so each is rounded once. Arithmetic results
 * beyond the range saturate, while parsing reports an error instead. One value may have several
 * coefficient and exponent pairs, so comparing and hashing must not depend on the pair.
 */
#include "decimal.h"

#include <QHashFunctions>

#include <algorithm>
#include <array>
#include <charconv>
#include <string>

namespace tarnwick::platform {

namespace {

// 128 bits reach about 3.4 * 10^38, so the sum of two coefficients below 10^38 still fits, but a
// coefficient times ten may not.
__extension__ using Coefficient = unsigned __int128;

// The exponent range of the platform's decimal numbers. It also keeps every text we write short:
// no value needs more than about 170 characters without an exponent.
constexpr long long minExponent = -128;
// Both bounds apply to the exponent of the coefficient's last digit, so the largest magnitude is
// (10^38 - 1) * 10^127.
constexpr long long maxExponent = 127;

// Entry n is 10^n, up to 10^38. The multiplication after the last entry wraps, which is defined
// for unsigned types, and its result is not used.
constexpr std::array<Coefficient, 39> powersOfTen = [] {
    std::array<Coefficient, 39> powers{};
    Coefficient power = 1;
    for (auto &entry : powers) {
        entry = power;
        power *= 10;
    }
    return powers;
}();

// The smallest number with 39 digits: every coefficient stays below it.
constexpr Coefficient coefficientLimit = powersOfTen[38];

// Ends at 10^19, the largest power of ten that fits 64 bits; as above, the product after the last
// entry wraps unused.
constexpr std::array<std::uint64_t, 20> smallPowersOfTen = [] {
    std::array<std::uint64_t, 20> powers{};
    std::uint64_t power = 1;
    for (auto &entry : powers) {
        entry = power;
        power *= 10;
    }
    return powers;
}();

// Zero counts as one digit. The bound of 39 keeps the lookup inside the table.
int digitCount(Coefficient value)
{
    int count = 1;
    while (count < 39 && value >= powersOfTen[count])
        ++count;
    return count;
}

// A coefficient that still has to be rounded: the digit just below it and whether anything
// non-zero lies further down.
struct Pending {
    // Stands for coefficient * 10^exponent plus a discarded tail of less than one unit of the
    // coefficient.
    Coefficient coefficient = 0;
    long long exponent = 0;
    int guard = 0;
    bool sticky = false;
};

// Moves the lowest `count` digits of the coefficient into the guard digit and the sticky flag.
void dropDigits(Pending &pending, long long count)
{
    if (count <= 0)
        return;
    // An earlier guard digit now lies below the new one, so it can only survive as part of the
    // sticky flag.
    const bool below = pending.guard != 0 || pending.sticky;
    pending.exponent += count;
    // The coefficient has at most 38 digits, so after 39 places even the guard position is above
    // its first digit and holds 0.
    if (count >= 39) {
        pending.sticky = below || pending.coefficient != 0;
        pending.guard = 0;
        pending.coefficient = 0;
        return;
    }
    // For 12345 and a count of 3, lower is 100 and rest is 345: the guard becomes 3, the 45 below
    // it sets sticky, and 12 remains.
    const Coefficient lower = powersOfTen[static_cast<std::size_t>(count - 1)];
    const Coefficient rest = pending.coefficient % (lower * 10);
    pending.guard = static_cast<int>(rest / lower);
    pending.sticky = below || rest % lower != 0;
    pending.coefficient /= lower * 10;
}

// Decides on the magnitude alone, so Up means away from zero and Down towards it for both signs.
// HalfUp can ignore sticky, since a tail of half a unit or more has a guard of at least 5.
// HalfEven needs it to tell an exact half from slightly more: 2|5 stays 2, but 2|51 becomes 3.
bool roundsAway(Decimal::Rounding rounding, int guard, bool sticky, bool odd)
{
    switch (rounding) {
    case Decimal::Rounding::HalfEven:
        return guard > 5 || (guard == 5 && (sticky || odd));
    case Decimal::Rounding::HalfUp:
        return guard >= 5;
    case Decimal::Rounding::Down:
        return false;
    case Decimal::Rounding::Up:
        return guard != 0 || sticky;
    }
    return false;
}

// A non-negative integer in base 10^19, wide enough for the exact sums and products that the
// slow paths round back to 38 digits (at most 114 digits).
class Wide {
public:
    // Each limb is kept below this base, limb 0 being the least significant. Comparing and digit
    // counting rely on that.
    static constexpr std::uint64_t base = smallPowersOfTen[19];
    static constexpr int limbDigits = 19;
    static constexpr int limbCount = 6;

    Wide() = default;
    // Two limbs suffice only for values below 10^38; the quotient of a larger one could reach the
    // base.
    explicit Wide(Coefficient value)
    {
        m_limbs[0] = static_cast<std::uint64_t>(value % base);
        m_limbs[1] = static_cast<std::uint64_t>(value / base);
    }

    // Schoolbook multiplication of two limbs by two, filling at most four limbs (76 digits).
    static Wide product(Coefficient left, Coefficient right)
    {
        const Wide a(left);
        const Wide b(right);
        Wide result;
        for (int i = 0; i < 2; ++i) {
            Coefficient carry = 0;
            for (int j = 0; j < 2; ++j) {
                // At most (base - 1)^2 + 2 * (base - 1) = base^2 - 1, which is below 10^38 and so
                // fits 128 bits.
                const Coefficient term =
                    Coefficient(a.m_limbs[i]) * b.m_limbs[j] + result.m_limbs[i + j] + carry;
                result.m_limbs[i + j] = static_cast<std::uint64_t>(term % base);
                carry = term / base;
            }
            result.m_limbs[i + 2] = static_cast<std::uint64_t>(carry);
        }
        return result;
    }

    // Moves whole limbs first, then multiplies by what is left: a count of 40 is a shift of 2
    // limbs and a factor of 100. A carry out of the top limb is dropped, so the result must fit
    // 114 digits.
    void multiplyByPowerOfTen(int count)
    {
        const int shift = count / limbDigits;
        if (shift > 0) {
            // Runs from the top down so that each source limb is read before it is overwritten.
            for (int i = limbCount - 1; i >= 0; --i)
                m_limbs[i] = i >= shift ? m_limbs[i - shift] : 0;
        }
        const std::uint64_t factor = smallPowersOfTen[count % limbDigits];
        Coefficient carry = 0;
        for (auto &limb : m_limbs) {
            const Coefficient term = Coefficient(limb) * factor + carry;
            limb = static_cast<std::uint64_t>(term % base);
            carry = term / base;
        }
    }

    void add(const Wide &other)
    {
        std::uint64_t carry = 0;
        for (int i = 0; i < limbCount; ++i) {
            // Two limbs can add up to nearly 2 * 10^19, more than 64 bits hold, hence the wider
            // type.
            const Coefficient sum = Coefficient(m_limbs[i]) + other.m_limbs[i] + carry;
            carry = sum >= base ? 1 : 0;
            m_limbs[i] = static_cast<std::uint64_t>(sum - (carry ? base : 0));
        }
    }

    // Only for a smaller or equal other.
    void subtract(const Wide &other)
    {
        std::uint64_t borrow = 0;
        for (int i = 0; i < limbCount; ++i) {
            const std::uint64_t taken = other.m_limbs[i] + borrow;
            borrow = m_limbs[i] < taken ? 1 : 0;
            // Adding base - taken, rather than adding the base first, keeps the intermediate value
            // within 64 bits.
            m_limbs[i] = borrow ? m_limbs[i] + (base - taken) : m_limbs[i] - taken;
        }
    }

    // The highest limb that differs decides, which holds because every limb is below the base.
    friend std::strong_ordering operator<=>(const Wide &left, const Wide &right)
    {
        for (int i = limbCount - 1; i >= 0; --i) {
            if (left.m_limbs[i] != right.m_limbs[i])
                return left.m_limbs[i] <=> right.m_limbs[i];
        }
        return std::strong_ordering::equal;
    }

    // Rounds nothing yet: keeps the top 38 digits and notes what lies below them.
    Pending pending(long long exponent) const
    {
        // Finds the highest limb in use and its digit count. Zero ends at limb 0 with one digit,
        // so nothing is cut off.
        int top = limbCount - 1;
        while (top > 0 && m_limbs[top] == 0)
            --top;
        int topDigits = 1;
        while (topDigits < limbDigits && m_limbs[top] >= smallPowersOfTen[topDigits])
            ++topDigits;
        const int excess = std::max(0, top * limbDigits + topDigits - 38);

        Pending result{0, exponent + excess, 0, false};
        if (excess > 0) {
            // The guard is the highest digit cut off. For a 40-digit number excess is 2, so digit
            // 1 is the guard and digit 0 goes into sticky.
            const int guardPosition = excess - 1;
            result.guard = digitAt(guardPosition);
            for (int i = 0; i < guardPosition / limbDigits; ++i)
                result.sticky = result.sticky || m_limbs[i] != 0;
            const std::uint64_t lowerPart = smallPowersOfTen[guardPosition % limbDigits];
            result.sticky = result.sticky || m_limbs[guardPosition / limbDigits] % lowerPart != 0;
        }
        Wide kept = *this;
        kept.divideByPowerOfTen(excess);
        // After the division at most 38 digits are left, which are exactly the two lowest limbs.
        result.coefficient = Coefficient(kept.m_limbs[1]) * base + kept.m_limbs[0];
        return result;
    }

private:
    // Position 0 is the least significant digit.
    int digitAt(int position) const
    {
        const std::uint64_t limb = m_limbs[position / limbDigits];
        return static_cast<int>(limb / smallPowersOfTen[position % limbDigits] % 10);
    }

    // Truncates; the caller has to read the guard and sticky digits before the division loses
    // them.
    void divideByPowerOfTen(int count)
    {
        const int shift = count / limbDigits;
        for (int i = 0; i < limbCount; ++i)
            m_limbs[i] = i + shift < limbCount ? m_limbs[i + shift] : 0;
        const std::uint64_t divisor = smallPowersOfTen[count % limbDigits];
        Coefficient remainder = 0;
        for (int i = limbCount - 1; i >= 0; --i) {
            // The remainder is below the divisor, at most 10^18, so this stays under 10^37 and
            // cannot overflow.
            const Coefficient current = remainder * base + m_limbs[i];
            m_limbs[i] = static_cast<std::uint64_t>(current / divisor);
            remainder = current % divisor;
        }
    }

    std::array<std::uint64_t, limbCount> m_limbs{};
};

// Writes the coefficient's digits, most significant first, and answers how many there are.
int writeDigits(Coefficient value, char *out)
{
    // Splits at 19 digits because the halves then fit the 64-bit conversion. The text gets no
    // terminating NUL, and the count equals digitCount() of the value.
    const auto high = static_cast<std::uint64_t>(value / Wide::base);
    const auto low = static_cast<std::uint64_t>(value % Wide::base);
    if (high == 0)
        return static_cast<int>(std::to_chars(out, out + 20, low).ptr - out);
    const int highCount = static_cast<int>(std::to_chars(out, out + 20, high).ptr - out);
    char *lowStart = out + highCount;
    // The lower half loses its leading zeros when converted, so it is written right-aligned over
    // 19 zeros: 10^19 + 5 gives "1", then eighteen zeros and "5".
    std::fill(lowStart, lowStart + Wide::limbDigits, '0');
    char lowDigits[20];
    const int lowCount =
        static_cast<int>(std::to_chars(lowDigits, lowDigits + 20, low).ptr - lowDigits);
    std::copy(lowDigits, lowDigits + lowCount, lowStart + Wide::limbDigits - lowCount);
    return highCount + Wide::limbDigits;
}

// Plain text without an exponent, with at least `minimumScale` digits after the point.
QString plainText(bool negative, Coefficient coefficient, long long exponent,
                  long long minimumScale)
{
    char digits[40];
    int count = writeDigits(coefficient, digits);
    // Removes only zeros after the point, and none that the minimum scale needs: 1500 with
    // exponent -3 becomes 15 with exponent -1, printed as "1.5", but "1.50" for a minimum scale of
    // 2.
    while (count > 1 && digits[count - 1] == '0' && exponent < 0 && -exponent > minimumScale) {
        --count;
        ++exponent;
    }
    std::string text;
    if (negative && coefficient != 0)
        text += '-';
    // The number of digits before the point; zero or negative when the value is below one. For 5
    // with exponent -3 it is -2, which gives "0." and two zeros before the 5.
    const long long integerDigits = count + exponent;
    if (integerDigits <= 0) {
        text += "0";
    } else {
        text.append(digits, static_cast<std::size_t>(std::min<long long>(count, integerDigits)));
        if (exponent > 0)
            text.append(static_cast<std::size_t>(exponent), '0');
    }
    const long long scale = std::max<long long>(-exponent, minimumScale);
    if (scale > 0) {
        text += '.';
        if (integerDigits < 0)
            text.append(static_cast<std::size_t>(-integerDigits), '0');
        const long long fromDigit = std::max<long long>(integerDigits, 0);
        if (fromDigit < count)
            text.append(digits + fromDigit, static_cast<std::size_t>(count - fromDigit));
        text.append(static_cast<std::size_t>(scale - std::max<long long>(-exponent, 0)), '0');
    }
    return QString::fromLatin1(text);
}

// Answers -1 past the end as well as for other characters, so the scanning loops need no bounds
// check. Only ASCII digits count.
int digitValue(QStringView text, qsizetype at)
{
    if (at >= text.size())
        return -1;
    const char16_t c = text[at].unicode();
    return c >= u'0' && c <= u'9' ? c - u'0' : -1;
}

} // namespace

// Reaches into Decimal for the helpers above.
class DecimalArithmetic {
public:
    // Gives zero one form, with exponent 0 and no sign, which comparing relies on. Trailing zeros
    // of other coefficients are kept. The caller guarantees the ranges, as nothing is checked
    // here.
    static Decimal make(bool negative, Coefficient coefficient, int exponent)
    {
        Decimal result;
        result.m_coefficient = coefficient;
        result.m_exponent = coefficient == 0 ? 0 : exponent;
        result.m_negative = negative && coefficient != 0;
        return result;
    }

    // Expects a coefficient below 10^38 and any exponent, and brings both into range. Most results
    // that are not exact end here.
    static Decimal rounded(bool negative, Pending pending, Decimal::Rounding rounding)
    {
        // Must come before rounding: digits below the lowest exponent join the guard and sticky,
        // so the value is not rounded twice. For 15 with exponent -129, 1 is kept with guard 5,
        // and HalfEven gives 2 with exponent -128.
        if (pending.exponent < minExponent)
            dropDigits(pending, minExponent - pending.exponent);
        if (roundsAway(rounding, pending.guard, pending.sticky, (pending.coefficient & 1) != 0)) {
            ++pending.coefficient;
            // Rounding up 38 nines gives 10^38, one digit too many; 10^37 with the next exponent
            // is the same value. This may push the exponent past its maximum, so that check
            // follows.
            if (pending.coefficient == coefficientLimit) {
                pending.coefficient = powersOfTen[37];
                ++pending.exponent;
            }
        }
        if (pending.coefficient != 0 && pending.exponent > maxExponent) {
            // Fill the coefficient with zeros first; past that the value stays at the largest
            // magnitude, since arithmetic never fails.
            const long long missing = pending.exponent - maxExponent;
            // For example, 12 with exponent 130 becomes 12000 with exponent 127.
            if (missing <= 38 - digitCount(pending.coefficient))
                pending.coefficient *= powersOfTen[static_cast<std::size_t>(missing)];
            else
                pending.coefficient = coefficientLimit - 1;
            pending.exponent = maxExponent;
        }
        return make(negative, pending.coefficient, static_cast<int>(pending.exponent));
    }

    static Decimal rounded(bool negative, const Wide &value, long long exponent)
    {
        return rounded(negative, value.pending(exponent), Decimal::Rounding::HalfEven);
    }

    // Sums that the aligned coefficients cannot hold: exact in wide integers, then rounded.
    static Decimal addSlowly(const Decimal &left, const Decimal &right)
    {
        // The exponent of each value's leading digit. Neither operand may be zero here, as zero
        // has no leading digit; operator+ returns before that.
        const long long leftTop = left.m_exponent + digitCount(left.m_coefficient) - 1;
        const long long rightTop = right.m_exponent + digitCount(right.m_coefficient) - 1;
        const Decimal &large = leftTop >= rightTop ? left : right;
        const Decimal &small = leftTop >= rightTop ? right : left;
        const bool sameSign = large.m_negative == small.m_negative;

        if (std::max(leftTop, rightTop) - std::min(leftTop, rightTop) >= 40) {
            // The small value lies below the last of 40 digits of the large one, so only its
            // sign matters: it stands in as one unit one place further down.
            const int shift = 40 - digitCount(large.m_coefficient) + 1;
            Wide value(large.m_coefficient);
            value.multiplyByPowerOfTen(shift);
            if (sameSign)
                value.add(Wide(1));
            else
                value.subtract(Wide(1));
            return rounded(large.m_negative, value, large.m_exponent - shift);
        }

        // The leading digits are now at most 39 places apart and the small value has at most 38
        // digits, so the aligned numbers need at most 77 digits and fit Wide.
        const int exponent = std::min(left.m_exponent, right.m_exponent);
        Wide largeValue(large.m_coefficient);
        largeValue.multiplyByPowerOfTen(large.m_exponent - exponent);
        Wide smallValue(small.m_coefficient);
        smallValue.multiplyByPowerOfTen(small.m_exponent - exponent);
        if (sameSign) {
            largeValue.add(smallValue);
            return rounded(large.m_negative, largeValue, exponent);
        }
        // With equal leading positions the value called large may still be the smaller one, so the
        // order is checked and the result takes the sign of the truly larger one.
        const auto order = largeValue <=> smallValue;
        if (std::is_eq(order))
            return Decimal();
        if (std::is_gt(order)) {
            largeValue.subtract(smallValue);
            return rounded(large.m_negative, largeValue, exponent);
        }
        smallValue.subtract(largeValue);
        return rounded(small.m_negative, smallValue, exponent);
    }

    // A length of 0 means no number was found. On overflow the length still covers the whole
    // number, but the value stays unset.
    struct Scan {
        Decimal value;
        qsizetype length = 0;
        bool overflow = false;
    };

    // Reads the longest number at the start of the text: a sign, digits with an optional point,
    // and an optional exponent. Exact or refused, it never rounds.
    static Scan scan(QStringView text)
    {
        Scan result;
        qsizetype at = 0;
        bool negative = false;
        if (at < text.size() && (text[at] == u'-' || text[at] == u'+')) {
            negative = text[at] == u'-';
            ++at;
        }

        Coefficient coefficient = 0;
        long long digits = 0;
        // Zeros after the last non-zero digit join the coefficient only when another non-zero
        // digit follows; otherwise they only move the exponent ("1.50", "100").
        long long pendingZeros = 0;
        long long exponent = 0;
        // Leading zeros are skipped and do not count towards the digit limit; in "0.001" they only
        // lower the exponent, in the fraction loop.
        const auto take = [&](int digit) {
            if (digit == 0) {
                if (digits > 0)
                    ++pendingZeros;
                return;
            }
            if (digits + pendingZeros + 1 > Decimal::maxDigits) {
                result.overflow = true;
                return;
            }
            // Brings in the held-back zeros and the new digit in one step: in "1.05" the 5 turns 1
            // into 1 * 100 + 5 = 105, now three digits.
            coefficient = coefficient * powersOfTen[static_cast<std::size_t>(pendingZeros + 1)] +
                          static_cast<unsigned>(digit);
            digits += pendingZeros + 1;
            pendingZeros = 0;
        };

        bool sawDigit = false;
        for (int digit; (digit = digitValue(text, at)) >= 0; ++at) {
            take(digit);
            sawDigit = true;
        }
        if (at < text.size() && text[at] == u'.') {
            qsizetype fraction = at + 1;
            for (int digit; (digit = digitValue(text, fraction)) >= 0; ++fraction) {
                take(digit);
                --exponent;
                sawDigit = true;
            }
            // A point belongs to the number if a digit stands on either side, so "5." and ".5" are
            // read whole, while a lone "." is not a number.
            if (sawDigit)
                at = fraction;
        }
        if (!sawDigit)
            return result;

        if (at < text.size() && (text[at] == u'e' || text[at] == u'E')) {
            qsizetype position = at + 1;
            bool exponentNegative = false;
            if (position < text.size() && (text[position] == u'-' || text[position] == u'+')) {
                exponentNegative = text[position] == u'-';
                ++position;
            }
            // Without a digit after it, the "e" is left unread: "5em" gives 5 with length 1.
            if (digitValue(text, position) >= 0) {
                // Saturates far beyond any exponent that can be held, which still reads as too
                // large.
                long long written = 0;
                for (int digit; (digit = digitValue(text, position)) >= 0; ++position)
                    written = std::min(written * 10 + digit, 1'000'000'000LL);
                exponent += exponentNegative ? -written : written;
                at = position;
            }
        }
        result.length = at;
        // A zero with any exponent is simply zero, so "0e999" is accepted and "-0" has no sign.
        if (result.overflow || coefficient == 0)
            return result;

        exponent += pendingZeros;
        if (exponent > maxExponent) {
            const long long missing = exponent - maxExponent;
            // Zeros are moved into the coefficient when there is room: "1e130" becomes 1000 with
            // exponent 127.
            if (digits + missing > Decimal::maxDigits) {
                result.overflow = true;
                return result;
            }
            coefficient *= powersOfTen[static_cast<std::size_t>(missing)];
            exponent = maxExponent;
        } else if (exponent < minExponent) {
            // Not representable exactly: refusing is better than silently rounding a text.
            result.overflow = true;
            return result;
        }
        result.value = make(negative, coefficient, static_cast<int>(exponent));
        return result;
    }
};

Decimal::Decimal() = default;

Decimal::Decimal(int value)
    : Decimal(static_cast<std::int64_t>(value))
{}

// Negating in unsigned arithmetic also works for the smallest 64-bit value, whose magnitude 2^63
// has no signed counterpart.
Decimal::Decimal(std::int64_t value)
    : m_coefficient(value < 0 ? 0 - static_cast<std::uint64_t>(value)
                              : static_cast<std::uint64_t>(value))
    , m_negative(value < 0)
{}

Expected<Decimal, Decimal::Error> Decimal::fromString(QStringView text)
{
    const auto scan = DecimalArithmetic::scan(text);
    // The whole text has to be a number, so surrounding spaces are refused. This is tested before
    // overflow: too many digits followed by other characters are NotANumber.
    if (scan.length == 0 || scan.length != text.size())
        return Unexpected(Error::NotANumber);
    if (scan.overflow)
        return Unexpected(Error::Overflow);
    return scan.value;
}

// Accepts text after the number and returns the length read, so that a caller can go on from
// there.
Expected<Decimal::Prefix, Decimal::Error> Decimal::fromPrefix(QStringView text)
{
    const auto scan = DecimalArithmetic::scan(text);
    if (scan.length == 0)
        return Unexpected(Error::NotANumber);
    if (scan.overflow)
        return Unexpected(Error::Overflow);
    return Prefix{scan.value, scan.length};
}

// Means coefficient * 10^exponent: 12345 and -2 give 123.45. An exponent out of range does not
// fail but is rounded or saturated like an arithmetic result.
Decimal Decimal::fromParts(std::int64_t coefficient, int exponent)
{
    const Decimal magnitude(coefficient);
    return DecimalArithmetic::rounded(
        coefficient < 0, Pending{magnitude.m_coefficient, exponent, 0, false}, Rounding::HalfEven);
}

QString Decimal::toString() const
{
    return plainText(m_negative, m_coefficient, m_exponent, 0);
}

QString Decimal::toFixed(int places, Rounding rounding) const
{
    // Rounding leaves shorter values as they are, so plainText() adds the missing zeros: 5 with
    // two places is "5.00". Negative places round left of the point and print no fraction.
    const Decimal value = rounded(places, rounding);
    return plainText(value.m_negative, value.m_coefficient, value.m_exponent, std::max(places, 0));
}

double Decimal::toDouble() const
{
    // Through text, so that the nearest double is found by the library rather than by
    // accumulating inexact powers of ten.
    char text[64];
    // Builds a form such as "-15e-1". At most a sign, 38 digits, an "e" and a four-character
    // exponent are needed, 44 characters in all.
    char *end = text;
    if (m_negative)
        *end++ = '-';
    end += writeDigits(m_coefficient, end);
    *end++ = 'e';
    end = std::to_chars(end, text + sizeof text, m_exponent).ptr;
    double value = 0;
    std::from_chars(text, end, value);
    return value;
}

Decimal Decimal::rounded(int places, Rounding rounding) const
{
    // Widened before negating, since the smallest int has no positive counterpart. A value with no
    // digits below this exponent is returned unchanged.
    const long long exponent = -static_cast<long long>(places);
    if (m_coefficient == 0 || m_exponent >= exponent)
        return *this;
    Pending pending{m_coefficient, m_exponent, 0, false};
    dropDigits(pending, exponent - m_exponent);
    return DecimalArithmetic::rounded(m_negative, pending, rounding);
}

Expected<Decimal, Decimal::Error> Decimal::divided(const Decimal &divisor, int places,
                                                   Rounding rounding) const
{
    // Tested before the dividend, so zero divided by zero is an error too.
    if (divisor.m_coefficient == 0)
        return Unexpected(Error::DivisionByZero);
    if (m_coefficient == 0)
        return Decimal();

    const int dividendDigits = digitCount(m_coefficient);
    const int divisorDigits = digitCount(divisor.m_coefficient);
    // The quotient's first digit sits at `lead`, or one lower when the dividend's digits are
    // smaller than the divisor's.
    long long lead = (m_exponent + dividendDigits - 1) - (divisor.m_exponent + divisorDigits - 1);
    {
        // Scaled to the same digit count, at most 38, the two coefficients compare by their digits
        // alone. For 1 / 3, 1 is less than 3, so the first digit moves from exponent 0 to -1.
        Coefficient dividendDigitsAligned = m_coefficient;
        Coefficient divisorDigitsAligned = divisor.m_coefficient;
        if (dividendDigits < divisorDigits)
            dividendDigitsAligned *= powersOfTen[divisorDigits - dividendDigits];
        else
            divisorDigitsAligned *= powersOfTen[dividendDigits - divisorDigits];
        if (dividendDigitsAligned < divisorDigitsAligned)
            --lead;
    }
    // The last digit kept: as many places as asked, but no more than 38 digits.
    const long long last = std::max(-static_cast<long long>(places), lead - 37);

    // Long division of the dividend's digits by the divisor's coefficient. A quotient digit at
    // exponent p comes from the dividend digit at exponent p + divisor exponent.
    char digits[40];
    writeDigits(m_coefficient, digits);
    const long long shift = static_cast<long long>(m_exponent) - divisor.m_exponent;
    // The quotient position that the dividend's first digit belongs to; later digits follow one
    // position lower each.
    const long long firstPosition = dividendDigits - 1 + shift;
    const Coefficient d = divisor.m_coefficient;
    Pending pending{0, last, 0, false};
    Coefficient remainder = 0;
    // Goes one position past the last kept digit to get the guard. For 1 / 3 with four places the
    // positions run from 0 to -5: 3333 is kept and the last 3 is the guard. If the dividend starts
    // below the guard position, only the guard is computed, as 0.
    long long position = std::max(firstPosition, last - 1);
    for (; position >= last - 1; --position) {
        const long long index = firstPosition - position;
        const int digit = index >= 0 && index < dividendDigits ? digits[index] - '0' : 0;
        // remainder * 10 + digit, divided by d, without leaving 128 bits: the remainder stays
        // below d, so each of the ten additions passes d at most once.
        int quotientDigit = 0;
        Coefficient next = digit;
        // Needed when the divisor is smaller than the digit itself, such as 9 divided by 2;
        // afterwards next is below d, as the additions require.
        if (next >= d) {
            quotientDigit = static_cast<int>(next / d);
            next %= d;
        }
        for (int i = 0; i < 10; ++i) {
            next += remainder;
            if (next >= d) {
                next -= d;
                ++quotientDigit;
            }
        }
        remainder = next;
        if (position >= last)
            pending.coefficient = pending.coefficient * 10 + static_cast<unsigned>(quotientDigit);
        else
            pending.guard = quotientDigit;
    }
    // Dividend digits below the guard digit's position were never brought down.
    bool unreadNonZero = false;
    // The last digit brought down has index firstPosition - last + 1, so the unread ones start one
    // further. Rounding 1239 / 1 to hundreds keeps 12 with guard 3, and the unread 9 sets sticky.
    for (long long index = std::max(0LL, firstPosition - last + 2); index < dividendDigits; ++index)
        unreadNonZero = unreadNonZero || digits[index] != '0';
    pending.sticky = remainder != 0 || unreadNonZero;
    return DecimalArithmetic::rounded(m_negative != divisor.m_negative, pending, rounding);
}

bool Decimal::isZero() const
{
    return m_coefficient == 0;
}

bool Decimal::isNegative() const
{
    return m_negative;
}

Decimal Decimal::abs() const
{
    Decimal result = *this;
    result.m_negative = false;
    return result;
}

// Counts decimal places without trailing zeros, so it matches toString(): 1500 with exponent -3
// gives 1.
int Decimal::scale() const
{
    if (m_coefficient == 0)
        return 0;
    int exponent = m_exponent;
    Coefficient coefficient = m_coefficient;
    while (exponent < 0 && coefficient % 10 == 0) {
        coefficient /= 10;
        ++exponent;
    }
    return std::max(0, -exponent);
}

Decimal Decimal::operator-() const
{
    Decimal result = *this;
    // Keeps zero without a sign, since comparing looks at the signs first.
    result.m_negative = !m_negative && m_coefficient != 0;
    return result;
}

Decimal Decimal::operator+(const Decimal &other) const
{
    if (other.m_coefficient == 0)
        return *this;
    if (m_coefficient == 0)
        return other;

    // The common case: both coefficients fit at the smaller exponent.
    Coefficient left = m_coefficient;
    Coefficient right = other.m_coefficient;
    int exponent = m_exponent;
    if (m_exponent > other.m_exponent) {
        const int shift = m_exponent - other.m_exponent;
        // Scaling must leave at most 38 digits: with a shift of 2, left has to be below 10^36. The
        // shift is tested first because 38 - shift would otherwise be a negative index.
        if (shift >= 38 || left >= powersOfTen[38 - shift])
            return DecimalArithmetic::addSlowly(*this, other);
        left *= powersOfTen[shift];
        exponent = other.m_exponent;
    } else if (m_exponent < other.m_exponent) {
        const int shift = other.m_exponent - m_exponent;
        if (shift >= 38 || right >= powersOfTen[38 - shift])
            return DecimalArithmetic::addSlowly(*this, other);
        right *= powersOfTen[shift];
    }

    if (m_negative == other.m_negative) {
        const Coefficient sum = left + right;
        // The sum is below 2 * 10^38, so just one digit is too many. It becomes the guard, and
        // with nothing below it sticky is false.
        if (sum >= coefficientLimit) {
            return DecimalArithmetic::rounded(
                m_negative, Pending{sum / 10, exponent + 1LL, static_cast<int>(sum % 10), false},
                Rounding::HalfEven);
        }
        return DecimalArithmetic::make(m_negative, sum, exponent);
    }
    // Equal magnitudes give zero here, and make() drops the sign.
    if (left >= right)
        return DecimalArithmetic::make(m_negative, left - right, exponent);
    return DecimalArithmetic::make(other.m_negative, right - left, exponent);
}

Decimal Decimal::operator-(const Decimal &other) const
{
    return *this + -other;
}

Decimal Decimal::operator*(const Decimal &other) const
{
    const bool negative = m_negative != other.m_negative;
    const long long exponent = static_cast<long long>(m_exponent) + other.m_exponent;
    // Two factors below 2^64 have a product that fits 128 bits. It is used only if it also fits
    // the digit and exponent limits; otherwise the exact wide product is rounded.
    constexpr Coefficient small = Coefficient(1) << 64;
    if (m_coefficient < small && other.m_coefficient < small) {
        const Coefficient product = m_coefficient * other.m_coefficient;
        if (product < coefficientLimit && exponent >= minExponent && exponent <= maxExponent)
            return DecimalArithmetic::make(negative, product, static_cast<int>(exponent));
    }
    return DecimalArithmetic::rounded(negative, Wide::product(m_coefficient, other.m_coefficient),
                                      exponent);
}

Decimal &Decimal::operator+=(const Decimal &other)
{
    *this = *this + other;
    return *this;
}

Decimal &Decimal::operator-=(const Decimal &other)
{
    *this = *this - other;
    return *this;
}

bool Decimal::operator==(const Decimal &other) const
{
    // Goes through the ordering, not the members, so that 1.5 equals 1.50 whatever their
    // exponents.
    return std::is_eq(*this <=> other);
}

std::strong_ordering Decimal::operator<=>(const Decimal &other) const
{
    // Correct for zero as well, because it never carries a negative sign.
    if (m_negative != other.m_negative)
        return m_negative ? std::strong_ordering::less : std::strong_ordering::greater;

    std::strong_ordering magnitude = std::strong_ordering::equal;
    // If either coefficient is zero, comparing the coefficients is enough, whatever the exponents.
    if (m_coefficient == 0 || other.m_coefficient == 0 || m_exponent == other.m_exponent) {
        magnitude = m_coefficient <=> other.m_coefficient;
    } else if (m_exponent > other.m_exponent) {
        // Scaled to the other's exponent; once that reaches 39 digits it exceeds any coefficient.
        const int shift = m_exponent - other.m_exponent;
        magnitude = shift >= 38 || m_coefficient >= powersOfTen[38 - shift]
                        ? std::strong_ordering::greater
                        : m_coefficient * powersOfTen[shift] <=> other.m_coefficient;
    } else {
        const int shift = other.m_exponent - m_exponent;
        magnitude = shift >= 38 || other.m_coefficient >= powersOfTen[38 - shift]
                        ? std::strong_ordering::less
                        : m_coefficient <=> other.m_coefficient * powersOfTen[shift];
    }
    // The comparison so far was of magnitudes, and among negative numbers the larger magnitude is
    // the smaller value.
    if (!m_negative || std::is_eq(magnitude))
        return magnitude;
    return std::is_lt(magnitude) ? std::strong_ordering::greater : std::strong_ordering::less;
}

std::size_t qHash(const Decimal &value, std::size_t seed)
{
    // Equal values hash alike: hash the form without trailing zeros.
    Coefficient coefficient = value.m_coefficient;
    int exponent = coefficient == 0 ? 0 : value.m_exponent;
    // 150 with exponent -2 and 15 with exponent -1 both end as 15 and -1. Without the test for
    // zero the loop would not end for that value.
    while (coefficient != 0 && coefficient % 10 == 0) {
        coefficient /= 10;
        ++exponent;
    }
    return qHashMulti(seed, static_cast<std::uint64_t>(coefficient >> 64),
                      static_cast<std::uint64_t>(coefficient), exponent, value.m_negative);
}

} // namespace tarnwick::platform
