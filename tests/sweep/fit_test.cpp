// The fitted circuit: exact on clean sweeps, honest about its uncertainty on noisy ones, and
// right, or saying why not, on sweeps with the faults real measurements have.
#include "sweep/analysis.h"
#include "sweep/fit.h"
#include "synthetic_crystal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace quarvo::sweep {
namespace {

using synthetic::Crystal;
using synthetic::Measurement;

constexpr double kTwoPi = 2 * std::numbers::pi;

double Relative(double value, double truth) {
    return std::abs(value / truth - 1);
}

// A measurement as the fit takes it, without a file in between.
Sweep SweepOf(const synthetic::Measured& measured, const Measurement& m) {
    Sweep sweep;
    sweep.fixture = m.fixture;
    sweep.ReferenceOhm = m.FixtureOhm;
    const std::size_t element = m.fixture == Fixture::Reflection ? 0 : 2;
    for (std::size_t i = 0; i < measured.Frequency.size(); ++i) {
        sweep.Frequency.push_back(measured.Frequency[i]);
        sweep.S.push_back(measured.S[i][element]);
        sweep.Z.push_back(ImpedanceFromS(sweep.S.back(), m.fixture, m.FixtureOhm));
    }
    return sweep;
}

Sweep Measure(const Crystal& c, double from, double to, int points, Measurement m) {
    return SweepOf(synthetic::Measure(c, synthetic::Uniform(from, to, points), m), m);
}

// A crystal and how it is measured: each in the fixture that suits its resistance, with the
// noise a good analyser shows there (-60 dB in reflection; the tuning fork in series-through
// passes only about -90 dB through its C0 and -51 dB at resonance, and -110 dB is the floor of a
// good analyser at a narrow IF bandwidth).
struct CrystalCase {
    const char* Name;
    Crystal crystal;
    Fixture fixture;
    double NoiseDb;
};

const CrystalCase kCrystals[] = {
    {"tuning_fork_32k", Crystal::Make(32768, 35e3, 3.0, 1.5), Fixture::Series, -110},
    {"hc49_3m5", Crystal::Make(3.579545e6, 60, 15, 4), Fixture::Reflection, -60},
    {"hc49_10m", Crystal::Make(10e6, 15, 20, 5), Fixture::Reflection, -60},
    {"hc49_13m_default", Crystal::Make(12.9966e6, 31.16, 5.8, 2.3), Fixture::Reflection, -60},
    {"hc49_20m_low_rm", Crystal::Make(20e6, 5, 20, 6), Fixture::Reflection, -60},
    {"hc49_27m", Crystal::Make(27e6, 25, 25, 7), Fixture::Reflection, -60},
    {"overtone3_50m", Crystal::Make(50e6, 40, 2, 4), Fixture::Reflection, -60},
    {"overtone3_100m", Crystal::Make(100e6, 60, 1.2, 4), Fixture::Reflection, -60},
    {"overtone5_150m", Crystal::Make(150e6, 100, 0.6, 3.5), Fixture::Reflection, -60},
    {"rm_above_70_8m", Crystal::Make(8e6, 150, 10, 4), Fixture::Reflection, -60},
};

double Fs(const Crystal& c) {
    return c.Branches[0].MotionalFrequency();
}

// Both resonances with room on either side: ten bandwidths, or half their distance.
std::pair<double, double> WideSpan(const Crystal& c) {
    const double margin = std::max(10 * c.Width(), (c.ParallelEstimate() - Fs(c)) / 2);
    return {Fs(c) - margin, c.ParallelEstimate() + margin};
}

struct AccuracyCase {
    CrystalCase c;
    bool pair; // a narrow sweep around fs and a wide one up past fa
};

std::string CaseName(const testing::TestParamInfo<AccuracyCase>& info) {
    return std::string(info.param.c.Name) + (info.param.pair ? "_pair" : "_single");
}

std::vector<AccuracyCase> AllCases() {
    std::vector<AccuracyCase> cases;
    for (const CrystalCase& c : kCrystals)
        for (bool pair : {false, true})
            cases.push_back({c, pair});
    return cases;
}

class FitAccuracy : public testing::TestWithParam<AccuracyCase> {
protected:
    std::vector<Sweep> Sweeps(double noiseDb, std::uint64_t seed) const {
        const AccuracyCase& a = GetParam();
        Measurement m;
        m.fixture = a.c.fixture;
        m.NoiseDb = noiseDb;
        m.Seed = seed;
        const auto [from, to] = WideSpan(a.c.crystal);
        if (!a.pair)
            return {Measure(a.c.crystal, from, to, 4001, m)};
        const double half = 5 * a.c.crystal.Width();
        const double fs = Fs(a.c.crystal);
        Measurement second = m;
        second.Seed = seed + 1000;
        return {Measure(a.c.crystal, fs - half, fs + half, 801, m),
                Measure(a.c.crystal, from, to, 801, second)};
    }
};

TEST_P(FitAccuracy, NoiseFreeSweepGivesTheCircuit) {
    const Crystal& c = GetParam().c.crystal;
    const CircuitFit fit = FitCrystal(Sweeps(-400, 1));
    ASSERT_TRUE(fit.Ok()) << fit.Error;
    const synthetic::Branch& b = c.Branches[0];
    EXPECT_LT(Relative(fit.Rm, b.Rm), 1e-6);
    EXPECT_LT(Relative(fit.Lm, b.Lm), 1e-6);
    EXPECT_LT(Relative(fit.Cm, b.Cm), 1e-6);
    EXPECT_LT(Relative(fit.C0, c.C0), 1e-6);
    EXPECT_LT(Relative(fit.fs, Fs(c)), 1e-9);
    EXPECT_LT(Relative(fit.fa, Fs(c) * std::sqrt(1 + b.Cm / c.C0)), 1e-9);
    EXPECT_LT(Relative(fit.Q, kTwoPi * Fs(c) * b.Lm / b.Rm), 1e-6);
    EXPECT_LT(fit.Residual, 1e-9);
    EXPECT_EQ(fit.Verdict(), "ok");
}

// No false alarms on clean noisy sweeps, and values within their stated uncertainty.
TEST_P(FitAccuracy, NoisySweepGivesTheCircuitWithinItsUncertainty) {
    const CrystalCase& c = GetParam().c;
    const synthetic::Branch& b = c.crystal.Branches[0];
    const double sigma = std::pow(10, c.NoiseDb / 20);
    for (std::uint64_t seed : {11u, 12u, 13u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const CircuitFit fit = FitCrystal(Sweeps(c.NoiseDb, seed));
        ASSERT_TRUE(fit.Ok()) << fit.Error;
        EXPECT_EQ(fit.Verdict(), "ok") << (fit.Findings.empty() ? "" : fit.Findings[0].Text);
        EXPECT_LT(Relative(fit.Rm, b.Rm), 1e-2);
        EXPECT_LT(Relative(fit.Lm, b.Lm), 1e-3);
        EXPECT_LT(Relative(fit.Cm, b.Cm), 1e-3);
        EXPECT_LT(Relative(fit.C0, c.crystal.C0), 1e-2);
        // 4.5 standard uncertainties: a one-in-150,000 chance for each value.
        EXPECT_LT(std::abs(fit.Rm - b.Rm), 4.5 * fit.U.Rm);
        EXPECT_LT(std::abs(fit.Lm - b.Lm), 4.5 * fit.U.Lm);
        EXPECT_LT(std::abs(fit.C0 - c.crystal.C0), 4.5 * fit.U.C0);
        EXPECT_LT(std::abs(fit.fs - Fs(c.crystal)), 4.5 * fit.U.fs);
        // The residual is the noise itself, and the estimate from the scatter finds it.
        EXPECT_NEAR(fit.Residual / sigma, 1, 0.05);
        EXPECT_NEAR(fit.Noise / sigma, 1, 0.15);
    }
}

INSTANTIATE_TEST_SUITE_P(Crystals, FitAccuracy, testing::ValuesIn(AllCases()), CaseName);

TEST(CrystalImpedance, IsTheSeriesBranchShuntedByC0) {
    const Crystal c = Crystal::Make(10e6, 15, 20, 5);
    const synthetic::Branch& b = c.Branches[0];
    for (double f : {9.99e6, Fs(c), Fs(c) + 123.0, c.ParallelEstimate(), 10.1e6}) {
        const Complex expected = c.Z(f);
        const Complex z = CrystalImpedance(f, b.Rm, b.Lm, b.Cm, c.C0);
        EXPECT_NEAR(std::abs(z - expected) / std::abs(expected), 0, 1e-9) << f;
    }
}

TEST(FitCrystal, SweepsInDifferentFixturesAndReferencesFitTogether) {
    const Crystal c = Crystal::Make(10e6, 15, 20, 5);
    const auto [from, to] = WideSpan(c);
    Measurement reflection;
    reflection.NoiseDb = -60;
    const Sweep narrow = Measure(c, Fs(c) - 5 * c.Width(), Fs(c) + 5 * c.Width(), 801, reflection);
    Measurement series; // against 75 ohm
    series.fixture = Fixture::Series;
    series.FixtureOhm = 75;
    const Sweep wide = Measure(c, from, to, 801, series);
    const CircuitFit fit = FitCrystal({wide, narrow});
    ASSERT_TRUE(fit.Ok()) << fit.Error;
    EXPECT_LT(Relative(fit.Lm, c.Branches[0].Lm), 1e-3);
    EXPECT_LT(Relative(fit.C0, c.C0), 1e-2);
}

TEST(FitCrystal, NoiseEstimateHoldsForUnevenSteps) {
    // Steps growing by a factor of 20 along the sweep, as a logarithmic sweep has them.
    const Crystal c = Crystal::Make(50e6, 40, 2, 4);
    const auto [from, to] = WideSpan(c);
    std::vector<double> f;
    for (int i = 0; i < 4001; ++i) {
        const double u = i / 4000.0;
        f.push_back(from + (to - from) * (std::exp(3 * u) - 1) / (std::exp(3.0) - 1));
    }
    Measurement m;
    m.NoiseDb = -60;
    m.Seed = 3;
    const CircuitFit fit = FitCrystal({SweepOf(synthetic::Measure(c, f, m), m)});
    ASSERT_TRUE(fit.Ok()) << fit.Error;
    EXPECT_NEAR(fit.Noise / 1e-3, 1, 0.15);
    EXPECT_LT(Relative(fit.Lm, c.Branches[0].Lm), 1e-3);
    EXPECT_EQ(fit.Verdict(), "ok");
}

TEST(FitCrystal, AModeBelowTheNoiseDoesNotDisturb) {
    // 70 dB below the crystal: it moves S by at most about twice the noise of -60 dB.
    const Crystal plain = Crystal::Make(10e6, 15, 20, 5);
    const Crystal c = plain.WithMode((Fs(plain) + plain.ParallelEstimate()) / 2, 70);
    const auto [from, to] = WideSpan(plain);
    Measurement m;
    m.NoiseDb = -60;
    m.Seed = 8;
    const CircuitFit fit = FitCrystal({Measure(c, from, to, 4001, m)});
    ASSERT_TRUE(fit.Ok()) << fit.Error;
    EXPECT_LT(Relative(fit.Lm, c.Branches[0].Lm), 1e-3);
    EXPECT_LT(Relative(fit.C0, c.C0), 1e-2);
    EXPECT_EQ(fit.Verdict(), "ok");
}

// The uncertainties are honest: over repeated noisy sweeps about 95 % of the errors fall within
// twice the stated uncertainty, and the stated uncertainty is close to the real scatter.
TEST(FitCrystal, UncertaintiesMatchTheScatterOfRepeatedSweeps) {
    const Crystal c = Crystal::Make(10e6, 15, 20, 5);
    struct Value {
        const char* name;
        double truth;
        double CircuitFit::*value;
        double FitUncertainty::*u;
    };
    const Value values[] = {
        {"Rm", c.Branches[0].Rm, &CircuitFit::Rm, &FitUncertainty::Rm},
        {"Lm", c.Branches[0].Lm, &CircuitFit::Lm, &FitUncertainty::Lm},
        {"Cm", c.Branches[0].Cm, &CircuitFit::Cm, &FitUncertainty::Cm},
        {"C0", c.C0, &CircuitFit::C0, &FitUncertainty::C0},
        {"fs", Fs(c), &CircuitFit::fs, &FitUncertainty::fs},
    };
    for (const int smoothing : {1, 5}) {
        SCOPED_TRACE("smoothed over " + std::to_string(smoothing));
        constexpr int kRuns = 100;
        std::vector<std::vector<double>> errors(std::size(values)), stated(std::size(values));
        for (int run = 0; run < kRuns; ++run) {
            Measurement m;
            m.NoiseDb = -50;
            m.Seed = 100 + static_cast<std::uint64_t>(run);
            m.SmoothedOver = smoothing;
            // A hundred points a bandwidth, so that the smoothing hardly bends the resonance.
            const CircuitFit fit =
                FitCrystal({Measure(c, Fs(c) - 5 * c.Width(), Fs(c) + 5 * c.Width(), 1001, m)});
            ASSERT_TRUE(fit.Ok()) << fit.Error;
            for (std::size_t k = 0; k < std::size(values); ++k) {
                errors[k].push_back(fit.*values[k].value - values[k].truth);
                stated[k].push_back(fit.U.*values[k].u);
            }
        }
        for (std::size_t k = 0; k < std::size(values); ++k) {
            SCOPED_TRACE(values[k].name);
            double squares = 0, meanU = 0;
            int within = 0;
            for (int run = 0; run < kRuns; ++run) {
                squares += errors[k][run] * errors[k][run];
                meanU += stated[k][run] / kRuns;
                within += std::abs(errors[k][run]) <= 2 * stated[k][run];
            }
            const double scatter = std::sqrt(squares / kRuns);
            // 95 of 100 expected; 88 is three binomial deviations below.
            EXPECT_GE(within, 88);
            EXPECT_LE(meanU, 1.5 * scatter);
            EXPECT_GE(meanU, scatter / 1.5);
        }
    }
}

// What the fit refuses: no resonance inside the sweep, and sweeps it can't read.
struct RefusalCase {
    const char* name;
    std::vector<Sweep> sweeps;
    FitStatus status;
    const char* reason; // a part of the message
};

std::vector<RefusalCase> RefusalCases() {
    const Crystal crystal = Crystal::Make(10e6, 15, 20, 5);
    const auto [from, to] = WideSpan(crystal);
    Measurement noisy;
    noisy.NoiseDb = -60;
    std::vector<RefusalCase> cases;

    // A plain 5 pF capacitor: a crystal without its motional branch.
    Crystal capacitor = crystal;
    capacitor.Branches[0].Rm = 1e30;
    cases.push_back({"capacitor_noisy",
                     {Measure(capacitor, from, to, 4001, noisy)},
                     FitStatus::NoResonance,
                     "no resonance"});
    cases.push_back({"capacitor_clean",
                     {Measure(capacitor, from, to, 4001, {})},
                     FitStatus::NoResonance,
                     "no resonance"});
    // Numbers that mean nothing.
    Sweep garbage = Measure(crystal, from, to, 4001, {});
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> unit(-0.7, 0.7);
    for (Complex& s : garbage.S)
        s = Complex(unit(rng), unit(rng));
    cases.push_back({"random_values", {garbage}, FitStatus::NoResonance, "no resonance"});
    // The series resonance below the sweep: its conductance is largest at the sweep's start.
    cases.push_back({"resonance_below_sweep",
                     {Measure(crystal, Fs(crystal) + 20 * crystal.Width(), to, 2001, noisy)},
                     FitStatus::NoResonance,
                     "no resonance"});

    const Sweep good = Measure(crystal, from, to, 401, noisy);
    Sweep shortS = good;
    shortS.S.pop_back();
    Sweep nan = good;
    nan.S[17] = Complex(std::nan(""), 0);
    Sweep descending = good;
    std::swap(descending.Frequency[40], descending.Frequency[41]);
    Sweep zeroReference = good;
    zeroReference.ReferenceOhm = 0;
    Sweep negativeFrequency = good;
    negativeFrequency.Frequency[0] = -1;
    cases.push_back({"no_sweep", {}, FitStatus::Malformed, "no sweep"});
    cases.push_back({"lengths_differ", {good, shortS}, FitStatus::Malformed, "differ in length"});
    cases.push_back({"not_finite", {nan}, FitStatus::Malformed, "point 18 is not a finite number"});
    cases.push_back(
        {"not_increasing", {descending}, FitStatus::Malformed, "do not increase at point 42"});
    cases.push_back(
        {"too_few_points", {Measure(crystal, from, to, 7, {})}, FitStatus::Malformed, "too few"});
    cases.push_back(
        {"zero_reference", {zeroReference}, FitStatus::Malformed, "reference resistance"});
    cases.push_back(
        {"negative_frequency", {negativeFrequency}, FitStatus::Malformed, "not positive"});
    return cases;
}

TEST(FitCrystal, RefusesOnlyWithoutAResonanceOrReadableSweep) {
    for (const RefusalCase& c : RefusalCases()) {
        SCOPED_TRACE(c.name);
        const CircuitFit fit = FitCrystal(c.sweeps);
        ASSERT_FALSE(fit.Ok());
        EXPECT_EQ(fit.Status, c.status);
        EXPECT_NE(fit.Error.find(c.reason), std::string::npos) << fit.Error;
        EXPECT_EQ(fit.Rm, 0);
        EXPECT_EQ(fit.Lm, 0);
        EXPECT_EQ(fit.Cm, 0);
        EXPECT_EQ(fit.C0, 0);
        EXPECT_TRUE(fit.Findings.empty());
    }
}

} // namespace
} // namespace quarvo::sweep
