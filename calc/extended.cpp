#include "calc/extended.h"

namespace quarvo::ext {

#ifdef QUARVO_HAVE_SOFT_EXTENDED

// Boost's own conversion has not always rounded once into the subnormal range, so the 64-bit
// significand is rounded here by hand.
double ToDouble(const SoftExtended& x) {
    namespace mp = boost::multiprecision;
    if (x == 0)
        return x.backend().sign() ? -0.0 : 0.0;
    if (mp::isnan(x))
        return std::numeric_limits<double>::quiet_NaN();
    const bool negative = x < 0;
    if (mp::isinf(x))
        return negative ? -HUGE_VAL : HUGE_VAL;

    int exponent = 0; // |x| = m * 2^exponent with m in [0.5, 1)
    const SoftExtended m = mp::frexp(mp::abs(x), &exponent);
    const auto significand = mp::ldexp(m, 64).convert_to<std::uint64_t>();

    // A double keeps 53 bits, fewer once the value is subnormal (below 2^-1022).
    int dropped = 64 - 53;
    constexpr int kMinNormalExponent = -1021; // 2^-1022 = 0.5 * 2^-1021
    if (exponent < kMinNormalExponent)
        dropped += kMinNormalExponent - exponent;

    std::uint64_t kept = 0;
    if (dropped >= 64) {
        // Nothing is kept; above half of the smallest step rounds up to it.
        kept = dropped == 64 && significand > (std::uint64_t{1} << 63) ? 1 : 0;
        dropped = 64;
    } else {
        kept = significand >> dropped;
        const std::uint64_t rest = significand & ((std::uint64_t{1} << dropped) - 1);
        const std::uint64_t half = std::uint64_t{1} << (dropped - 1);
        if (rest > half || (rest == half && (kept & 1) != 0))
            ++kept;
    }
    const double magnitude = std::ldexp(static_cast<double>(kept), exponent - 64 + dropped);
    return negative ? -magnitude : magnitude;
}

#endif

} // namespace quarvo::ext
