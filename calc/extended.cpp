#include "calc/extended.h"

namespace quarvo {

#ifdef QUARVO_HAVE_SOFT_EXTENDED

// When the smaller operand lies 65 or more binary places below the larger one, cpp_bin_float
// rounds the sum to the wrong neighbour. Such an operand is below half a unit in the last place,
// so the sum is the larger operand, except where a subtraction steps a power of two down into
// the finer binade below.
SoftExtended SoftExtended::Add(const Backend& a, const Backend& b) {
    namespace mp = boost::multiprecision;
    if (a != 0 && b != 0 && !mp::isnan(a) && !mp::isnan(b) && !mp::isinf(a) && !mp::isinf(b)) {
        int ea = 0;
        int eb = 0;
        mp::frexp(a, &ea);
        mp::frexp(b, &eb);
        if (ea - eb >= 65 || eb - ea >= 65) {
            const Backend& big = ea > eb ? a : b;
            const Backend& small = ea > eb ? b : a;
            const int e = ea > eb ? ea : eb; // |big| = m * 2^e, m in [0.5, 1)
            const bool opposite = (big < 0) != (small < 0);
            int ignored = 0;
            if (opposite && mp::abs(mp::frexp(big, &ignored)) == 0.5 &&
                mp::abs(small) > mp::ldexp(Backend(1), e - 66)) {
                // Beyond half a unit of the binade below: one step down, exactly.
                const Backend step = mp::ldexp(Backend(1), e - 65);
                return SoftExtended(Backend(big < 0 ? big + step : big - step));
            }
            return SoftExtended(big);
        }
    }
    return SoftExtended(Backend(a + b));
}

#endif

namespace ext {

#ifdef QUARVO_HAVE_SOFT_EXTENDED

// Boost's own conversion has not always rounded once into the subnormal range, so the 64-bit
// significand is rounded here by hand.
double ToDouble(const SoftExtended& soft) {
    namespace mp = boost::multiprecision;
    const SoftExtended::Backend& x = soft.backend();
    if (x == 0)
        return x.backend().sign() ? -0.0 : 0.0;
    if (mp::isnan(x))
        return std::numeric_limits<double>::quiet_NaN();
    const bool negative = x < 0;
    if (mp::isinf(x))
        return negative ? -HUGE_VAL : HUGE_VAL;

    int exponent = 0; // |x| = m * 2^exponent with m in [0.5, 1)
    const SoftExtended::Backend m = mp::frexp(mp::abs(x), &exponent);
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

} // namespace ext
} // namespace quarvo
