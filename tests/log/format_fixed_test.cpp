#include "log/samplelog.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace quarvo {
namespace {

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

// The reference works on the exact decimal value of the double, built with integer arithmetic,
// and rounds with integer division; it shares nothing with the code under test.
class TBigDecimal {
public:
    explicit TBigDecimal(std::uint64_t value) {
        for (; value != 0; value /= Base)
            limbs_.push_back(static_cast<std::uint32_t>(value % Base));
    }
    void Multiply(std::uint32_t factor) {
        std::uint64_t carry = 0;
        for (auto& limb : limbs_) {
            const std::uint64_t product = std::uint64_t{limb} * factor + carry;
            limb = static_cast<std::uint32_t>(product % Base);
            carry = product / Base;
        }
        for (; carry != 0; carry /= Base)
            limbs_.push_back(static_cast<std::uint32_t>(carry % Base));
    }
    void MultiplyByPower(std::uint32_t base, int exponent, std::uint32_t chunk, int chunkExponent) {
        for (; exponent >= chunkExponent; exponent -= chunkExponent)
            Multiply(chunk);
        for (; exponent > 0; --exponent)
            Multiply(base);
    }
    std::string Digits() const {
        std::string digits;
        for (auto it = limbs_.rbegin(); it != limbs_.rend(); ++it) {
            std::string limb(9, '0');
            std::uint32_t v = *it;
            for (int i = 8; i >= 0; --i, v /= 10)
                limb[static_cast<std::size_t>(i)] = static_cast<char>('0' + v % 10);
            digits += limb;
        }
        const std::size_t first = digits.find_first_not_of('0');
        return first == std::string::npos ? "0" : digits.substr(first);
    }

private:
    static constexpr std::uint32_t Base = 1000000000;
    std::vector<std::uint32_t> limbs_;
};

__extension__ typedef unsigned __int128 TUInt128;

std::string ToDecimal(TUInt128 value) {
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
        value /= 10;
    } while (value != 0);
    return digits;
}

TUInt128 PowerOfTen(int exponent) {
    TUInt128 power = 1;
    for (int i = 0; i < exponent; ++i)
        power *= 10;
    return power;
}

std::string ReferenceFixed(double value, int decimals, char separator) {
    const std::string zero = "0" + std::string(1, separator) + std::string(decimals, '0');
    if (value == 0)
        return zero;
    const bool negative = std::signbit(value);

    // |value| = mantissa * 2^exponent exactly = digits * 10^scale.
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
    int exponent = -1074;
    if (biased != 0) {
        mantissa |= std::uint64_t{1} << 52;
        exponent = biased - 1075;
    }
    TBigDecimal exact(mantissa);
    int scale = 0;
    if (exponent >= 0) {
        exact.MultiplyByPower(2, exponent, 1u << 29, 29);
    } else {
        exact.MultiplyByPower(5, -exponent, 1220703125u, 13);
        scale = exponent;
    }
    const std::string digits = exact.Digits();
    int leading = static_cast<int>(digits.size()) - 1 + scale; // power of ten of the first digit

    // 18 significant digits, to nearest; a tie goes to the even digit as IEEE conversions do.
    std::uint64_t significand = 0;
    for (std::size_t i = 0; i < 18; ++i)
        significand = significand * 10 + (i < digits.size() ? digits[i] - '0' : 0);
    if (digits.size() > 18) {
        const std::string rest = digits.substr(18);
        const bool aboveHalf = rest[0] > '5' || (rest[0] == '5' && rest.find_first_not_of('0', 1) !=
                                                                       std::string::npos);
        const bool tie = rest[0] == '5' && !aboveHalf;
        if (aboveHalf || (tie && significand % 2 == 1))
            ++significand;
        if (significand == 1000000000000000000ull) {
            significand /= 10;
            ++leading;
        }
    }

    std::string text = negative ? "-" : "";
    if (leading >= 18) {
        std::string s = ToDecimal(significand);
        s.erase(s.find_last_not_of('0') + 1);
        text += s[0];
        if (s.size() > 1)
            text += separator + s.substr(1);
        std::string e = std::to_string(leading);
        if (static_cast<int>(e.size()) < decimals)
            e.insert(0, static_cast<std::size_t>(decimals) - e.size(), '0');
        return text + "E" + e;
    }

    // value * 10^decimals = significand * 10^shift, rounded half away from zero.
    const int shift = leading - 17 + decimals;
    TUInt128 scaled = 0;
    if (shift >= 0) {
        scaled = significand * PowerOfTen(shift);
    } else if (-shift <= 20) {
        const TUInt128 divisor = PowerOfTen(-shift);
        scaled = significand / divisor + (2 * (significand % divisor) >= divisor ? 1 : 0);
    }
    if (scaled == 0)
        return zero;
    std::string s = ToDecimal(scaled);
    if (static_cast<int>(s.size()) <= decimals)
        s.insert(0, static_cast<std::size_t>(decimals + 1) - s.size(), '0');
    return text + s.substr(0, s.size() - decimals) + separator + s.substr(s.size() - decimals);
}

TEST(FormatFixedReference, ReproducesTheExamplesOfTheRule) {
    // Guards the reference itself before it judges random values.
    EXPECT_EQ(ReferenceFixed(0.0625, 3, '.'), "0.063");
    EXPECT_EQ(ReferenceFixed(-0.0004, 3, '.'), "0.000");
    EXPECT_EQ(ReferenceFixed(9.9996, 3, '.'), "10.000");
    EXPECT_EQ(ReferenceFixed(1.5e20, 3, '.'), "1.5E020");
    EXPECT_EQ(ReferenceFixed(2.5e19, 1, '.'), "2.5E19");
    EXPECT_EQ(ReferenceFixed(78367.03508668812, 1, ','), "78367,0");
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
        const char separator = random() % 4 == 0 ? ',' : '.';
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
