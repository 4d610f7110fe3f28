#include "sweep/portable_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

namespace quarvo::sweep::portable {
namespace {

// Within `units` steps of the double nearest the C library's answer.
void ExpectNear(double actual, double expected, double units) {
    EXPECT_LE(std::abs(actual - expected),
              units * (std::nextafter(std::abs(expected), HUGE_VAL) - std::abs(expected)))
        << std::hexfloat << actual << " vs " << expected;
}

TEST(PortableMath, WholeQuarterTurnsAreExact) {
    const struct {
        double Degrees, Sin, Cos;
    } cases[] = {{0, 0, 1},    {90, 1, 0},    {180, 0, -1}, {270, -1, 0}, {360, 0, 1},
                 {-90, -1, 0}, {-180, 0, -1}, {450, 1, 0},  {720, 0, 1},  {-270, 1, 0}};
    for (const auto& c : cases) {
        const TSinCos angle = SinCosDegrees(c.Degrees);
        EXPECT_EQ(angle.Sin, c.Sin) << c.Degrees;
        EXPECT_EQ(angle.Cos, c.Cos) << c.Degrees;
    }
    EXPECT_TRUE(std::isnan(SinCosDegrees(INFINITY).Sin));
}

TEST(PortableMath, AgreesWithTheCLibrary) {
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> degrees(-720, 720);
    std::uniform_real_distribution<double> decibels(-200, 60);
    std::uniform_real_distribution<double> exponent(-700, 700);
    for (int i = 0; i < 20000; ++i) {
        const double d = degrees(random);
        const TSinCos angle = SinCosDegrees(d);
        // Against the library's sin and cos of the same angle reduced by whole turns, absolute
        // near zero crossings, where the reduced angle itself carries the error.
        const double radians = std::remainder(d, 360.0) * (std::numbers::pi / 180);
        EXPECT_NEAR(angle.Sin, std::sin(radians), 4e-16) << d;
        EXPECT_NEAR(angle.Cos, std::cos(radians), 4e-16) << d;
        const double db = decibels(random);
        // pow(10, db / 20) in double would carry the rounding of db / 20, magnified.
        ExpectNear(FromDecibels(db),
                   static_cast<double>(std::pow(10.0L, static_cast<long double>(db) / 20)), 2);
        const double x = exponent(random);
        ExpectNear(Exp(x), std::exp(x), 2);
    }
    EXPECT_EQ(Exp(0), 1.0);
    EXPECT_EQ(FromDecibels(0), 1.0);
    EXPECT_EQ(Exp(1000), HUGE_VAL);
    EXPECT_EQ(Exp(-1000), 0.0);
}

} // namespace
} // namespace quarvo::sweep::portable
