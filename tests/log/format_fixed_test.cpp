#include "log/samplelog.h"

#include <gtest/gtest.h>

#include "format_fixed_reference.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace quarvo {
namespace {

using testref::ReferenceFixed;

struct TFixedCase {
    double Value;
    int Decimals;
    const char* Separator;
    const char* Expected;
};

class FormatFixedExamples : public ::testing::TestWithParam<TFixedCase> {};

TEST_P(FormatFixedExamples, GivesTheRuleText) {
    const TFixedCase& c = GetParam();
    EXPECT_EQ(FormatFixed(c.Value, c.Decimals, c.Separator), c.Expected)
        << "value " << c.Value << " at " << c.Decimals << " decimals";
}

INSTANTIATE_TEST_SUITE_P(
    Rule, FormatFixedExamples,
    ::testing::Values(TFixedCase{12996599.0, 3, ".", "12996599.000"},
                      TFixedCase{31.16422, 3, ".", "31.164"},
                      TFixedCase{78367.03508668812, 1, ".", "78367.0"},
                      TFixedCase{0.0625, 3, ".", "0.063"}, TFixedCase{78367.25, 1, ".", "78367.3"},
                      TFixedCase{-0.0625, 3, ".", "-0.063"}, TFixedCase{0.0005, 3, ".", "0.001"},
                      TFixedCase{0.00049, 3, ".", "0.000"}, TFixedCase{-0.0004, 3, ".", "0.000"},
                      TFixedCase{9.9996, 3, ".", "10.000"}, TFixedCase{-9.9996, 3, ".", "-10.000"},
                      TFixedCase{0.0, 3, ".", "0.000"}, TFixedCase{-0.0, 3, ".", "0.000"},
                      TFixedCase{0.0, 1, ",", "0,0"}, TFixedCase{-0.04, 1, ".", "0.0"},
                      TFixedCase{-0.05, 1, ".", "-0.1"}, TFixedCase{1e-300, 3, ".", "0.000"},
                      TFixedCase{4.9406564584124654e-324, 3, ".", "0.000"},
                      TFixedCase{1e17, 3, ".", "100000000000000000.000"},
                      TFixedCase{999999999999999872.0, 3, ".", "999999999999999872.000"},
                      TFixedCase{1e18, 3, ".", "1E018"}, TFixedCase{1.5e20, 3, ".", "1.5E020"},
                      TFixedCase{-1.5e20, 3, ".", "-1.5E020"}, TFixedCase{2.5e19, 1, ".", "2.5E19"},
                      TFixedCase{1.5e20, 3, ",", "1,5E020"},
                      TFixedCase{1.2345678901234567e300, 3, ".", "1.2345678901234567E300"},
                      TFixedCase{1.7976931348623157e308, 1, ".", "1.79769313486231571E308"},
                      TFixedCase{12996599.0, 3, ",", "12996599,000"},
                      TFixedCase{-2.2654396315331913, 3, ",", "-2,265"},
                      TFixedCase{5.0141894023996, 3, ".", "5.014"},
                      // U+066B ARABIC DECIMAL SEPARATOR: a separator of more than one byte.
                      TFixedCase{12996599.0, 3, "\xD9\xAB",
                                 "12996599\xD9\xAB"
                                 "000"},
                      TFixedCase{0.0, 1, "\xD9\xAB",
                                 "0\xD9\xAB"
                                 "0"},
                      TFixedCase{-1.5e20, 3, "\xD9\xAB",
                                 "-1\xD9\xAB"
                                 "5E020"},
                      // A tie at the 18th digit goes to even, as a correctly rounded conversion
                      // does; only the second rounding is half away from zero.
                      TFixedCase{1000000000000000.125, 3, ".", "1000000000000000.120"},
                      TFixedCase{1000000000000000.375, 3, ".", "1000000000000000.380"}));

TEST(FormatFixedReference, ReproducesTheExamplesOfTheRule) {
    // Guards the reference itself before it judges random values.
    EXPECT_EQ(ReferenceFixed(0.0625, 3, "."), "0.063");
    EXPECT_EQ(ReferenceFixed(-0.0004, 3, "."), "0.000");
    EXPECT_EQ(ReferenceFixed(9.9996, 3, "."), "10.000");
    EXPECT_EQ(ReferenceFixed(1.5e20, 3, "."), "1.5E020");
    EXPECT_EQ(ReferenceFixed(2.5e19, 1, "."), "2.5E19");
    EXPECT_EQ(ReferenceFixed(78367.03508668812, 1, ","), "78367,0");
}

TEST(FormatFixedReference, AgreesOnALargeRandomSet) {
    std::mt19937_64 random(20261215);
    std::uniform_int_distribution<int> decimalChoice(0, 3);
    const int decimalsTable[] = {1, 2, 3, 6};
    std::uniform_real_distribution<double> logMagnitude(-8.0, 22.0);
    std::uniform_int_distribution<std::int64_t> dyadicNumerator(-(std::int64_t{1} << 52),
                                                                std::int64_t{1} << 52);
    std::uniform_int_distribution<int> dyadicShift(1, 12);

    std::vector<double> values;
    // Any bit pattern: subnormals, huge values, both signs.
    for (int i = 0; i < 40000; ++i) {
        const double v = std::bit_cast<double>(random());
        if (std::isfinite(v))
            values.push_back(v);
    }
    // Magnitudes the crystal parameters take, and beyond the scientific threshold.
    for (int i = 0; i < 200000; ++i) {
        const double v = std::pow(10.0, logMagnitude(random));
        values.push_back(random() % 2 != 0 ? -v : v);
    }
    // Dyadic values hold exact halves at the last decimals: the half-away cases.
    for (int i = 0; i < 100000; ++i)
        values.push_back(std::ldexp(static_cast<double>(dyadicNumerator(random) >> (random() % 52)),
                                    -dyadicShift(random)));

    int failures = 0;
    for (const double value : values) {
        const int decimals = decimalsTable[decimalChoice(random)];
        const char* const separator = random() % 4 == 0 ? "," : ".";
        const std::string expected = ReferenceFixed(value, decimals, separator);
        const std::string actual = FormatFixed(value, decimals, separator);
        if (actual != expected && ++failures <= 10)
            ADD_FAILURE() << std::hexfloat << value << " at " << decimals << " decimals: got "
                          << actual << ", reference " << expected;
    }
    EXPECT_EQ(failures, 0) << "of " << values.size() << " values";
}

} // namespace
} // namespace quarvo
