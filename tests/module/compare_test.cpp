/*
 * Pins down the comparisons that work with a tolerance of 1e-7 instead of exact order. A table
 * gives the expected answer of all four two-value comparisons for each pair, and the later tests
 * cover the zero and sign checks, a bar counter against a length, and a value against itself. The
 * cases sit on and just beside the tolerance, where swapping a strict test for a non-strict one
 * would change the result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "module/runtime/compare.h"

namespace wvad {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::nan("");

// In every row lessEqual is less or equal, and greater is the opposite of lessEqual. So greater
// can hold when a is below b: for 0.0 and 1e-7 the difference is exactly the tolerance, less and
// equal both fail, and greater is true.
struct Comparison {
    double a, b;
    bool less, equal, lessEqual, greater;
};

// The boundary of the tolerance belongs to neither side of Equal, and NaN or
// inf - inf differences fall to Greater.
const Comparison kComparisons[] = {
    {3.0, 3.5, true, false, true, false},
    {3.0, 3.0 + 5e-8, false, true, true, false},
    {1.0 + 1e-7, 1.0, false, false, false, true},
    {0.0, 1e-7, false, false, false, true},       // a - b exactly -1e-7
    {1e-7, 0.0, false, false, false, true},       // a - b exactly 1e-7
    {0.0, 2e-7, true, false, true, false},
    {1e9, std::nextafter(1e9, 2e9), true, false, true, false},
    {kNaN, 1.0, false, false, false, true},
    {1.0, kNaN, false, false, false, true},
    {kInf, kInf, false, false, false, true},
    {-kInf, kInf, true, false, true, false},
    {42.25, 42.25, false, true, true, false},
};

TEST(ToleranceComparisons, FollowTheTable) {
    for (const auto& c : kComparisons) {
        SCOPED_TRACE(testing::Message() << c.a << " vs " << c.b);
        EXPECT_EQ(Less(c.a, c.b), c.less);
        EXPECT_EQ(Equal(c.a, c.b), c.equal);
        EXPECT_EQ(LessEqual(c.a, c.b), c.lessEqual);
        EXPECT_EQ(Greater(c.a, c.b), c.greater);
    }
}

// The value -1e-7 is neither zero nor negative; the next double towards 0 would count as zero, the
// next one away from it as negative. NaN is neither.
TEST(ToleranceComparisons, ZeroAndSignTestsAreStrict) {
    EXPECT_TRUE(IsZero(0.0));
    EXPECT_FALSE(IsZero(1e-7));
    EXPECT_FALSE(IsZero(-1e-7));
    EXPECT_TRUE(IsZero(std::nextafter(1e-7, 0.0)));
    EXPECT_FALSE(IsNegative(-1e-7));
    EXPECT_TRUE(IsNegative(std::nextafter(-1e-7, -1.0)));
    EXPECT_FALSE(IsZero(kNaN));
    EXPECT_FALSE(IsNegative(kNaN));
}

// The tolerance applies to counters too: 3 is not less than 3.00000005, as they differ by only
// 5e-8.
TEST(ToleranceComparisons, BarCounterAgainstLength) {
    EXPECT_TRUE(Less(std::int32_t{23}, 24.0));
    EXPECT_FALSE(Less(std::int32_t{24}, 24.0));
    EXPECT_FALSE(Less(std::int32_t{3}, 3.0 + 5e-8));
    EXPECT_TRUE(Less(std::int32_t{0}, 0.3));
    EXPECT_FALSE(Less(std::int32_t{0}, kNaN));
}

// Infinity is left out because inf - inf is NaN, which the table expects to be Greater.
TEST(ToleranceComparisons, GreaterOfAFiniteValueWithItselfIsFalse) {
    for (double x : {0.0, -0.0, 1.5, -7e300, std::numeric_limits<double>::max(),
                     std::numeric_limits<double>::denorm_min()})
        EXPECT_FALSE(Greater(x, x)) << x;
}

}  // namespace

}  // namespace wvad
