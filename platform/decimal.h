#pragma once

#include "expected.h"
#include "tarnwick_platform_export.h"

#include <QString>
#include <QStringView>

#include <compare>
#include <cstddef>
#include <cstdint>

namespace tarnwick::platform {

/// An exact base-10 number: up to 38 significant digits and a base-10 exponent from -128 to 127.
/// Money is never held in binary floating point; `toDouble()` is the only way out to one.
class TARNWICK_PLATFORM_EXPORT Decimal {
public:
    enum class Error { NotANumber, Overflow, DivisionByZero };
    /// How dropped digits are settled: ties to the even digit, ties away from zero, toward zero,
    /// away from zero.
    enum class Rounding { HalfEven, HalfUp, Down, Up };

    /// A number read from the start of a text, and how many characters it took.
    struct Prefix;

    static constexpr int maxDigits = 38;

    Decimal();
    Decimal(int value);
    Decimal(std::int64_t value);

    /// The whole text is one number in the C locale: optional sign, digits, optional point and
    /// digits, optional exponent ("-0.01", "1234.50", "1e3"). Leading and trailing blanks refuse.
    static Expected<Decimal, Error> fromString(QStringView text);
    /// The longest number at the start of the text ("12abc" gives 12 and length 2).
    static Expected<Prefix, Error> fromPrefix(QStringView text);
    /// coefficient × 10^exponent.
    static Decimal fromParts(std::int64_t coefficient, int exponent);

    /// Shortest exact text in the C locale, no exponent: "1234.5", "-0.01", "0".
    QString toString() const;
    /// Exactly `places` digits after the point, rounded: "1234.50".
    QString toFixed(int places, Rounding rounding = Rounding::HalfEven) const;
    double toDouble() const;

    Decimal rounded(int places, Rounding rounding = Rounding::HalfEven) const;
    Expected<Decimal, Error> divided(const Decimal &divisor, int places,
                                     Rounding rounding = Rounding::HalfEven) const;

    bool isZero() const;
    bool isNegative() const;
    Decimal abs() const;
    /// Digits after the point in the shortest form (0.10 has scale 1).
    int scale() const;

    // Results keep 38 significant digits and round half-even past them, as the platform's
    // decimal numbers do; they never fail. Below the smallest exponent they round to it; past
    // the largest they stay at the largest magnitude.
    Decimal operator-() const;
    Decimal operator+(const Decimal &other) const;
    Decimal operator-(const Decimal &other) const;
    Decimal operator*(const Decimal &other) const;
    Decimal &operator+=(const Decimal &other);
    Decimal &operator-=(const Decimal &other);

    /// By value: 0.10 == 0.1.
    bool operator==(const Decimal &other) const;
    std::strong_ordering operator<=>(const Decimal &other) const;

    friend TARNWICK_PLATFORM_EXPORT std::size_t qHash(const Decimal &value, std::size_t seed);

private:
    __extension__ using Coefficient = unsigned __int128;
    friend class DecimalArithmetic;

    // The coefficient stays below 10^38 and zero is never negative; trailing zeros are allowed,
    // so 0.10 may be held as 10 × 10^-2 and compares and hashes as 1 × 10^-1.

    /// The coefficient in two halves: aligned as a 64-bit number rather than as a 128-bit one,
    /// a decimal is 24 bytes and fits in a QVariant's own space instead of an allocation of its
    /// own, which every amount of an open document would otherwise take.
    class StoredCoefficient {
    public:
        StoredCoefficient() = default;
        StoredCoefficient(Coefficient value)
            : m_low(static_cast<std::uint64_t>(value))
            , m_high(static_cast<std::uint64_t>(value >> 64))
        {}
        operator Coefficient() const { return (Coefficient(m_high) << 64) | m_low; }

    private:
        std::uint64_t m_low = 0;
        std::uint64_t m_high = 0;
    };

    StoredCoefficient m_coefficient;
    int m_exponent = 0;
    bool m_negative = false;
};
static_assert(sizeof(Decimal) <= 3 * sizeof(void *));

struct Decimal::Prefix {
    Decimal value;
    qsizetype length = 0;

    friend bool operator==(const Prefix &, const Prefix &) = default;
};

} // namespace tarnwick::platform
