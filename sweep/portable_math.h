// Elementary functions from the basic operations alone, which IEEE arithmetic rounds the same
// everywhere. The C libraries' sin, cos, exp and pow differ in the last place from one system to
// the next (glibc against MinGW's), and quarvo-batch must print the same digits on each.
#pragma once

#include <cmath>
#include <limits>

namespace quarvo::sweep::portable {

// e^(x + tail), tail much smaller than x, within about two units in the last place.
inline double Exp(double x, double tail = 0) {
    if (std::isnan(x))
        return x;
    if (x > 709.8)
        return HUGE_VAL;
    if (x < -745.2)
        return 0.0;
    // x = k ln 2 + r with |r| <= ln 2 / 2; ln 2 is split so that k times its upper part is exact.
    constexpr double kInvLn2 = 1.44269504088896338700;
    constexpr double kLn2Hi = 6.93147180369123816490e-01;
    constexpr double kLn2Lo = 1.90821492927058770002e-10;
    const double k = std::nearbyint(x * kInvLn2);
    const double r = ((x - k * kLn2Hi) + tail) - k * kLn2Lo;
    // Taylor series in Horner form; the first term left out is below 2^-60 of the sum.
    double sum = 1;
    for (int n = 15; n >= 1; --n)
        sum = 1 + sum * r / n;
    return std::ldexp(sum, static_cast<int>(k));
}

// 10^(decibels / 20), the magnitude of a value given in dB. The product with ln(10) / 20 is
// carried exactly (Dekker's product), since its rounding error would grow with the exponent.
inline double FromDecibels(double decibels) {
    constexpr double kHi = 0.11512925464970228; // ln(10) / 20 = kHi + kLo
    constexpr double kLo = 5.7995642524661006e-18;
    if (!(std::abs(decibels) < 1e6))
        return Exp(decibels * kHi);
    // Each factor split into halves of 26 bits, whose products are exact.
    const auto split = [](double a, double& high, double& low) {
        const double t = 134217729.0 * a; // 2^27 + 1
        high = t - (t - a);
        low = a - high;
    };
    double dHigh = 0, dLow = 0, kHigh = 0, kLow = 0;
    split(decibels, dHigh, dLow);
    split(kHi, kHigh, kLow);
    const double product = decibels * kHi;
    const double error =
        ((dHigh * kHigh - product) + dHigh * kLow + dLow * kHigh) + dLow * kLow; // exact
    return Exp(product, error + decibels * kLo);
}

struct TSinCos {
    double Sin;
    double Cos;
};

// Sine and cosine of an angle in degrees: whole quarter turns are taken out exactly, so 90 and
// 180 degrees give exact zeros and ones.
inline TSinCos SinCosDegrees(double degrees) {
    if (!std::isfinite(degrees))
        return {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};
    const double turn = std::fmod(degrees, 360.0); // exact
    const double quarters = std::nearbyint(turn / 90);
    constexpr double kRadiansPerDegree = 0.017453292519943295769;
    const double r = (turn - quarters * 90) * kRadiansPerDegree; // |r| <= pi / 4
    const double r2 = r * r;
    // Taylor series in Horner form up to r^17 and r^18: the next terms are below 2^-56.
    double sine = 1;
    double cosine = 1;
    for (int n = 8; n >= 1; --n)
        sine = 1 - sine * r2 / ((2 * n) * (2 * n + 1));
    sine *= r;
    for (int n = 9; n >= 1; --n)
        cosine = 1 - cosine * r2 / ((2 * n - 1) * (2 * n));
    switch ((static_cast<int>(quarters) % 4 + 4) % 4) {
    case 1:
        return {cosine, -sine};
    case 2:
        return {-sine, -cosine};
    case 3:
        return {-cosine, sine};
    default:
        return {sine, cosine};
    }
}

} // namespace quarvo::sweep::portable
