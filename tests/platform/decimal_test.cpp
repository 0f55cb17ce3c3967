/*
 * Checks a decimal type with up to 38 significant digits and exponents from -128 to 127. Tables of
 * texts are read into values, put through an operation and compared with the expected result,
 * often as text so that a failure shows the digits. Reading is strict and refuses what does not
 * fit, while arithmetic rounds half to even and stops at the largest magnitude. The helpers rely
 * on the type's own reader and writer, so a mistake in those reaches nearly every test.
 */
#include <platform/decimal.h>

#include <gtest/gtest.h>

#include <QHash>

#include <limits>

using tarnwick::platform::Decimal;
using Rounding = Decimal::Rounding;

namespace {

// An unreadable text fails the test but yields zero and lets it go on, since the fatal ASSERT
// macros need a function that returns void.
Decimal number(const char *text)
{
    const auto value = Decimal::fromString(QString::fromUtf8(text));
    EXPECT_TRUE(value.has_value()) << text;
    return value.value_or(Decimal());
}

std::string text(const Decimal &value)
{
    return value.toString().toStdString();
}

// The largest coefficient, 10^38 - 1. One more gives 1e38, which fits again with a single
// significant digit, so it shows whether rounding carries into a new power of ten.
const char *const thirtyEightNines = "99999999999999999999999999999999999999";

} // namespace

TEST(Decimal, ReadsTextAndWritesItShortest)
{
    // Zero loses its sign and exponent, so 0e999999999999 is accepted although 1e200 is not. Other
    // values lose outer zeros and have their exponent spelled out: 25e-1 becomes 2.5, and 1e127 is
    // written with all its zeros.
    const struct {
        const char *input;
        const char *written;
    } cases[] = {
        {"0", "0"},
        {"-0", "0"},
        {"-0.000", "0"},
        {"0e999999999999", "0"},
        {"0.10", "0.1"},
        {"1234.50", "1234.5"},
        {"-0.01", "-0.01"},
        {"+5", "5"},
        {"1e3", "1000"},
        {"1.5E-3", "0.0015"},
        {"25e-1", "2.5"},
        {".5", "0.5"},
        {"5.", "5"},
        {"00012.3400", "12.34"},
        {"12345678901234567890123456789012345678", "12345678901234567890123456789012345678"},
        {"-0.00000000000000000000000000000000000000012345678901234567890123456789012345678",
         "-0.00000000000000000000000000000000000000012345678901234567890123456789012345678"},
        // Zeros on either side of the significant digits cost no precision.
        {"100000000000000000000000000000000000000000000000000",
         "100000000000000000000000000000000000000000000000000"},
        {"1.000000000000000000000000000000000000000000000000000", "1"},
        {"1e127", "1"
                  "0000000000000000000000000000000000000000000000000000000000000000000000000000000"
                  "000000000000000000000000000000000000000000000000"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(text(number(c.input)), c.written);
    }
}

TEST(Decimal, RefusesTextThatIsNotANumber)
{
    // The whole text must be one number in ASCII digits: an outer space, a decimal comma or an
    // exponent without digits refuses it. The Arabic-Indic three and the full-width one are digits
    // to QChar::isDigit, so that test alone would let them in.
    const char *const cases[] = {
        "",    "abc", ".",    "-",   "+",   "1.2.3", " 1", "1 ", "1e",   "1e+",   "e5",
        "1,5", "--1", "0x10", "nan", "inf", "1'000", "٣",  "１", "-.e1", "1e5.5",
    };
    for (const char *input : cases) {
        SCOPED_TRACE(input);
        const auto value = Decimal::fromString(QString::fromUtf8(input));
        ASSERT_FALSE(value.has_value());
        EXPECT_EQ(value.error(), Decimal::Error::NotANumber);
    }
}

TEST(Decimal, RefusesValuesThatDoNotFitExactly)
{
    // Reading never rounds, so 39 significant digits are refused, and 1e-200 is an error and not
    // zero. The last exponent is larger than 64 bits can hold, so it must be bounded while it is
    // read or it would wrap.
    const char *const cases[] = {
        "123456789012345678901234567890123456789",
        "1.00000000000000000000000000000000000001",
        "0.000000000000000000000000000000000000000123456789012345678901234567890123456789",
        "1e200",
        "1e-200",
        "1e99999999999999999999",
    };
    for (const char *input : cases) {
        SCOPED_TRACE(input);
        const auto value = Decimal::fromString(QString::fromUtf8(input));
        ASSERT_FALSE(value.has_value());
        EXPECT_EQ(value.error(), Decimal::Error::Overflow);
    }
    // Too long and not a number either: the text is the bigger problem.
    const auto garbage = Decimal::fromString(u"123456789012345678901234567890123456789x");
    ASSERT_FALSE(garbage.has_value());
    EXPECT_EQ(garbage.error(), Decimal::Error::NotANumber);
}

TEST(Decimal, ReadsTheLongestNumberAtTheStart)
{
    // The length counts the characters taken, so 0.10 takes 4 though the value is 0.1. An e
    // without digits is left in the rest: 1e+ gives 1 with length 1, where fromString refuses the
    // whole text.
    const struct {
        const char *input;
        const char *value;
        qsizetype length;
    } cases[] = {
        {"12abc", "12", 2},  {"-3.5kg", "-3.5", 4},  {"1e5x", "100000", 3},
        {"1ex", "1", 1},     {"1e+", "1", 1},        {"7.", "7", 2},
        {"2.5.1", "2.5", 3}, {"0.10 CHF", "0.1", 4}, {"42", "42", 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input);
        const auto prefix = Decimal::fromPrefix(QString::fromUtf8(c.input));
        ASSERT_TRUE(prefix.has_value());
        EXPECT_EQ(prefix->value, number(c.value));
        EXPECT_EQ(prefix->length, c.length);
    }

    // No digits at the start is an error, not a zero of length 0. Text after the number does not
    // matter here, so 39 digits before CHF are an Overflow, while fromString calls 39 digits and
    // an x NotANumber.
    const struct {
        const char *input;
        Decimal::Error error;
    } failures[] = {
        {"", Decimal::Error::NotANumber},
        {"abc", Decimal::Error::NotANumber},
        {"-x", Decimal::Error::NotANumber},
        {".x", Decimal::Error::NotANumber},
        {" 1", Decimal::Error::NotANumber},
        {"123456789012345678901234567890123456789 CHF", Decimal::Error::Overflow},
    };
    for (const auto &c : failures) {
        SCOPED_TRACE(c.input);
        const auto prefix = Decimal::fromPrefix(QString::fromUtf8(c.input));
        ASSERT_FALSE(prefix.has_value());
        EXPECT_EQ(prefix.error(), c.error);
    }
}

TEST(Decimal, AddsAndSubtractsExactly)
{
    EXPECT_EQ(number("0.1") + number("0.2"), number("0.3"));

    // A tie goes to the even neighbour: a 38-digit value ending in 677 plus 0.5 ends in 678, and
    // minus 0.5 it ends in 676. The 1 at the far end of 0.50000000000000000000000000000000000001
    // breaks the tie, so digits cut off to align the operands must still count.
    const struct {
        const char *left;
        const char *right;
        const char *sum;
        // Can resolve more than the sum: 1 + 6e-39 rounds back to 1, but 1 - 6e-39 lies below one,
        // where all 38 digits stand after the point, and gives 38 nines.
        const char *difference;
    } cases[] = {
        {"0.1", "0.2", "0.3", "-0.1"},
        {"100000000", "0.01", "100000000.01", "99999999.99"},
        {"-5", "5", "0", "-10"},
        {"1234.5", "-1234.50", "0", "2469"},
        {"1e127", "1e127", "2e127", "0"},
        {"1e-128", "-1e-128", "0", "2e-128"},
        {"12345678901234567890123456789012345678", "0.001",
         "12345678901234567890123456789012345678", "12345678901234567890123456789012345678"},
        // Past 38 digits the result is rounded half to even, with ties decided by the last digit.
        {thirtyEightNines, "1", "1e38", "99999999999999999999999999999999999998"},
        {thirtyEightNines, "0.5", "1e38", "99999999999999999999999999999999999998"},
        {"12345678901234567890123456789012345678", "0.5", "12345678901234567890123456789012345678",
         "12345678901234567890123456789012345678"},
        {"12345678901234567890123456789012345677", "0.5", "12345678901234567890123456789012345678",
         "12345678901234567890123456789012345676"},
        {"12345678901234567890123456789012345678", "0.50000000000000000000000000000000000001",
         "12345678901234567890123456789012345679", "12345678901234567890123456789012345677"},
        {"1e38", thirtyEightNines, "2e38", "1"},
        {"1", "1e-50", "1", "1"},
        {"1", "6e-39", "1", "0.99999999999999999999999999999999999999"},
        {"1e127", "1", "1e127", "1e127"},
        {"1e-40", "1", "1", "-1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.left) + " and " + c.right);
        const auto left = number(c.left);
        const auto right = number(c.right);
        // The expected text goes through number() too, so the table can say 1e38. Both orders are
        // tried because it must not matter which operand has the larger exponent.
        EXPECT_EQ(text(left + right), text(number(c.sum)));
        EXPECT_EQ(text(right + left), text(number(c.sum)));
        EXPECT_EQ(text(left - right), text(number(c.difference)));
    }

    // Runs from zero through 19.95, 20, 14.9 and 1014.9 to 1014.
    Decimal total;
    for (const char *amount : {"19.95", "0.05", "-5.10", "1e3"})
        total += number(amount);
    total -= number("0.9");
    EXPECT_EQ(text(total), "1014");
}

TEST(Decimal, NeverWritesNegativeZero)
{
    // The sign must go wherever the coefficient becomes zero, or -0.004 at two places would be
    // written as -0.00.
    EXPECT_FALSE((number("-5") + number("5")).isNegative());
    EXPECT_FALSE((-Decimal()).isNegative());
    EXPECT_FALSE((number("-0.004")).rounded(2).isNegative());
    EXPECT_EQ(number("-0.004").toFixed(2), u"0.00");
    EXPECT_EQ((number("-1") * Decimal()).toString(), u"0");
}

TEST(Decimal, ComparesAndHashesByValue)
{
    EXPECT_EQ(number("0.10"), number("0.1"));
    // Equal values need equal hashes for the same seed, or QHash would keep 0.10 and 0.1 as two
    // keys.
    EXPECT_EQ(qHash(number("0.10"), 7), qHash(number("0.1"), 7));
    EXPECT_EQ(qHash(number("1e2"), 0), qHash(Decimal(100), 0));
    EXPECT_EQ(qHash(number("-0"), 0), qHash(Decimal(), 0));
    EXPECT_EQ(qHash(number("0.5") + number("0.50"), 0), qHash(Decimal(1), 0));

    QHash<Decimal, int> counts;
    ++counts[number("1.50")];
    ++counts[number("1.5")];
    ++counts[number("15e-1")];
    EXPECT_EQ(counts.size(), 1);
    EXPECT_EQ(counts.value(number("1.500")), 3);

    // Ascending: every value is below all the following ones.
    const char *const ascending[] = {
        "-1e127", "-100000000.01", "-100000000",   "-2",
        "-1.5",   "-0.001",        "-1e-128",      "0",
        "1e-128", "0.001",         "0.1",          "1",
        "1.01",   "100000000",     "100000000.01", thirtyEightNines,
        "1e38",   "1e127",
    };
    const int count = static_cast<int>(std::size(ascending));
    for (int i = 0; i < count; ++i) {
        for (int j = 0; j < count; ++j) {
            SCOPED_TRACE(std::string(ascending[i]) + " against " + ascending[j]);
            // The array is sorted, so comparing the positions gives the answer expected for the
            // values, in both directions and for each value against itself. 1e127 and 1e-128 are
            // 255 powers of ten apart, too far to write with a common exponent in 38 digits.
            EXPECT_EQ(number(ascending[i]) <=> number(ascending[j]), i <=> j);
        }
    }
}

TEST(Decimal, MultipliesRoundingHalfToEven)
{
    // The square of 38 nines is 10^76 - 2*10^38 + 1; its first 38 digits end in 8 and the final 1
    // is rounded away. 1e100 squared exceeds the range and stays at the largest magnitude, 1e-100
    // squared becomes zero, and neither reports an error.
    const struct {
        const char *left;
        const char *right;
        const char *product;
    } cases[] = {
        {"1.5", "2", "3"},
        {"-0.1", "0.1", "-0.01"},
        {"-3", "-0.25", "0.75"},
        {"1234.5", "0", "0"},
        {"11111111111111111111111111111111111111", "9", thirtyEightNines},
        {"10000000000000000001", "10000000000000000001", "100000000000000000020000000000000000000"},
        {"12345678901234567890123456789", "98765432109876543210",
         "12193263113702179522496570642237463801e11"},
        {thirtyEightNines, thirtyEightNines,
         "9999999999999999999999999999999999999800000000000000000000000000000000000000"},
        {"1e100", "1e100", "99999999999999999999999999999999999999e127"},
        {"1e-100", "1e-100", "0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.left) + " times " + c.right);
        const auto expected = Decimal::fromString(QString::fromUtf8(c.product));
        ASSERT_TRUE(expected.has_value());
        EXPECT_EQ(text(number(c.left) * number(c.right)), text(*expected));
        EXPECT_EQ(text(number(c.right) * number(c.left)), text(*expected));
    }
    // Below the smallest exponent the product rounds to that exponent.
    EXPECT_EQ(text(number("1e-128") * number("0.4")), "0");
    // This is 2.5 steps of 1e-128, a tie that goes to the even 2; the 2.6 steps below it go to 3.
    EXPECT_EQ(text(number("2.5e-127") * number("0.1")), text(number("2e-128")));
    EXPECT_EQ(text(number("2.6e-127") * number("0.1")), text(number("3e-128")));
}

TEST(Decimal, RoundsToPlaces)
{
    // At two places 2.345 is a tie: HalfEven keeps the even 4, HalfUp gives 2.35. Up means away
    // from zero and Down towards it, so -2.345 becomes -2.35 or -2.34, and for Up one digit far
    // behind the point is enough to give 0.01. Negative places round before the point: at -1 both
    // 15 and 25 become 20.
    const struct {
        const char *value;
        int places;
        Rounding rounding;
        const char *rounded;
    } cases[] = {
        {"2.345", 2, Rounding::HalfEven, "2.34"},
        {"2.345", 2, Rounding::HalfUp, "2.35"},
        {"2.345", 2, Rounding::Down, "2.34"},
        {"2.345", 2, Rounding::Up, "2.35"},
        {"-2.345", 2, Rounding::HalfEven, "-2.34"},
        {"-2.345", 2, Rounding::HalfUp, "-2.35"},
        {"-2.345", 2, Rounding::Down, "-2.34"},
        {"-2.345", 2, Rounding::Up, "-2.35"},
        {"2.355", 2, Rounding::HalfEven, "2.36"},
        {"2.3451", 2, Rounding::HalfEven, "2.35"},
        {"2.3449", 2, Rounding::HalfUp, "2.34"},
        {"2.341", 2, Rounding::Up, "2.35"},
        {"2.349", 2, Rounding::Down, "2.34"},
        {"9.995", 2, Rounding::HalfUp, "10"},
        {"1234.5", 0, Rounding::HalfEven, "1234"},
        {"1235.5", 0, Rounding::HalfEven, "1236"},
        {"1234.5", 0, Rounding::HalfUp, "1235"},
        {"1.2", 5, Rounding::HalfEven, "1.2"},
        {"0.004", 2, Rounding::HalfUp, "0"},
        {"0.001", 2, Rounding::Up, "0.01"},
        {"0.00000000000000000000000000000000000000000001", 2, Rounding::Up, "0.01"},
        {"0.00000000000000000000000000000000000000000001", 2, Rounding::HalfUp, "0"},
        {"15", -1, Rounding::HalfEven, "20"},
        {"25", -1, Rounding::HalfEven, "20"},
        {thirtyEightNines, -1, Rounding::HalfUp, "1e38"},
        {"0.99999999999999999999999999999999999999", 0, Rounding::HalfEven, "1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.value) + " to " + std::to_string(c.places));
        EXPECT_EQ(text(number(c.value).rounded(c.places, c.rounding)), text(number(c.rounded)));
    }
}

TEST(Decimal, WritesFixedPlaces)
{
    // Rounds first, then fills up with zeros to the places asked for, so 1e3 at one place is
    // 1000.0. Negative places write no point: 1234.5 at -2 is 1200.
    const struct {
        const char *value;
        int places;
        Rounding rounding;
        const char *written;
    } cases[] = {
        {"1234.5", 2, Rounding::HalfEven, "1234.50"}, {"0", 2, Rounding::HalfEven, "0.00"},
        {"-0.01", 2, Rounding::HalfEven, "-0.01"},    {"2.345", 2, Rounding::HalfEven, "2.34"},
        {"2.345", 2, Rounding::HalfUp, "2.35"},       {"-1.005", 2, Rounding::HalfUp, "-1.01"},
        {"0.5", 0, Rounding::HalfEven, "0"},          {"1e3", 0, Rounding::HalfEven, "1000"},
        {"1e3", 1, Rounding::HalfEven, "1000.0"},     {"1234.5", -2, Rounding::HalfEven, "1200"},
        {"0.000001", 3, Rounding::HalfEven, "0.000"}, {"0.0005", 3, Rounding::Up, "0.001"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.value) + " with " + std::to_string(c.places));
        EXPECT_EQ(number(c.value).toFixed(c.places, c.rounding).toStdString(), c.written);
    }
}

TEST(Decimal, DividesToPlaces)
{
    // The quotient ends at the places asked for or at 38 digits, whichever comes first: 1 by 3 to
    // 50 places has 38 threes, and 38 nines by 0.7 has 39 digits before the point, so it is
    // rounded to tens. The lowest exponent is a further bound: 2e-128 by 3 is 0.67 steps and
    // becomes 1e-128.
    const struct {
        const char *dividend;
        const char *divisor;
        int places;
        Rounding rounding;
        const char *quotient;
    } cases[] = {
        {"1", "3", 2, Rounding::HalfEven, "0.33"},
        {"2", "3", 2, Rounding::HalfEven, "0.67"},
        {"2", "3", 2, Rounding::Down, "0.66"},
        {"10", "4", 0, Rounding::HalfEven, "2"},
        {"10", "4", 0, Rounding::HalfUp, "3"},
        {"-1", "8", 2, Rounding::HalfEven, "-0.12"},
        {"-1", "-8", 2, Rounding::HalfUp, "0.13"},
        {"100", "0.25", 2, Rounding::HalfEven, "400"},
        {"1234.5678", "1", 2, Rounding::HalfEven, "1234.57"},
        {"1234.5678", "1000", 0, Rounding::Up, "2"},
        {"5", "1e6", 2, Rounding::Up, "0.01"},
        {"5", "1e6", 2, Rounding::HalfEven, "0"},
        {"1", "3", 50, Rounding::HalfEven, "0.33333333333333333333333333333333333333"},
        {"2", "3", 50, Rounding::HalfEven, "0.66666666666666666666666666666666666667"},
        {"1e-128", "3", 200, Rounding::HalfEven, "0"},
        {"2e-128", "3", 200, Rounding::HalfEven, "1e-128"},
        {"7", thirtyEightNines, 60, Rounding::HalfEven,
         "0.000000000000000000000000000000000000070000000000000000000000"},
        {thirtyEightNines, "3", 5, Rounding::HalfEven, "33333333333333333333333333333333333333"},
        {thirtyEightNines, "0.7", 5, Rounding::HalfEven,
         "14285714285714285714285714285714285714e1"},
        {"98765432109876543210987654321098765432", "12345678901234567890123456789012345678", 2,
         Rounding::HalfEven, "8"},
        {"98765432109876543210987654321098765432", "12345678901234567890123456789012345678", 40,
         Rounding::HalfEven, "8.0000000729000006633900060368490549359"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.dividend) + " by " + c.divisor);
        const auto quotient = number(c.dividend).divided(number(c.divisor), c.places, c.rounding);
        ASSERT_TRUE(quotient.has_value());
        EXPECT_EQ(text(*quotient), text(number(c.quotient)));
    }

    const auto byZero = Decimal(1).divided(number("0.00"), 2);
    ASSERT_FALSE(byZero.has_value());
    EXPECT_EQ(byZero.error(), Decimal::Error::DivisionByZero);
    // The fallback is 1, so that an error could not pass for the expected zero.
    EXPECT_EQ(Decimal().divided(Decimal(7), 2).value_or(Decimal(1)), Decimal());
}

TEST(Decimal, ConvertsToTheNearestDouble)
{
    // There is no tolerance: the compiler turns each literal into the nearest double, and the
    // conversion must hit the same one. Scaling the coefficient in double arithmetic could round
    // twice and miss by the last bit.
    const struct {
        const char *value;
        double expected;
    } cases[] = {
        {"0", 0.0},
        {"0.1", 0.1},
        {"-1234.5", -1234.5},
        {"1e100", 1e100},
        {"1e-128", 1e-128},
        {"100000000.01", 100000000.01},
        {"12345678901234567890123456789012345678", 12345678901234567890123456789012345678.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(number(c.value).toDouble(), c.expected);
    }
    EXPECT_EQ((number("0.1") + number("0.2")).toDouble(), 0.3);
}

TEST(Decimal, KnowsItsScaleAndSign)
{
    // Counts the places left once trailing zeros are gone. Whole numbers have 0 and not a negative
    // scale, even 100, which is also 1e2.
    const struct {
        const char *value;
        int scale;
    } cases[] = {
        {"0.10", 1}, {"1234.50", 1}, {"100", 0}, {"0", 0}, {"1e-5", 5}, {"-0.125", 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(number(c.value).scale(), c.scale);
    }
    EXPECT_EQ((number("0.55") + number("0.45")).scale(), 0);
    EXPECT_EQ(number("-3.5").abs(), number("3.5"));
    EXPECT_TRUE(number("-3.5").isNegative());
    EXPECT_TRUE(number("0.000").isZero());
    EXPECT_FALSE(number("0.001").isZero());
}

TEST(Decimal, BuildsFromIntegersAndParts)
{
    EXPECT_EQ(text(Decimal(42)), "42");
    EXPECT_EQ(text(Decimal(-7)), "-7");
    // The magnitude 2^63 does not fit a positive std::int64_t, so negating the argument in its own
    // type would overflow.
    EXPECT_EQ(text(Decimal(std::numeric_limits<std::int64_t>::min())), "-9223372036854775808");
    EXPECT_EQ(text(Decimal(std::numeric_limits<std::int64_t>::max())), "9223372036854775807");
    EXPECT_EQ(text(Decimal::fromParts(12345, -2)), "123.45");
    EXPECT_EQ(text(Decimal::fromParts(-5, 3)), "-5000");
    EXPECT_EQ(text(Decimal::fromParts(0, 99)), "0");
    EXPECT_EQ(Decimal::fromParts(150, -2), number("1.5"));
    // Beyond the exponent range the value rounds or stays at the largest magnitude.
    EXPECT_EQ(text(Decimal::fromParts(15, -129)), text(number("2e-128")));
    // 1e130 is exact as 1000 with exponent 127, because spare digits take up the excess. No spare
    // digits are enough for 1e1000, which becomes the largest value; reading 1e200 from text is an
    // error instead.
    EXPECT_EQ(text(Decimal::fromParts(1, 130)), text(number("1e130")));
    EXPECT_EQ(text(Decimal::fromParts(1, 1000)),
              text(number("99999999999999999999999999999999999999e127")));
}
