// An independent reference for FormatFixed: the exact decimal value of the double, built with
// integer arithmetic, rounded with integer division. It shares nothing with the code under test.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace quarvo::testref {

// Holds an unsigned integer of any size as base-10^9 limbs, least significant first, and only
// grows by multiplication. That is enough to hold a double's exact value as its mantissa times a
// power of 2 or 5. A zero value has no limbs and prints as "0".
class TBigDecimal {
public:
    explicit TBigDecimal(std::uint64_t value) {
        for (; value != 0; value /= Base)
            m_limbs.push_back(static_cast<std::uint32_t>(value % Base));
    }
    // Each limb is below 10^9 and the factor below 2^32, so limb*factor+carry stays under about
    // 4.3e18 and fits 64 bits. The final carry may need more than one new limb.
    void Multiply(std::uint32_t factor) {
        std::uint64_t carry = 0;
        for (auto& limb : m_limbs) {
            const std::uint64_t product = std::uint64_t{limb} * factor + carry;
            limb = static_cast<std::uint32_t>(product % Base);
            carry = product / Base;
        }
        for (; carry != 0; carry /= Base)
            m_limbs.push_back(static_cast<std::uint32_t>(carry % Base));
    }
    // The chunk must equal base^chunkExponent and fit in 32 bits, as 2^29 and 5^13 = 1220703125
    // do. Most of the power is then applied in big steps and the rest one factor at a time: 2^70
    // takes two steps of 2^29 and twelve of 2.
    void MultiplyByPower(std::uint32_t base, int exponent, std::uint32_t chunk, int chunkExponent) {
        for (; exponent >= chunkExponent; exponent -= chunkExponent)
            Multiply(chunk);
        for (; exponent > 0; --exponent)
            Multiply(base);
    }
    // Every limb is zero-padded to nine digits, and then the leading zeros of the top limb are
    // stripped.
    std::string Digits() const {
        std::string digits;
        for (auto it = m_limbs.rbegin(); it != m_limbs.rend(); ++it) {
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
    std::vector<std::uint32_t> m_limbs;
};

__extension__ typedef unsigned __int128 TUInt128;

inline std::string ToDecimal(TUInt128 value) {
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
        value /= 10;
    } while (value != 0);
    return digits;
}

inline TUInt128 PowerOfTen(int exponent) {
    TUInt128 power = 1;
    for (int i = 0; i < exponent; ++i)
        power *= 10;
    return power;
}

inline std::string ReferenceFixed(double value, int decimals, const std::string& separator) {
    std::string zero = "0";
    zero += separator;
    zero.append(static_cast<std::size_t>(decimals), '0');
    if (value == 0)
        return zero;
    const bool negative = std::signbit(value);

    // |value| = mantissa * 2^exponent exactly = digits * 10^scale.
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    // Subnormals (biased exponent 0) have no hidden bit and a fixed exponent of -1074. Normal
    // numbers get the hidden 2^52 bit and the exponent biased - 1075.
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
        // A negative power of two becomes powers of five and ten: m*2^e = m*5^-e*10^e. For 0.0625
        // the mantissa 2^52 and exponent -56 give 625 followed by 52 zeros with scale -56, so
        // leading is 55 - 1 - 56 = -2.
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
        // Rounding 999...9 up carries into 19 digits; dropping one zero keeps 18 digits and moves
        // the first digit up one power.
        if (significand == 1000000000000000000ull) {
            significand /= 10;
            ++leading;
        }
    }

    std::string text = negative ? "-" : "";
    // From 10^18 upwards the text is scientific, with trailing zeros trimmed and the exponent
    // padded to at least `decimals` digits: 1.5e20 at 3 decimals gives 1.5E020.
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
        // For 0.0625 at 3 decimals, shift = -2 - 17 + 3 = -16. 625e15 / 1e16 is 62 with remainder
        // 5e15, exactly half, so the result rounds up to 63.
        scaled = significand / divisor + (2 * (significand % divisor) >= divisor ? 1 : 0);
    }
    // A value that rounds to zero gets the unsigned zero text, so -0.0004 gives 0.000 with no
    // sign.
    if (scaled == 0)
        return zero;
    std::string s = ToDecimal(scaled);
    // Pads to decimals + 1 digits so that an integer digit exists: 63 becomes 0063 and then 0.063.
    if (static_cast<int>(s.size()) <= decimals)
        s.insert(0, static_cast<std::size_t>(decimals + 1) - s.size(), '0');
    return text + s.substr(0, s.size() - decimals) + separator + s.substr(s.size() - decimals);
}

} // namespace quarvo::testref
