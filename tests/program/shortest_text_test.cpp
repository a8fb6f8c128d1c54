// The quick shortest text of a double against std::to_chars, which it must
// match byte for byte: the layouts' edges, then doubles of every kind.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "program/output/number_text.h"
#include "program/output/shortest_text.h"

namespace wvad {

namespace {

std::string Quick(double value) {
    char text[kMaxNumberText];
    return {text, WriteShortestQuickly(text, value)};
}

std::string Standard(double value) {
    char text[kMaxNumberText];
    return {text, WriteShortest(text, value)};
}

TEST(ShortestText, LayoutsAtTheirEdges) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {63.729391304344475, "63.729391304344475"}, {-0.30000000000000004, "-0.30000000000000004"},
        {0.5, "0.5"},          {0.0001, "1e-04"},     {0.00012, "0.00012"},   {1e-05, "1e-05"},
        // 0.00012 and 1.2e-04 are as long: the fixed form then.
        {1.5e-05, "1.5e-05"},  {0.001234, "0.001234"}, {1.2345e-05, "1.2345e-05"}, {1e-100, "1e-100"},
        {5e-324, "5e-324"},    {2.2250738585072014e-308, "2.2250738585072014e-308"},
        {123456.5, "123456.5"}, {4503599627370495.5, "4503599627370495.5"},
        // Whole numbers, std::to_chars' own way.
        {1e+22, "1e+22"},      {100000.0, "1e+05"},    {123456.0, "123456"},   {-4.0, "-4"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {0.0, "0"},            {-0.0, "-0"},           {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"}, {std::nan(""), "nan"}, {-std::nan(""), "nan"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Quick(c.value), c.text) << c.text;
        EXPECT_EQ(Standard(c.value), c.text) << c.text;
    }
}

TEST(ShortestText, MatchesTheStandardLibraryOnDoublesOfEveryKind) {
    std::mt19937_64 random(20261224);
    // Any bits: every exponent, subnormals and all.
    for (int i = 0; i < 200'000; ++i) {
        const double value = std::bit_cast<double>(random());
        ASSERT_EQ(Quick(value), Standard(value)) << std::hexfloat << value;
    }
    // Values like an indicator's, at every scale, and their neighbours.
    std::normal_distribution<double> normal(0.0, 1.0);
    for (int scale = -25; scale <= 25; ++scale)
        for (int i = 0; i < 4'000; ++i) {
            const double value = normal(random) * std::pow(10.0, scale);
            ASSERT_EQ(Quick(value), Standard(value)) << std::hexfloat << value;
            const double next = std::nextafter(value, 0.0);
            ASSERT_EQ(Quick(next), Standard(next)) << std::hexfloat << next;
        }
    // Short decimals, where fixed and scientific are nearly as long.
    for (int exponent = -20; exponent <= 20; ++exponent)
        for (int digits = 1; digits <= 999; digits += 7) {
            const double value = digits * std::pow(10.0, exponent);
            ASSERT_EQ(Quick(value), Standard(value)) << std::hexfloat << value;
        }
}

}  // namespace

}  // namespace wvad
