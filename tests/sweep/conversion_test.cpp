/*
 * Checks the impedance and S-parameter conversions of both fixtures. A round trip through
 * SFromImpedance and ImpedanceFromS must give each impedance back. ProcedureGamma's phase must
 * match the analyser readouts. A short in series-through must give exactly 1, and a matched load
 * in reflection exactly 0.
 */
#include "sweep/sweep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace quarvo::sweep {
namespace {

struct ConversionCase {
    Fixture fixture;
    double referenceOhm;
    Complex z;
};

class Conversion : public testing::TestWithParam<ConversionCase> {};

TEST_P(Conversion, ImpedanceSurvivesTheRoundTrip) {
    const auto& c = GetParam();
    const Complex z =
        ImpedanceFromS(SFromImpedance(c.z, c.fixture, c.referenceOhm), c.fixture, c.referenceOhm);
    // The tolerance scales with |z|: about 1.2e-4 ohm for the 123 kohm case and about 3e-8 ohm for
    // the 31 ohm one.
    EXPECT_NEAR(z.real(), c.z.real(), 1e-9 * std::abs(c.z));
    EXPECT_NEAR(z.imag(), c.z.imag(), 1e-9 * std::abs(c.z));
}

INSTANTIATE_TEST_SUITE_P(BothFixtures, Conversion,
                         testing::Values(ConversionCase{Fixture::Reflection, 50, {31.2, 0.1}},
                                         ConversionCase{Fixture::Reflection, 75, {32.6, 112.5}},
                                         ConversionCase{Fixture::Series, 50, {123131.3, -2288.3}},
                                         ConversionCase{Fixture::Series, 50, {5, -1e4}}));

TEST(ProcedureGamma, PhasesOfTheHelpPictureReadouts) {
    // The analyser shows the phase of the reflection against 50 ohm, not of the impedance.
    const auto degrees = [](Complex z) {
        return std::arg(ProcedureGamma(z)) * 180 / std::numbers::pi;
    };
    // In (32.6+112.5j-50)/(32.6+112.5j+50) the numerator lies at 98.8 deg and the denominator at
    // 53.7 deg, which gives 45.1 deg.
    EXPECT_NEAR(degrees({32.6, 112.5}), 45.1, 0.05);
    EXPECT_NEAR(degrees({31.2, 0.1}), 179.5, 0.15); // the readout rounds R and X
    EXPECT_NEAR(degrees({123131.3, -2288.3}), 0.0, 0.05);
}

TEST(SFromImpedance, SeriesThroughOfAShortPassesEverything) {
    EXPECT_EQ(SFromImpedance({0, 0}, Fixture::Series, 50), Complex(1, 0));
    EXPECT_EQ(SFromImpedance({50, 0}, Fixture::Reflection, 50), Complex(0, 0));
}

} // namespace
} // namespace quarvo::sweep
