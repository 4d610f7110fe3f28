// What the sweep window draws in each view, without a window.
#include "sweep/plot.h"
#include "synthetic_crystal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>

namespace quarvo::sweep {
namespace {

// The main window's default crystal, near enough: Rm 31 ohm at 13 MHz.
constexpr double kRm = 31.164, kLm = 29.9e-3, kCm = 5.0142e-15, kC0 = 2.2654e-12;

// Builds a reflection sweep of evenly spaced points from `from` to `to`, with `points` at least 2
// since the step divides by points - 1. For 12.99 to 13.02 MHz with 301 points the step is 30 kHz
// / 300 = 100 Hz, so index 17 lies at 12.9917 MHz.
Sweep CrystalSweep(double from, double to, int points) {
    Sweep sweep;
    sweep.Name = "crystal.s1p";
    for (int i = 0; i < points; ++i) {
        const double f = from + (to - from) * i / (points - 1);
        sweep.Frequency.push_back(f);
        sweep.Z.push_back(CrystalImpedance(f, kRm, kLm, kCm, kC0));
        // S comes from the exact Z in the reflection fixture against 50 ohm, so Z and S of each
        // point agree; the sweep's fixture field keeps its default.
        sweep.S.push_back(SFromImpedance(sweep.Z.back(), Fixture::Reflection, 50));
    }
    return sweep;
}

// An Ok fit whose fs, fa and Q follow from the four circuit values. For the default crystal: fs is
// about 13.00 MHz, Q about 78,000 (bandwidth fs / Q near 166 Hz), and fa = fs * sqrt(1 + Cm / C0)
// about 14.4 kHz higher, so both resonances fall inside 12.99 to 13.02 MHz.
CircuitFit FitOf(double Rm, double Lm, double Cm, double C0) {
    CircuitFit fit;
    fit.Status = FitStatus::Ok;
    fit.Rm = Rm;
    fit.Lm = Lm;
    fit.Cm = Cm;
    fit.C0 = C0;
    fit.fs = 1 / (2 * std::numbers::pi * std::sqrt(Lm * Cm));
    fit.fa = fit.fs * std::sqrt(1 + Cm / C0);
    fit.Q = 2 * std::numbers::pi * fit.fs * Lm / Rm;
    return fit;
}

CircuitFit CrystalFit() {
    return FitOf(kRm, kLm, kCm, kC0);
}

// A sweep of a synthetic crystal in a fixture, with complex Gaussian noise on S.
Sweep Measured(const synthetic::Crystal& crystal, double from, double to, int points,
               Fixture fixture, double noise) {
    // Fixed seed, so the noise and every expectation built on it repeat from run to run.
    std::mt19937_64 rng(7);
    std::normal_distribution<double> gauss(0, noise);
    Sweep sweep;
    sweep.Name = fixture == Fixture::Series ? "fork.s2p" : "crystal.s1p";
    sweep.fixture = fixture;
    for (double f : synthetic::Uniform(from, to, points)) {
        // Noise goes onto S before Z is derived from it, so where |S| is small, as far from a
        // series-through resonance, Z swings widely.
        const Complex s =
            SFromImpedance(crystal.Z(f), fixture, 50) + Complex(gauss(rng), gauss(rng));
        sweep.Frequency.push_back(f);
        sweep.S.push_back(s);
        sweep.Z.push_back(ImpedanceFromS(s, fixture, 50));
    }
    return sweep;
}

// Gamma is taken against 50 ohm. For Z = 31.2 + j0.1 it is (-18.8 + j0.1) / (81.2 + j0.1), at
// 179.70 - 0.07 = 179.6 degrees, within 0.15 of the picture's 179.5.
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

// Each view's curves: which traces on which scale, and their values at one sweep point.
TEST(MeasuredCurves, EachViewPlotsItsTracesOnePointPerFrequency) {
    // 100 Hz steps; the span {10, 50} below takes sweep indices 10 to 59, so plotted point 7 is
    // sweep index 17.
    const Sweep sweep = CrystalSweep(12.99e6, 13.02e6, 301);
    struct Case {
        ChartView view;
        std::vector<Trace> traces;
        std::vector<int> axes;
    };
    const Case cases[] = {
        {ChartView::Analyser, {Trace::R, Trace::X, Trace::GammaPhase}, {0, 0, 1}},
        {ChartView::Impedance, {Trace::ZMagnitude, Trace::ZPhase}, {0, 1}},
        {ChartView::WholeSweep, {Trace::ZMagnitude, Trace::ZPhase}, {0, 1}},
        {ChartView::Transmission, {Trace::SMagnitude, Trace::SPhase}, {0, 1}},
        {ChartView::Smith, {Trace::Gamma}, {0}},
    };
    for (const Case& c : cases) {
        const std::vector<Curve> curves = MeasuredCurves(sweep, c.view, {10, 50});
        // Each view's traces come in a fixed order; Axis 1 is the right-hand scale used by the
        // phase traces.
        ASSERT_EQ(curves.size(), c.traces.size());
        for (std::size_t k = 0; k < curves.size(); ++k) {
            EXPECT_EQ(curves[k].trace, c.traces[k]);
            EXPECT_EQ(curves[k].Axis, c.axes[k]);
            ASSERT_EQ(curves[k].Points.size(), 50u);
            EXPECT_EQ(curves[k].Points[7].Index, 17u);
        }
    }
    const std::size_t i = 17;
    const Complex z = sweep.Z[i];
    // The reflection coefficient against 50 ohm, the same reference the views use.
    const Complex gamma = (z - 50.0) / (z + 50.0);
    const auto at = [&](ChartView view, std::size_t curve) {
        return MeasuredCurves(sweep, view, {10, 50})[curve].Points[7];
    };
    EXPECT_EQ(at(ChartView::Analyser, 0).x, sweep.Frequency[i]);
    // R and X are plotted as they stand, so exact equality holds; the other traces are derived and
    // compared within a tolerance.
    EXPECT_EQ(at(ChartView::Analyser, 0).y, z.real());
    EXPECT_EQ(at(ChartView::Analyser, 1).y, z.imag());
    EXPECT_NEAR(at(ChartView::Analyser, 2).y, std::arg(gamma) * 180 / std::numbers::pi, 1e-9);
    // The |Z| view plots log10 |Z|, the axis itself carrying the log scale.
    EXPECT_NEAR(at(ChartView::Impedance, 0).y, std::log10(std::abs(z)), 1e-12);
    EXPECT_NEAR(at(ChartView::Impedance, 1).y, std::arg(z) * 180 / std::numbers::pi, 1e-9);
    // S magnitude in dB is 20 log10 |S|.
    EXPECT_NEAR(at(ChartView::Transmission, 0).y, 20 * std::log10(std::abs(sweep.S[i])), 1e-9);
    EXPECT_NEAR(at(ChartView::Smith, 0).x, gamma.real(), 1e-12);
    EXPECT_NEAR(at(ChartView::Smith, 0).y, gamma.imag(), 1e-12);
}

// Between indices 1 and 2 gamma passes from just below -180 to just above +180 degrees; index 3
// has a NaN resistance and is dropped, leaving five plotted points.
TEST(MeasuredCurves, PhaseBreaksWhereItWrapsAndEveryCurveAroundABadPoint) {
    Sweep sweep;
    sweep.Frequency = {1e6, 2e6, 3e6, 4e6, 5e6, 6e6};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Through the series resonance below 50 ohm the phase jumps from -180 to +180 degrees.
    sweep.Z = {{31, -5}, {31, -0.1}, {31, 0.1}, {nan, 0}, {31, 5}, {31, 10}};
    const std::vector<Curve> curves = MeasuredCurves(sweep, ChartView::Analyser, {0, 6});
    ASSERT_EQ(curves[2].Points.size(), 5u);
    // Point 0 starts every curve; point 2 breaks only the phase, at its wrap; point 3 (sweep index
    // 4) breaks every curve because the point before it was dropped.
    const bool phaseBreaks[] = {true, false, true, true, false};
    const bool otherBreaks[] = {true, false, false, true, false};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(curves[2].Points[i].NewLine, phaseBreaks[i]) << i;
        EXPECT_EQ(curves[0].Points[i].NewLine, otherBreaks[i]) << i;
        EXPECT_EQ(curves[1].Points[i].NewLine, otherBreaks[i]) << i;
    }
    EXPECT_EQ(curves[0].Points[3].x, 5e6); // the point without a value is left out
    // Index keeps the sweep position, so a plotted point can be traced back to its sample after a
    // drop.
    EXPECT_EQ(curves[0].Points[3].Index, 4u);
    // No line joins a phase across its wrap in any view: a jump over 180 degrees starts anew.
    for (ChartView view : kChartViews)
        for (const Curve& curve : MeasuredCurves(sweep, view, {0, 6}))
            for (std::size_t k = 1; k < curve.Points.size(); ++k)
                if (curve.Axis == 1 && !curve.Points[k].NewLine) {
                    // Checked on every right-hand curve of every view: consecutive joined phase
                    // values never differ by more than 180 degrees.
                    EXPECT_LE(std::abs(curve.Points[k].y - curve.Points[k - 1].y), 180);
                }
}

// The model is drawn with 100 points over the range, placed more densely near fs and with fs and
// fa themselves included.
TEST(ModelCurves, TheFittedCircuitWithItsResonancesIncluded) {
    const CircuitFit fit = CrystalFit();
    const Sweep like = CrystalSweep(12.99e6, 13.02e6, 11);
    const std::vector<Curve> curves =
        ModelCurves(fit, like, ChartView::Analyser, {12.99e6, 13.02e6}, 100);
    ASSERT_EQ(curves.size(), 3u);
    const std::vector<PlotPoint>& r = curves[0].Points;
    bool seriesSeen = false, parallelSeen = false;
    std::size_t nearSeries = 0;
    for (std::size_t i = 0; i < r.size(); ++i) {
        if (i > 0) {
            EXPECT_GT(r[i].x, r[i - 1].x);
        }
        // kModelPoint marks points that belong to no sweep sample.
        EXPECT_EQ(r[i].Index, kModelPoint);
        const Complex z = CrystalImpedance(r[i].x, kRm, kLm, kCm, kC0);
        // Tolerance relative to |Z|, since Z runs from tens of ohms at fs to very large values
        // near fa.
        EXPECT_NEAR(r[i].y, z.real(), 1e-9 * std::abs(z));
        EXPECT_NEAR(curves[1].Points[i].y, z.imag(), 1e-9 * std::abs(z));
        // Exact comparison: the resonance frequencies must be inserted as they are, not
        // approximated by a grid step.
        seriesSeen |= r[i].x == fit.fs;
        parallelSeen |= r[i].x == fit.fa;
        // Counts points within one bandwidth (about 166 Hz) of fs; the bool adds 0 or 1.
        nearSeries += std::abs(r[i].x - fit.fs) < fit.fs / fit.Q;
    }
    EXPECT_TRUE(seriesSeen);
    EXPECT_TRUE(parallelSeen);
    // Even steps of 300 Hz would put one point in the bandwidth of 166 Hz; the fine ones 60.
    EXPECT_GT(nearSeries, 50u);

    // A fit that did not succeed yields no model curves at all.
    CircuitFit failed = fit;
    failed.Status = FitStatus::NoResonance;
    failed.Error = "no resonance in the sweep";
    EXPECT_TRUE(ModelCurves(failed, like, ChartView::Analyser, {12.99e6, 13.02e6}, 100).empty());
}

TEST(ModelCurves, TransmissionInTheFixtureOfTheSweep) {
    const CircuitFit fit = CrystalFit();
    Sweep like = CrystalSweep(12.99e6, 13.02e6, 11);
    like.fixture = Fixture::Series;
    like.ReferenceOhm = 12.5;
    const std::vector<Curve> curves =
        ModelCurves(fit, like, ChartView::Transmission, {12.99e6, 13.02e6}, 10);
    for (const PlotPoint& p : curves[0].Points) {
        const Complex s =
            SFromImpedance(CrystalImpedance(p.x, kRm, kLm, kCm, kC0), Fixture::Series, 12.5);
        EXPECT_NEAR(p.y, 20 * std::log10(std::abs(s)), 1e-9);
    }
}

// Points 1 and 3 sit 350 Hz either side of point 2 at 12.9966 MHz; the view spans twice their
// separation about point 2, 12.9959 to 12.9973 MHz.
TEST(Views, SeriesResonanceCentresTheBandOfPointsOneAndThree) {
    SweepAnalysis analysis;
    analysis.Sweeps = {CrystalSweep(12.99e6, 13.02e6, 3001),
                       CrystalSweep(12.996e6, 12.9972e6, 401)};
    auto& points = analysis.Points.Points;
    points[0] = {true, 12.99625e6, 30, -50};
    points[1] = {true, 12.99660e6, 31, 0};
    points[2] = {true, 12.99695e6, 32, 50};
    // With two sweeps the range is clamped to the narrow one, 12.996 to 12.9972 MHz, because it
    // holds the resonance.
    const PlotRange series = ViewRange(analysis, ChartView::Analyser);
    // 12.9959 to 12.9973 MHz, clamped to the narrow sweep, which holds the resonance.
    EXPECT_NEAR(series.FromHz, 12.996e6, 1e-3);
    EXPECT_NEAR(series.ToHz, 12.9972e6, 1e-3);
    analysis.Sweeps.pop_back();
    // With one sweep the 12.9959 to 12.9973 MHz band lies inside it and stays unclamped.
    const PlotRange single = ViewRange(analysis, ChartView::Transmission);
    EXPECT_NEAR(single.FromHz, 12.9959e6, 1e-3);
    EXPECT_NEAR(single.ToHz, 12.9973e6, 1e-3);
    // These views ignore the measuring points and show the whole sweep.
    for (ChartView view : {ChartView::WholeSweep, ChartView::Smith}) {
        const PlotRange whole = ViewRange(analysis, view);
        EXPECT_EQ(whole.FromHz, 12.99e6);
        EXPECT_EQ(whole.ToHz, 13.02e6);
    }

    // Without points 1 and 3 the fitted bandwidth sets the width, about the fitted fs.
    points[0].Found = points[2].Found = false;
    // Without points 1 and 3 the range becomes fs +/- 2 fs / Q, about +/- 332 Hz here.
    analysis.Fit = CrystalFit();
    const PlotRange fitted = ViewRange(analysis, ChartView::Impedance);
    const double fs = analysis.Fit.fs, bandwidth = fs / analysis.Fit.Q;
    EXPECT_NEAR(fitted.FromHz, fs - 2 * bandwidth, 1e-3);
    EXPECT_NEAR(fitted.ToHz, fs + 2 * bandwidth, 1e-3);

    // Point 2 far from the fitted resonance (X crossing 0 in the noise of a weak S21): the fit
    // wins; so it does over points 1 and 3 that lie away from it.
    points[1].Frequency = 13.011e6;
    // Point 2 now lies about 13 kHz above fs, far outside the fitted bandwidth, so the fitted
    // range is kept.
    EXPECT_NEAR(ViewRange(analysis, ChartView::Analyser).FromHz, fs - 2 * bandwidth, 1e-3);
    points[0] = {true, 13.0105e6, 30, -50};
    points[2] = {true, 13.0115e6, 32, 50};
    // Points 1 and 3 moved near 13.011 MHz are overruled by the fit in the same way.
    EXPECT_NEAR(ViewRange(analysis, ChartView::Analyser).ToHz, fs + 2 * bandwidth, 1e-3);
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
}

// The default view and the S names depend only on the fixture: S21 for series-through, S11 for
// reflection.
TEST(Views, SeriesThroughOpensOnTransmissionAndReflectionOnTheAnalysersView) {
    EXPECT_EQ(DefaultView(Fixture::Reflection), ChartView::Analyser);
    EXPECT_EQ(DefaultView(Fixture::Series), ChartView::Transmission);
    EXPECT_EQ(ViewName(ChartView::Transmission, Fixture::Series), "|S21| in dB and phase");
    EXPECT_EQ(ViewName(ChartView::Transmission, Fixture::Reflection), "|S11| in dB and phase");
    EXPECT_EQ(TraceName(Trace::SPhase, Fixture::Series), "phase of S21");
}

// A tuning fork in series-through: far from the resonance its S21 sinks into the noise, and R
// and X from it swing over megohms. The default scales follow the fitted circuit instead.
TEST(DefaultRect, ATuningForkInSeriesThroughIsScaledToItsResonance) {
    const synthetic::Crystal fork = synthetic::Crystal::Make(32768, 35000, 3.0, 1.3);
    SweepAnalysis analysis;
    // Series-through with noise 1e-3 on S21, which off resonance buries the small S21 and makes R
    // and X from it very large.
    analysis.Sweeps = {Measured(fork, 32700, 32900, 4001, Fixture::Series, 1e-3)};
    const synthetic::Branch& b = fork.Branches[0];
    analysis.Fit = FitOf(b.Rm, b.Lm, b.Cm, fork.C0);
    const PlotRange range = ViewRange(analysis, ChartView::Analyser);
    // Largest |R| or |X| among the points drawn in the view's range, to show the noise would
    // dominate a scale fitted to data.
    double noisiest = 0;
    for (const Curve& curve : MeasuredCurves(analysis.Sweeps[0], ChartView::Analyser,
                                             PointsToDraw(analysis.Sweeps[0], range)))
        if (curve.Axis == 0)
            for (const PlotPoint& p : curve.Points)
                noisiest = std::max(noisiest, std::abs(p.y));

    const ViewRect rect = DefaultRect(analysis, ChartView::Analyser);
    EXPECT_GT(rect.YMax, 35000);          // R at the resonance
    EXPECT_LT(rect.YMax, 5 * 35000);      // X four bandwidths off
    EXPECT_GT(noisiest, 1.3 * rect.YMax); // the noise would have set the scale
    // Tick count and symmetric limits show the analyser's left scale is centred on zero.
    const ChartAxes axes = AxesFor(ChartView::Analyser, Fixture::Series, rect, {}, true);
    EXPECT_EQ(axes.Y.Caption, "R, X, k\u03A9");
    EXPECT_EQ(axes.Y.Ticks.size(), 9u);
    EXPECT_EQ(axes.Y.Min, -axes.Y.Max);
    // |S21| in dB: the peak near -51 dB within the scale.
    const ViewRect db = DefaultRect(analysis, ChartView::Transmission);
    // In series-through at 50 ohm S21 = 100 / (100 + Z); with R = 35 kohm at resonance that is 100
    // / 35100, about -50.9 dB.
    const double peak = 20 * std::log10(100.0 / (100.0 + 35000));
    EXPECT_LT(db.YMin, peak);
    EXPECT_GT(db.YMax, peak);
    // The dB scale stays within 40 dB around the peak instead of reaching the noise floor.
    EXPECT_LT(db.YMax - db.YMin, 40);
}

// Each view's scales for a 32 kHz tuning fork and a 100 MHz overtone crystal.
TEST(AxesFor, EachViewInUnitsThatSuitTheCrystal) {
    // y2 is nullptr where the view has no right-hand axis.
    struct Case {
        const char* name;
        synthetic::Crystal crystal;
        double from, to;
        ChartView view;
        const char* x;
        const char* y;
        const char* y2;
    };
    const synthetic::Crystal fork = synthetic::Crystal::Make(32768, 35000, 3.0, 1.3);
    const synthetic::Crystal overtone = synthetic::Crystal::Make(100e6, 40, 0.3, 3.5);
    const Case cases[] = {
        {"fork, analyser", fork, 32700, 32900, ChartView::Analyser, "Frequency, kHz",
         "R, X, k\u03A9", "Phase of \u0393, \u00B0"},
        {"fork, |Z|", fork, 32700, 32900, ChartView::Impedance, "Frequency, kHz", "|Z| (log scale)",
         "Phase of Z, \u00B0"},
        {"fork, |S11|", fork, 32700, 32900, ChartView::Transmission, "Frequency, kHz", "|S11|, dB",
         "Phase of S11, \u00B0"},
        {"fork, whole", fork, 32700, 32900, ChartView::WholeSweep, "Frequency, kHz",
         "|Z| (log scale)", "Phase of Z, \u00B0"},
        {"overtone, analyser", overtone, 99.98e6, 100.02e6, ChartView::Analyser, "Frequency, MHz",
         "R, X, \u03A9", "Phase of \u0393, \u00B0"},
        {"overtone, whole", overtone, 99.98e6, 100.02e6, ChartView::WholeSweep, "Frequency, MHz",
         "|Z| (log scale)", "Phase of Z, \u00B0"},
        {"overtone, Smith", overtone, 99.98e6, 100.02e6, ChartView::Smith,
         "Reflection \u0393 against 50 \u03A9, grid in \u03A9", "", nullptr},
    };
    for (const Case& c : cases) {
        SweepAnalysis analysis;
        // Low noise in reflection, so the scales follow the crystal rather than the noise.
        analysis.Sweeps = {Measured(c.crystal, c.from, c.to, 2001, Fixture::Reflection, 1e-5)};
        const synthetic::Branch& b = c.crystal.Branches[0];
        analysis.Fit = FitOf(b.Rm, b.Lm, b.Cm, c.crystal.C0);
        const ChartAxes axes =
            AxesFor(c.view, Fixture::Reflection, DefaultRect(analysis, c.view), {}, true);
        EXPECT_EQ(axes.X.Caption, c.x) << c.name;
        EXPECT_EQ(axes.Y.Caption, c.y) << c.name;
        // Only views with a second trace scale have a Y2 axis; the Smith view has none and an
        // empty Y caption.
        EXPECT_EQ(axes.Y2.has_value(), c.y2 != nullptr) << c.name;
        if (axes.Y2) {
            EXPECT_EQ(axes.Y2->Caption, c.y2) << c.name;
        }
        // Only the Smith chart keeps equal scales on x and y, so its circles stay round.
        EXPECT_EQ(axes.EqualAspect, c.view == ChartView::Smith) << c.name;
        if (c.view != ChartView::Smith) {
            EXPECT_GE(axes.X.Ticks.size(), 3u) << c.name;
            EXPECT_GE(axes.Y.Ticks.size(), 3u) << c.name;
        }
    }
    // |Z| of the fork over the whole sweep: from kilohms at its resonance to megohms off it.
    SweepAnalysis analysis;
    analysis.Sweeps = {Measured(fork, 32700, 32900, 2001, Fixture::Reflection, 1e-5)};
    // A fit with Cm and C0 set directly, so the whole-sweep scale is set by this fit's fa.
    analysis.Fit = FitOf(35000, fork.Branches[0].Lm, 3e-15, 1.3e-12);
    const Axis z = AxesFor(ChartView::WholeSweep, Fixture::Reflection,
                           DefaultRect(analysis, ChartView::WholeSweep), {}, true)
                       .Y;
    // The log scale is labelled in whole decades with SI prefixes, from 10 kohm up to 1 Gohm.
    EXPECT_EQ(z.Ticks.front().Label, "10 k\u03A9");
    EXPECT_EQ(z.Ticks.back().Label, "1 G\u03A9"); // at fa
}

TEST(Marks, EachFoundPointOnEveryCurveOfTheView) {
    // Points 1, 2 and 4 are found; point 3 is left unfound and gets no mark.
    Extraction points;
    points.Points[0] = {true, 12.99625e6, 30, -80};
    points.Points[1] = {true, 12.99660e6, 31, 0};
    points.Points[3] = {true, 13.011e6, 120000, 0};
    const Sweep like = CrystalSweep(12.99e6, 13.02e6, 11);
    // One mark per found point, numbered from 1, so the third mark is point 4.
    const std::vector<PointMark> analyser = MeasuringPointMarks(points, like, ChartView::Analyser);
    ASSERT_EQ(analyser.size(), 3u);
    EXPECT_EQ(analyser[2].Number, 4);
    // On the analyser view a mark sits once on each curve: at R (30) and X (-80) on the left scale
    // and on the phase curve on Axis 1, all at the point's frequency.
    ASSERT_EQ(analyser[0].On.size(), 3u);
    EXPECT_EQ(analyser[0].On[0].y, 30);
    EXPECT_EQ(analyser[0].On[1].y, -80);
    EXPECT_EQ(analyser[0].On[2].Axis, 1);
    EXPECT_EQ(analyser[0].On[2].x, 12.99625e6);
    const std::vector<PointMark> smith = MeasuringPointMarks(points, like, ChartView::Smith);
    ASSERT_EQ(smith[1].On.size(), 1u);
    // On the Smith chart the mark is gamma of 31 + j0 ohm against 50: -19 / 81, about -0.2346, on
    // the real axis.
    EXPECT_NEAR(smith[1].On[0].x, (31.0 - 50) / (31 + 50), 1e-12);
    EXPECT_NEAR(smith[1].On[0].y, 0, 1e-12);
}

TEST(SmithGrid, InsideTheUnitCircleWithLabelsInOhm) {
    // 6 + 10 + 1 lines, each starting a new polyline and all inside the unit circle to within
    // 1e-9.
    const SmithGrid grid = MakeSmithGrid();
    EXPECT_EQ(grid.Lines.size(), 6u + 10u + 1u);
    for (const auto& line : grid.Lines) {
        EXPECT_TRUE(line.front().NewLine);
        for (const PlotPoint& p : line)
            EXPECT_LE(std::hypot(p.x, p.y), 1 + 1e-9);
    }
    std::vector<std::string> texts;
    for (const GridLabel& label : grid.Labels)
        texts.push_back(label.Text);
    EXPECT_EQ(texts[0], "10");
    EXPECT_EQ(texts[2], "50");
    EXPECT_EQ(texts[5], "+j10");
    // The minus label uses the Unicode minus sign, not a hyphen.
    EXPECT_EQ(texts[6], "\u2212j10");
}

// At Z = 31.2 + j0.1, |gamma| is 0.2315, and 20 log10 0.2315 gives -12.71 dB; the phase of Z is
// atan(0.1 / 31.2), about 0.2 degrees.
TEST(Readout, WhatEachViewShowsAtOnePoint) {
    Sweep sweep;
    sweep.Name = "narrow.s1p";
    sweep.Frequency = {12996604.5, 12996612.0};
    sweep.Z = {{31.2, -0.1}, {31.2, 0.1}};
    sweep.S = {SFromImpedance(sweep.Z[0], Fixture::Reflection, 50),
               SFromImpedance(sweep.Z[1], Fixture::Reflection, 50)};
    struct Case {
        ChartView view;
        const char* values;
    };
    const Case cases[] = {
        {ChartView::Analyser, "R 31.20 \u03A9   X 0.10 \u03A9   phase of \u0393 179.6\u00B0"},
        {ChartView::Impedance,
         "|Z| 31.20 \u03A9   phase of Z 0.2\u00B0   R 31.20 \u03A9   X 0.10 \u03A9"},
        {ChartView::Transmission, "|S11| -12.71 dB   phase of S11 179.6\u00B0"},
        {ChartView::Smith, "|\u0393| 0.2315 at 179.6\u00B0   R 31.20 \u03A9   X 0.10 \u03A9"},
    };
    for (const Case& c : cases) {
        // Index 1 picks the second point; the last argument off leaves out the sweep name.
        const auto texts = PointReadout(sweep, 1, c.view, false);
        // MHz frequencies are shown to six decimals, i.e. to 1 Hz.
        EXPECT_EQ(texts[0], "12.996612 MHz");
        EXPECT_EQ(texts[1], c.values);
    }
    // With the flag set, the sweep name is appended in parentheses after the values.
    EXPECT_EQ(PointReadout(sweep, 1, ChartView::Analyser, true)[1],
              "R 31.20 \u03A9   X 0.10 \u03A9   phase of \u0393 179.6\u00B0   (narrow.s1p)");
    // This sweep has Z but no S; only the analyser view is read from it here.
    Sweep fork;
    fork.Name = "fork.s2p";
    fork.Frequency = {32767.95, 32768.0, 32768.05};
    fork.Z = {{35012.3, -100}, {35012.3, 0}, {35012.3, 100}};
    // kHz frequencies are shown to five decimals, i.e. to 10 mHz.
    EXPECT_EQ(PointReadout(fork, 1, ChartView::Analyser, false)[0], "32.76800 kHz");
    // In UTF-8 the ohm sign takes two bytes, so the first 11 bytes are "R 35.01 k" plus that sign:
    // R above 1 kohm is shown in kilohms.
    EXPECT_EQ(PointReadout(fork, 1, ChartView::Analyser, false)[1].substr(0, 11),
              "R 35.01 k\u03A9");
}

} // namespace
} // namespace quarvo::sweep
