// What the sweep window draws and the table it shows, without a window.
#include "sweep/compare.h"
#include "sweep/plot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace quarvo::sweep {
namespace {

// The main window's default crystal, near enough: Rm 31 ohm at 13 MHz.
constexpr double kRm = 31.164, kLm = 29.9e-3, kCm = 5.0142e-15, kC0 = 2.2654e-12;

Sweep CrystalSweep(double from, double to, int points) {
    Sweep sweep;
    sweep.Name = "crystal.s1p";
    for (int i = 0; i < points; ++i) {
        const double f = from + (to - from) * i / (points - 1);
        sweep.Frequency.push_back(f);
        sweep.Z.push_back(CrystalImpedance(f, kRm, kLm, kCm, kC0));
        sweep.S.push_back(SFromImpedance(sweep.Z.back(), Fixture::Reflection, 50));
    }
    return sweep;
}

CircuitFit CrystalFit() {
    CircuitFit fit;
    fit.Status = FitStatus::Ok;
    fit.Rm = kRm;
    fit.Lm = kLm;
    fit.Cm = kCm;
    fit.C0 = kC0;
    fit.fs = 1 / (2 * std::numbers::pi * std::sqrt(kLm * kCm));
    fit.fa = fit.fs * std::sqrt(1 + kCm / kC0);
    fit.Q = 2 * std::numbers::pi * fit.fs * kLm / kRm;
    return fit;
}

TEST(GammaPhase, ReadsAsTheAnalyserInTheHelpPicture) {
    struct Case {
        Complex z;
        double degrees;
    };
    // Markers 2, 3 and 4 of the help picture (its readouts are rounded to 0.1 ohm), and the
    // other side of the series resonance.
    for (const Case& c : {Case{{31.2, 0.1}, 179.5}, Case{{32.6, 112.5}, 45.1},
                          Case{{123131.3, -2288.3}, 0.0}, Case{{31.2, -0.1}, -179.5}})
        EXPECT_NEAR(GammaPhaseDegrees(c.z), c.degrees, 0.15) << c.z;
    // Z = 50 (1 + j) gives Gamma = j / (2 + j), at 63.4 degrees.
    EXPECT_NEAR(GammaPhaseDegrees({50, 50}), std::atan2(2, 1) * 180 / std::numbers::pi, 1e-12);
}

TEST(MeasuredCurves, OnePointPerFrequencyWithTheImpedance) {
    const Sweep sweep = CrystalSweep(12.99e6, 13.02e6, 301);
    const SweepCurves curves = MeasuredCurves(sweep, 10, 50);
    ASSERT_EQ(curves.R.size(), 50u);
    ASSERT_EQ(curves.X.size(), 50u);
    ASSERT_EQ(curves.Phase.size(), 50u);
    for (std::size_t i = 0; i < 50; ++i) {
        EXPECT_DOUBLE_EQ(curves.R[i].x, sweep.Frequency[10 + i] / 1e6);
        EXPECT_EQ(curves.R[i].y, sweep.Z[10 + i].real());
        EXPECT_EQ(curves.X[i].y, sweep.Z[10 + i].imag());
        EXPECT_EQ(curves.Phase[i].y, GammaPhaseDegrees(sweep.Z[10 + i]));
        EXPECT_EQ(curves.R[i].NewLine, i == 0);
    }
}

TEST(MeasuredCurves, PhaseBreaksWhereItWrapsAndEveryCurveAroundABadPoint) {
    Sweep sweep;
    sweep.Frequency = {1e6, 2e6, 3e6, 4e6, 5e6, 6e6};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Through the series resonance below 50 ohm the phase jumps from -180 to +180 degrees.
    sweep.Z = {{31, -5}, {31, -0.1}, {31, 0.1}, {nan, 0}, {31, 5}, {31, 10}};
    const SweepCurves curves = MeasuredCurves(sweep, 0, sweep.Frequency.size());
    ASSERT_EQ(curves.Phase.size(), 5u);
    const bool phaseBreaks[] = {true, false, true, true, false};
    const bool otherBreaks[] = {true, false, false, true, false};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(curves.Phase[i].NewLine, phaseBreaks[i]) << i;
        EXPECT_EQ(curves.R[i].NewLine, otherBreaks[i]) << i;
        EXPECT_EQ(curves.X[i].NewLine, otherBreaks[i]) << i;
    }
    EXPECT_EQ(curves.R[3].x, 5.0); // the point without a value is left out
}

TEST(ModelCurves, TheFittedCircuitWithItsResonancesIncluded) {
    const CircuitFit fit = CrystalFit();
    const SweepCurves curves = ModelCurves(fit, {12.99e6, 13.02e6}, 100);
    ASSERT_EQ(curves.R.size(), 103u);
    bool seriesSeen = false, parallelSeen = false;
    for (std::size_t i = 0; i < curves.R.size(); ++i) {
        const double f = curves.R[i].x * 1e6;
        if (i > 0) {
            EXPECT_GT(curves.R[i].x, curves.R[i - 1].x);
        }
        const Complex z = CrystalImpedance(f, kRm, kLm, kCm, kC0);
        EXPECT_NEAR(curves.R[i].y, z.real(), 1e-9 * std::abs(z));
        EXPECT_NEAR(curves.X[i].y, z.imag(), 1e-9 * std::abs(z));
        seriesSeen |= std::abs(f - fit.fs) < 1e-3;
        parallelSeen |= std::abs(f - fit.fa) < 1e-3;
    }
    EXPECT_TRUE(seriesSeen);
    EXPECT_TRUE(parallelSeen);

    CircuitFit failed = fit;
    failed.Status = FitStatus::NoResonance;
    failed.Error = "no resonance in the sweep";
    EXPECT_TRUE(ModelCurves(failed, {12.99e6, 13.02e6}, 100).R.empty());
}

TEST(Scales, FrequencyInWholeStepsAroundTheRange) {
    struct Case {
        double from, to; // Hz
        double min, max, step;
        int decimals;
    };
    const Case cases[] = {
        {12.99625e6, 12.99695e6, 12.9962, 12.9970, 0.0002, 4},
        {12.99e6, 13.02e6, 12.99, 13.02, 0.005, 3},
        {1e6, 200e6, 0, 200, 50, 0},
        {32.7e3, 32.8e3, 0.03270, 0.03280, 0.00002, 5},
    };
    for (const Case& c : cases) {
        const PlotScale scale = FrequencyScale({c.from, c.to});
        EXPECT_NEAR(scale.TickStep, c.step, 1e-12) << c.from;
        EXPECT_NEAR(scale.Min, c.min, 1e-9) << c.from;
        EXPECT_NEAR(scale.Max, c.max, 1e-9) << c.from;
        EXPECT_EQ(scale.Decimals, c.decimals) << c.from;
        // A nice number may lie a rounding hair inside the range, as the C libraries differ.
        EXPECT_LE(scale.Min, c.from / 1e6 + 1e-9 * scale.TickStep);
        EXPECT_GE(scale.Max, c.to / 1e6 - 1e-9 * scale.TickStep);
    }
}

TEST(Scales, OhmSymmetricInEightStepsAndPhaseInStepsOf45) {
    struct Case {
        double largest, step;
        int decimals;
    };
    for (const Case& c : {Case{112.5, 50, 0}, Case{100, 25, 0}, Case{123131.3, 50000, 0},
                          Case{0.3, 0.1, 1}, Case{7, 2, 0}}) {
        const PlotScale scale = OhmScale(c.largest);
        EXPECT_DOUBLE_EQ(scale.TickStep, c.step) << c.largest;
        EXPECT_DOUBLE_EQ(scale.Max, 4 * c.step);
        EXPECT_DOUBLE_EQ(scale.Min, -4 * c.step);
        EXPECT_EQ(scale.Decimals, c.decimals);
    }
    const PlotScale phase = PhaseScale();
    EXPECT_EQ((phase.Max - phase.Min) / phase.TickStep, 8);
    EXPECT_EQ(phase.Min, -180);
}

TEST(Views, SeriesResonanceCentresTheBandOfPointsOneAndThree) {
    SweepAnalysis analysis;
    analysis.Sweeps = {CrystalSweep(12.99e6, 13.02e6, 3001),
                       CrystalSweep(12.996e6, 12.9972e6, 401)};
    auto& points = analysis.Points.Points;
    points[0] = {true, 12.99625e6, 30, -50};
    points[1] = {true, 12.99660e6, 31, 0};
    points[2] = {true, 12.99695e6, 32, 50};
    const PlotRange series = ViewRange(analysis, PlotView::SeriesResonance);
    // 12.9959 to 12.9973 MHz, clamped to the narrow sweep, which holds the resonance.
    EXPECT_NEAR(series.FromHz, 12.996e6, 1e-3);
    EXPECT_NEAR(series.ToHz, 12.9972e6, 1e-3);
    analysis.Sweeps.pop_back();
    const PlotRange single = ViewRange(analysis, PlotView::SeriesResonance);
    EXPECT_NEAR(single.FromHz, 12.9959e6, 1e-3);
    EXPECT_NEAR(single.ToHz, 12.9973e6, 1e-3);
    const PlotRange whole = ViewRange(analysis, PlotView::WholeSweep);
    EXPECT_EQ(whole.FromHz, 12.99e6);
    EXPECT_EQ(whole.ToHz, 13.02e6);

    // Without points 1 and 3 the fitted bandwidth sets the width.
    points[0].Found = points[2].Found = false;
    analysis.Fit = CrystalFit();
    const PlotRange fitted = ViewRange(analysis, PlotView::SeriesResonance);
    const double bandwidth = analysis.Fit.fs / analysis.Fit.Q;
    EXPECT_NEAR(fitted.FromHz, 12.99660e6 - 2 * bandwidth, 1e-3);
    EXPECT_NEAR(fitted.ToHz, 12.99660e6 + 2 * bandwidth, 1e-3);
}

TEST(Views, PointsToDrawReachOneNeighbourBeyondEachEdge) {
    Sweep sweep;
    sweep.Frequency = {1, 2, 3, 4, 5, 6};
    struct Case {
        double from, to;
        std::size_t first, count;
    };
    for (const Case& c :
         {Case{2.5, 4.5, 1, 4}, Case{0, 10, 0, 6}, Case{3, 4, 1, 4}, Case{3.2, 3.4, 2, 2}}) {
        const IndexSpan span = PointsToDraw(sweep, {c.from, c.to});
        EXPECT_EQ(span.First, c.first) << c.from;
        EXPECT_EQ(span.Count, c.count) << c.from;
    }
    EXPECT_EQ(NearestIndex(sweep, 2.4), 1u);
    EXPECT_EQ(NearestIndex(sweep, 2.6), 2u);
    EXPECT_EQ(NearestIndex(sweep, -5), 0u);
    EXPECT_EQ(NearestIndex(sweep, 50), 5u);
}

TEST(Readout, FrequencyResistanceReactanceAndPhase) {
    Sweep sweep;
    sweep.Name = "narrow.s1p";
    sweep.Frequency = {12996612.0};
    sweep.Z = {{31.2, 0.1}};
    const auto texts = PointReadout(sweep, 0, false);
    EXPECT_EQ(texts[0], "12.996612 MHz");
    EXPECT_EQ(texts[1], "R 31.2 ohm   X 0.1 ohm   phase 179.6 deg");
    EXPECT_EQ(PointReadout(sweep, 0, true)[1],
              "R 31.2 ohm   X 0.1 ohm   phase 179.6 deg   (narrow.s1p)");
}

TEST(Comparison, FitInTheMainWindowsUnitsWithTheDifferenceInPercent) {
    const CircuitFit fit = CrystalFit();
    TMotionalParameters fourPoint{.Rm = kRm,
                                  .Cm = kCm * 1e15 * 1.2,
                                  .Lm = kLm * 1e3 / 1.2,
                                  .fs = fit.fs,
                                  .Q = fit.Q * 0.5,
                                  .fa = fit.fa,
                                  .C0 = 0};
    const auto rows = CompareWithFourPoint(fit, fourPoint);
    ASSERT_EQ(rows.size(), 7u);
    const char* names[] = {"Rm", "Lm", "Cm", "C0", "fs", "fa", "Q"};
    const char* units[] = {"ohm", "mH", "fF", "pF", "Hz", "Hz", ""};
    const double fits[] = {kRm, kLm * 1e3, kCm * 1e15, kC0 * 1e12, fit.fs, fit.fa, fit.Q};
    const double differences[] = {0, 100 * (1 / 1.2 - 1), 20, -100, 0, 0, -50};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].Name, names[i]);
        EXPECT_EQ(rows[i].Unit, units[i]);
        EXPECT_NEAR(rows[i].Fit, fits[i], 1e-12 * fits[i]) << names[i];
        ASSERT_TRUE(rows[i].DifferencePercent) << names[i];
        EXPECT_NEAR(*rows[i].DifferencePercent, differences[i], 1e-9) << names[i];
    }
    EXPECT_EQ(DifferenceText(-16.66666666), "-16.6667");
    EXPECT_EQ(DifferenceText(20), "+20.0000");
    EXPECT_EQ(DifferenceText(-0.00001), "-0.0000");

    const std::string text = ComparisonText(rows, fit, "");
    EXPECT_EQ(text.substr(0, text.find('\n')), "\tFit\tFour-point\tDifference, %");
    EXPECT_NE(text.find("\nRm, ohm\t31.164000\t31.164000\t+0.0000\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nQ\t"), std::string::npos);
    EXPECT_NE(text.find(kCentreFrequencyNote), std::string::npos);
    EXPECT_EQ(text.find("Four-point:"), std::string::npos);
}

TEST(Comparison, WithoutFourPointResultsTheirColumnsStayEmptyAndTheReasonIsGiven) {
    const CircuitFit fit = CrystalFit();
    const auto rows = CompareWithFourPoint(fit, std::nullopt);
    for (const ComparisonRow& row : rows) {
        EXPECT_FALSE(row.FourPoint);
        EXPECT_FALSE(row.DifferencePercent);
    }
    const std::string text = ComparisonText(rows, fit, "Rs 81.2 ohm is above 70.7 ohm");
    EXPECT_NE(text.find("\nRm, ohm\t31.164000\t\t\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Four-point: Rs 81.2 ohm is above 70.7 ohm\n"), std::string::npos);
}

} // namespace
} // namespace quarvo::sweep
