// The extended floating-point format the crystal arithmetic is carried in: 64-bit significand,
// 15-bit exponent, every operation rounded to nearest, ties to even.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#ifdef QUARVO_HAVE_SOFT_EXTENDED
#include <boost/multiprecision/cpp_bin_float.hpp>
#endif

namespace quarvo {

#ifdef QUARVO_HAVE_SOFT_EXTENDED
// The same format in software, for platforms whose long double is not the x87 one (MSVC, ARM).
using SoftExtended = boost::multiprecision::cpp_bin_float_double_extended;
#endif

#ifdef QUARVO_SOFT_EXTENDED
using Extended = SoftExtended;
#else
using Extended = long double;
#endif

static_assert(std::numeric_limits<Extended>::radix == 2);
static_assert(std::numeric_limits<Extended>::digits == 64,
              "the arithmetic needs the 80-bit extended format; build with QUARVO_SOFT_EXTENDED");

namespace ext {

// Rounds to the nearest double, ties to even, subnormals included; beyond the double range the
// result is infinite. The x87 store does exactly this in the default rounding mode.
inline double ToDouble(long double x) {
    return static_cast<double>(x);
}

#ifdef QUARVO_HAVE_SOFT_EXTENDED
double ToDouble(const SoftExtended& x);
#endif

template <class X> X Sqrt(const X& x) {
    using std::sqrt;
    return sqrt(x);
}

// significand * 2^exponent, exact for any 64-bit significand.
template <class X> X FromBits(std::uint64_t significand, int exponent) {
    using std::ldexp;
    return ldexp(X(significand), exponent);
}

} // namespace ext
} // namespace quarvo
