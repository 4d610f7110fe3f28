/*
 * Checks FormatFixed and FormatShortest from the sample log code. FormatFixed is first held to a
 * table of worked cases. It is then compared, over several hundred thousand generated doubles,
 * with ReferenceFixed, which is itself checked against a few of the same cases first.
 * FormatShortest is held to its own table and to a property check: every random finite double must
 * read back bit for bit through from_chars, with text no longer than the shortest correctly
 * rounded scientific form. A last test requires FormatShortest to keep the point when the process
 * locale uses a decimal comma.
 */
#include "log/samplelog.h"

#include <gtest/gtest.h>

#include "format_fixed_reference.h"

#include <bit>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace quarvo {
namespace {

using testref::ReferenceFixed;

// One row of the fixed-format table: the value, the number of decimals, the separator character
// and the exact text expected.
struct TFixedCase {
    double Value;
    int Decimals;
    char Separator;
    const char* Expected;
};

class FormatFixedExamples : public ::testing::TestWithParam<TFixedCase> {};

TEST_P(FormatFixedExamples, GivesTheRuleText) {
    const TFixedCase& c = GetParam();
    EXPECT_EQ(FormatFixed(c.Value, c.Decimals, c.Separator), c.Expected)
        << "value " << c.Value << " at " << c.Decimals << " decimals";
}

// The table covers halves rounded away from zero (0.0625 to 0.063, -0.05 to -0.1) and negatives
// that round to zero and lose their sign. It also covers the switch to scientific form at 10^18,
// with the exponent padded to the decimals (1E018, but E19 at one decimal), the largest and
// smallest doubles, and both separators.
INSTANTIATE_TEST_SUITE_P(
    Rule, FormatFixedExamples,
    ::testing::Values(TFixedCase{12996599.0, 3, '.', "12996599.000"},
                      TFixedCase{31.16422, 3, '.', "31.164"},
                      TFixedCase{78367.03508668812, 1, '.', "78367.0"},
                      TFixedCase{0.0625, 3, '.', "0.063"}, TFixedCase{78367.25, 1, '.', "78367.3"},
                      TFixedCase{-0.0625, 3, '.', "-0.063"}, TFixedCase{0.0005, 3, '.', "0.001"},
                      TFixedCase{0.00049, 3, '.', "0.000"}, TFixedCase{-0.0004, 3, '.', "0.000"},
                      TFixedCase{9.9996, 3, '.', "10.000"}, TFixedCase{-9.9996, 3, '.', "-10.000"},
                      TFixedCase{0.0, 3, '.', "0.000"}, TFixedCase{-0.0, 3, '.', "0.000"},
                      TFixedCase{0.0, 1, ',', "0,0"}, TFixedCase{-0.04, 1, '.', "0.0"},
                      TFixedCase{-0.05, 1, '.', "-0.1"}, TFixedCase{1e-300, 3, '.', "0.000"},
                      TFixedCase{4.9406564584124654e-324, 3, '.', "0.000"},
                      TFixedCase{1e17, 3, '.', "100000000000000000.000"},
                      TFixedCase{999999999999999872.0, 3, '.', "999999999999999872.000"},
                      TFixedCase{1e18, 3, '.', "1E018"}, TFixedCase{1.5e20, 3, '.', "1.5E020"},
                      TFixedCase{-1.5e20, 3, '.', "-1.5E020"}, TFixedCase{2.5e19, 1, '.', "2.5E19"},
                      TFixedCase{1.5e20, 3, ',', "1,5E020"},
                      TFixedCase{1.2345678901234567e300, 3, '.', "1.2345678901234567E300"},
                      TFixedCase{1.7976931348623157e308, 1, '.', "1.79769313486231571E308"},
                      TFixedCase{12996599.0, 3, ',', "12996599,000"},
                      TFixedCase{-2.2654396315331913, 3, ',', "-2,265"},
                      TFixedCase{5.0141894023996, 3, '.', "5.014"},
                      // A tie at the 18th digit goes to even, as a correctly rounded conversion
                      // does; only the second rounding is half away from zero.
                      TFixedCase{1000000000000000.125, 3, '.', "1000000000000000.120"},
                      TFixedCase{1000000000000000.375, 3, '.', "1000000000000000.380"}));

TEST(FormatFixedReference, ReproducesTheExamplesOfTheRule) {
    // Guards the reference itself before it judges random values.
    EXPECT_EQ(ReferenceFixed(0.0625, 3, '.'), "0.063");
    EXPECT_EQ(ReferenceFixed(-0.0004, 3, '.'), "0.000");
    EXPECT_EQ(ReferenceFixed(9.9996, 3, '.'), "10.000");
    EXPECT_EQ(ReferenceFixed(1.5e20, 3, '.'), "1.5E020");
    EXPECT_EQ(ReferenceFixed(2.5e19, 1, '.'), "2.5E19");
    EXPECT_EQ(ReferenceFixed(78367.03508668812, 1, ','), "78367,0");
}

// Fixed seeds make the value set, and the decimals and separator drawn for each value, the same on
// every run, so any failure reproduces.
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
        // Random 64-bit patterns reach every exponent, including subnormals; NaNs and infinities
        // are left out.
        const double v = std::bit_cast<double>(random());
        if (std::isfinite(v))
            values.push_back(v);
    }
    // Magnitudes the crystal parameters take, and beyond the scientific threshold.
    for (int i = 0; i < 200000; ++i) {
        // Ten to a uniform power in [-8, 22) spans values from about 1e-8 up to past 10^18, where
        // the text turns scientific.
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
        const char separator = random() % 4 == 0 ? ',' : '.';
        const std::string expected = ReferenceFixed(value, decimals, separator);
        const std::string actual = FormatFixed(value, decimals, separator);
        // Every mismatch is counted, but only the first ten are printed, in hexadecimal float form
        // so that the exact double can be recovered.
        if (actual != expected && ++failures <= 10)
            ADD_FAILURE() << std::hexfloat << value << " at " << decimals << " decimals: got "
                          << actual << ", reference " << expected;
    }
    EXPECT_EQ(failures, 0) << "of " << values.size() << " values";
}

struct TShortestCase {
    double Value;
    const char* Expected;
};

class FormatShortestExamples : public ::testing::TestWithParam<TShortestCase> {};

TEST_P(FormatShortestExamples, GivesTheShortestText) {
    EXPECT_EQ(FormatShortest(GetParam().Value), GetParam().Expected);
}

// Unlike in FormatFixed, negative zero keeps its sign here. Exponents carry a sign and at least
// two digits (1e-07, 1.5e+20), infinities show as inf, and 29.907498524064e-3 stays in fixed
// notation.
INSTANTIATE_TEST_SUITE_P(
    Values, FormatShortestExamples,
    ::testing::Values(TShortestCase{12.99625, "12.99625"}, TShortestCase{0.1, "0.1"},
                      TShortestCase{31.16422, "31.16422"}, TShortestCase{12996599.0, "12996599"},
                      TShortestCase{0.1 + 0.2, "0.30000000000000004"}, TShortestCase{0.0, "0"},
                      TShortestCase{-0.0, "-0"}, TShortestCase{-2.5, "-2.5"},
                      TShortestCase{1e-7, "1e-07"}, TShortestCase{1.5e20, "1.5e+20"},
                      TShortestCase{29.907498524064e-3, "0.029907498524064"},
                      TShortestCase{4.9406564584124654e-324, "5e-324"},
                      TShortestCase{-2.2250738585072014e-308, "-2.2250738585072014e-308"},
                      TShortestCase{1.7976931348623157e308, "1.7976931348623157e+308"},
                      TShortestCase{std::numeric_limits<double>::infinity(), "inf"},
                      TShortestCase{-std::numeric_limits<double>::infinity(), "-inf"}));

// Every finite double reads back as itself, and no text with fewer significant digits would.
TEST(FormatShortest, ReadsBackAndIsShortest) {
    // A text reads back only if from_chars takes all of it without error and yields the same bit
    // pattern, which also tells 0 from -0.
    const auto readsBack = [](std::string_view text, double value) {
        double back = 0;
        const auto parsed = std::from_chars(text.data(), text.data() + text.size(), back);
        return parsed.ec == std::errc() && parsed.ptr == text.data() + text.size() &&
               std::bit_cast<std::uint64_t>(back) == std::bit_cast<std::uint64_t>(value);
    };
    std::mt19937_64 random(20261215);
    int failures = 0;
    for (int i = 0; i < 100000; ++i) {
        const double value = std::bit_cast<double>(random());
        if (!std::isfinite(value))
            continue;
        // The fewest significant digits that read back, found from the correctly rounded
        // scientific texts of 1, 2, ... digits.
        char buf[40];
        std::string_view scientific;
        // Precision p in scientific form gives p + 1 significant digits, so the loop tries 1 to 17
        // digits. Seventeen digits always read back for a double, so scientific ends as the
        // shortest such text.
        for (int precision = 0; precision < 17; ++precision) {
            const auto result = std::to_chars(buf, buf + sizeof buf, value,
                                              std::chars_format::scientific, precision);
            scientific = std::string_view(buf, static_cast<std::size_t>(result.ptr - buf));
            if (readsBack(scientific, value))
                break;
        }
        const std::string text = FormatShortest(value);
        // The comparison is by text length, so a fixed-notation result such as 0.029907498524064
        // passes when it is no longer than its scientific form.
        if ((!readsBack(text, value) || text.size() > scientific.size()) && ++failures <= 10)
            ADD_FAILURE() << std::hexfloat << value << " gave " << text << ", not " << scientific;
    }
    EXPECT_EQ(failures, 0);
}

TEST(FormatShortest, KeepsThePointUnderADecimalCommaLocale) {
    // The name is copied because the pointer that setlocale returns may be overwritten by the next
    // setlocale call.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    const std::string text = FormatShortest(12.99625);
    // The locale is restored right after the one call, so only FormatShortest runs under the comma
    // locale. On a skip the locale is untouched, because that setlocale failed.
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_EQ(text, "12.99625");
}

} // namespace
} // namespace quarvo
