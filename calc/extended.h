// The extended floating-point format the crystal arithmetic is carried in: 64-bit significand,
// 15-bit exponent, every operation rounded to nearest, ties to even.
#pragma once

#include <cmath>
#include <compare>
#include <cstdint>
#include <limits>
#include <type_traits>

#ifdef QUARVO_HAVE_SOFT_EXTENDED
#include <boost/multiprecision/cpp_bin_float.hpp>
#endif

namespace quarvo {

#ifdef QUARVO_HAVE_SOFT_EXTENDED
// The same format in software, for platforms whose long double is not the x87 one (MSVC, ARM).
// Boost's cpp_bin_float of this size rounds correctly except in one case of addition, which the
// wrapper takes over: see Add in extended.cpp.
class SoftExtended {
public:
    using Backend = boost::multiprecision::cpp_bin_float_double_extended;

    SoftExtended() = default;
    template <class T>
    requires std::is_arithmetic_v<T> SoftExtended(T value)
        : m_value(value) {} // exact for every integer and double
    explicit SoftExtended(const Backend& value) : m_value(value) {}

    const Backend& backend() const { return m_value; }

    friend SoftExtended operator+(const SoftExtended& a, const SoftExtended& b) {
        return Add(a.m_value, b.m_value);
    }
    friend SoftExtended operator-(const SoftExtended& a, const SoftExtended& b) {
        return Add(a.m_value, -b.m_value);
    }
    friend SoftExtended operator*(const SoftExtended& a, const SoftExtended& b) {
        return SoftExtended(Backend(a.m_value * b.m_value));
    }
    friend SoftExtended operator/(const SoftExtended& a, const SoftExtended& b) {
        return SoftExtended(Backend(a.m_value / b.m_value));
    }
    friend SoftExtended operator-(const SoftExtended& a) {
        return SoftExtended(Backend(-a.m_value));
    }
    friend auto operator<=>(const SoftExtended& a, const SoftExtended& b) {
        return a.m_value < b.m_value    ? std::partial_ordering::less
               : b.m_value < a.m_value  ? std::partial_ordering::greater
               : a.m_value == b.m_value ? std::partial_ordering::equivalent
                                        : std::partial_ordering::unordered;
    }
    friend bool operator==(const SoftExtended& a, const SoftExtended& b) {
        return a.m_value == b.m_value;
    }
    friend SoftExtended sqrt(const SoftExtended& x) {
        return SoftExtended(Backend(boost::multiprecision::sqrt(x.m_value)));
    }
    friend SoftExtended ldexp(const SoftExtended& x, int exponent) {
        return SoftExtended(Backend(boost::multiprecision::ldexp(x.m_value, exponent)));
    }

private:
    static SoftExtended Add(const Backend& a, const Backend& b);

    Backend m_value;
};
#endif

#ifdef QUARVO_SOFT_EXTENDED
using Extended = SoftExtended;
#else
using Extended = long double;
#endif

#ifdef QUARVO_HAVE_SOFT_EXTENDED
} // namespace quarvo

template <>
struct std::numeric_limits<quarvo::SoftExtended>
    : public std::numeric_limits<quarvo::SoftExtended::Backend> {};

namespace quarvo {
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
