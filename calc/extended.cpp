#include "calc/extended.h"

#include <cmath>

namespace quarvo::ext {

#ifdef QUARVO_SOFT_EXTENDED

// Boost's own conversion has not always rounded once into the subnormal range, so the 64-bit
// significand is rounded here by hand.
double ToDouble(const Extended& x) {
    if (x == 0)
        return x.backend().sign() ? -0.0 : 0.0;
    if (boost::multiprecision::isnan(x))
        return std::numeric_limits<double>::quiet_NaN();
    const bool negative = x < 0;
    if (boost::multiprecision::isinf(x))
        return negative ? -HUGE_VAL : HUGE_VAL;

    int exponent = 0; // |x| = m * 2^exponent with m in [0.5, 1)
    const Extended m = boost::multiprecision::frexp(boost::multiprecision::abs(x), &exponent);
    auto significand = boost::multiprecision::ldexp(m, 64).convert_to<std::uint64_t>();

    // A double keeps 53 bits, fewer once the value is subnormal (below 2^-1022).
    int dropped = 64 - 53;
    const int minNormalExponent = -1021; // 2^-1022 = 0.5 * 2^-1021
    if (exponent < minNormalExponent)
        dropped += minNormalExponent - exponent;
    if (dropped >= 66)
        return negative ? -0.0 : 0.0;

    std::uint64_t kept = 0;
    if (dropped >= 64) {
        // Only the rounding decision remains: above half of the smallest step rounds up.
        const bool aboveHalf = dropped == 64 && significand > (std::uint64_t{1} << 63);
        kept = aboveHalf ? 1 : 0;
        dropped = 64;
    } else {
        kept = significand >> dropped;
        const std::uint64_t rest = significand & ((std::uint64_t{1} << dropped) - 1);
        const std::uint64_t half = std::uint64_t{1} << (dropped - 1);
        if (rest > half || (rest == half && (kept & 1)))
            ++kept;
    }
    const double magnitude = std::ldexp(static_cast<double>(kept), exponent - 64 + dropped);
    return negative ? -magnitude : magnitude;
}

#else

// The x87 store rounds once, subnormals included, in the current (nearest) rounding mode.
double ToDouble(const Extended& x) {
    return static_cast<double>(x);
}

#endif

} // namespace quarvo::ext
