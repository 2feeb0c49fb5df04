#include "platform/rounding.h"

#include <gtest/gtest.h>

using velaris::Round;
using velaris::RoundTo;

TEST(Rounding, HalfGoesToEvenNeighbour)
{
    struct Case {
        double in;
        long long out;
    };
    const Case cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {2.4999, 2}, {2.5001, 3}, {9.25, 9}};
    for (const auto& c : cases)
        EXPECT_EQ(Round(c.in), c.out) << c.in;
}

TEST(Rounding, DecimalsAndLargeAmounts)
{
    EXPECT_DOUBLE_EQ(RoundTo(12.34565, 4), 12.3456); // representation is just below the half
    EXPECT_DOUBLE_EQ(RoundTo(0.125, 2), 0.12);       // exact half to even
    EXPECT_DOUBLE_EQ(RoundTo(0.375, 2), 0.38);
    // Above the 32-bit range once scaled: 21 474 836,47 and far beyond.
    EXPECT_DOUBLE_EQ(RoundTo(21474836.475, 2), 21474836.48);
    EXPECT_DOUBLE_EQ(RoundTo(123456789012.5, 0), 123456789012.0);
    EXPECT_EQ(Round(5e12 + 0.5), 5000000000000LL);
}
