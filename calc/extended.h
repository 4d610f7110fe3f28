// The extended floating-point format the crystal arithmetic is carried in: 64-bit significand,
// 15-bit exponent, every operation rounded to nearest, ties to even.
#pragma once

#include <cstdint>
#include <limits>

#ifdef QUARVO_SOFT_EXTENDED
#include <boost/multiprecision/cpp_bin_float.hpp>
#else
#include <cmath>
#endif

namespace quarvo {

#ifdef QUARVO_SOFT_EXTENDED
// Where long double is not the x87 format (MSVC, ARM), a software type keeps the last digits.
using Extended = boost::multiprecision::cpp_bin_float_double_extended;
#else
using Extended = long double;
#endif

static_assert(std::numeric_limits<Extended>::radix == 2);
static_assert(std::numeric_limits<Extended>::digits == 64,
              "the arithmetic needs the 80-bit extended format; build with QUARVO_SOFT_EXTENDED");

namespace ext {

inline Extended Sqrt(const Extended& x) {
    using std::sqrt;
    return sqrt(x);
}

// significand * 2^exponent, exact for any 64-bit significand.
inline Extended FromBits(std::uint64_t significand, int exponent) {
    using std::ldexp;
    return ldexp(Extended(significand), exponent);
}

// Rounds to the nearest double, ties to even, subnormals included; beyond the double range the
// result is infinite.
double ToDouble(const Extended& x);

} // namespace ext
} // namespace quarvo
