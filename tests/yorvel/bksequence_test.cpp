#include <support/qstringprinter.h>

#include <yorvel/bksequence.h>

#include <gtest/gtest.h>

#include <limits>

using namespace yorvel;

TEST(BKSequence, ANewSequenceHandsOutOneTwoThree)
{
    BKSequence sequence;
    EXPECT_EQ(sequence.minValue(), 0);
    EXPECT_EQ(sequence.maxValue(), std::numeric_limits<std::int64_t>::max());
    EXPECT_FALSE(sequence.wrap());
    for (std::int64_t expected = 1; expected <= 3; ++expected)
        EXPECT_EQ(sequence.nextValue().value(), expected);
    EXPECT_EQ(sequence.lastValue(), 3);
}

TEST(BKSequence, AtItsMaximumWrapsOrFailsAndStays)
{
    BKSequence wrapping(-5, 10, 10, true);
    EXPECT_EQ(wrapping.nextValue().value(), -5);
    EXPECT_EQ(wrapping.nextValue().value(), -4);

    BKSequence stopping(0, 10, 10, false);
    const auto next = stopping.nextValue();
    ASSERT_FALSE(next.has_value());
    EXPECT_EQ(describe(next.error()), QStringLiteral("Maximum value of sequence reached."));
    EXPECT_EQ(stopping.lastValue(), 10);
}

TEST(BKSequence, NeverCountsPastTheLargestValue)
{
    // Only a damaged archive holds a current value above its maximum.
    BKSequence damaged(0, 5, std::numeric_limits<std::int64_t>::max(), false);
    EXPECT_FALSE(damaged.nextValue().has_value());
}
