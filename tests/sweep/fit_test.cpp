#include "sweep/fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace quarvo::sweep {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

struct Crystal {
    const char* name;
    double fs, Rm, Cm, C0; // Hz, ohm, F, F
    Fixture fixture;
    double noiseDb; // rms of the complex noise on S, in dB
    double Lm() const { return 1 / (kTwoPi * fs * kTwoPi * fs * Cm); }
    double Q() const { return kTwoPi * fs * Lm() / Rm; }
    double Bandwidth() const { return fs / Q(); }
    double fa() const { return fs * std::sqrt(1 + Cm / C0); }
};

// Written out here rather than taken from the library, so that a fault there can't hide.
Complex TextbookImpedance(const Crystal& c, double f) {
    const double w = kTwoPi * f;
    const Complex j(0, 1);
    const Complex motional = c.Rm + j * w * c.Lm() + 1.0 / (j * w * c.Cm);
    return 1.0 / (1.0 / motional + j * w * c.C0);
}

// A linear sweep of `points` points as the analyser measures it: the exact S of the fixture
// plus complex Gaussian noise of the given rms (none for noiseDb <= -400).
Sweep Measure(const Crystal& c, double from, double to, int points, double noiseDb,
              std::mt19937_64& rng) {
    Sweep sweep;
    sweep.Name = c.name;
    sweep.fixture = c.fixture;
    const double sigma = noiseDb <= -400 ? 0 : std::pow(10, noiseDb / 20) / std::sqrt(2.0);
    std::normal_distribution<double> noise(0, 1);
    for (int i = 0; i < points; ++i) {
        const double f = from + (to - from) * i / (points - 1);
        Complex s = SFromImpedance(TextbookImpedance(c, f), c.fixture, sweep.ReferenceOhm);
        if (sigma > 0)
            s += Complex(sigma * noise(rng), sigma * noise(rng));
        sweep.Frequency.push_back(f);
        sweep.S.push_back(s);
        sweep.Z.push_back(ImpedanceFromS(s, c.fixture, sweep.ReferenceOhm));
    }
    return sweep;
}

// Both resonances with room on either side: ten bandwidths, or half their distance.
std::pair<double, double> WideSpan(const Crystal& c) {
    const double margin = std::max(10 * c.Bandwidth(), (c.fa() - c.fs) / 2);
    return {c.fs - margin, c.fa() + margin};
}

std::vector<Sweep> SingleSweep(const Crystal& c, double noiseDb, std::mt19937_64& rng) {
    const auto [from, to] = WideSpan(c);
    return {Measure(c, from, to, 4001, noiseDb, rng)};
}

// A narrow sweep around the series resonance and a wide one up past the parallel resonance.
std::vector<Sweep> SweepPair(const Crystal& c, double noiseDb, std::mt19937_64& rng) {
    const auto [from, to] = WideSpan(c);
    const double half = 5 * c.Bandwidth();
    return {Measure(c, c.fs - half, c.fs + half, 801, noiseDb, rng),
            Measure(c, from, to, 801, noiseDb, rng)};
}

// Adds a second motional branch to a measured sweep, keeping its noise: an unwanted mode halfway
// between the resonances whose resistance is `ratio` times the crystal's (its conductance peak
// 20 log10(ratio) dB below the main one's).
void AddUnwantedMode(Sweep& sweep, const Crystal& crystal, double ratio, double at) {
    Crystal mode = crystal;
    mode.fs = at;
    mode.Rm = crystal.Rm * ratio;
    mode.Cm = crystal.Cm / ratio;
    for (std::size_t i = 0; i < sweep.S.size(); ++i) {
        const double f = sweep.Frequency[i];
        const Complex noise =
            sweep.S[i] - SFromImpedance(TextbookImpedance(crystal, f), sweep.fixture, 50);
        const Complex y = 1.0 / TextbookImpedance(crystal, f) + 1.0 / TextbookImpedance(mode, f) -
                          Complex(0, kTwoPi * f * crystal.C0);
        sweep.S[i] = SFromImpedance(1.0 / y, sweep.fixture, 50) + noise;
        sweep.Z[i] = ImpedanceFromS(sweep.S[i], sweep.fixture, 50);
    }
}

double Relative(double value, double truth) {
    return std::abs(value / truth - 1);
}

// Realistic crystals, each in the fixture that suits its resistance. The noise is what a good
// analyser shows in that fixture: -60 dB in reflection. The tuning fork in series-through passes
// only about -90 dB through its C0 and -51 dB at resonance; -110 dB is the floor of a good
// analyser at a narrow IF bandwidth, and C0 still shows 20 dB above it.
const Crystal kCrystals[] = {
    {"tuning_fork_32k", 32768, 35e3, 3.0e-15, 1.5e-12, Fixture::Series, -110},
    {"hc49_3m5", 3.579545e6, 60, 15e-15, 4e-12, Fixture::Reflection, -60},
    {"hc49_10m", 10e6, 15, 20e-15, 5e-12, Fixture::Reflection, -60},
    {"hc49_13m_default", 12.9966e6, 31.16, 5.8e-15, 2.3e-12, Fixture::Reflection, -60},
    {"hc49_20m_low_rm", 20e6, 5, 20e-15, 6e-12, Fixture::Reflection, -60},
    {"hc49_27m", 27e6, 25, 25e-15, 7e-12, Fixture::Reflection, -60},
    {"overtone3_50m", 50e6, 40, 2e-15, 4e-12, Fixture::Reflection, -60},
    {"overtone3_100m", 100e6, 60, 1.2e-15, 4e-12, Fixture::Reflection, -60},
    {"overtone5_150m", 150e6, 100, 0.6e-15, 3.5e-12, Fixture::Reflection, -60},
    {"rm_above_70_8m", 8e6, 150, 10e-15, 4e-12, Fixture::Reflection, -60},
};

struct FitCase {
    Crystal crystal;
    bool pair;
};

std::string CaseName(const testing::TestParamInfo<FitCase>& info) {
    return std::string(info.param.crystal.name) + (info.param.pair ? "_pair" : "_single");
}

std::vector<FitCase> AllCases() {
    std::vector<FitCase> cases;
    for (const Crystal& c : kCrystals)
        for (bool pair : {false, true})
            cases.push_back({c, pair});
    return cases;
}

class FitAccuracy : public testing::TestWithParam<FitCase> {
protected:
    std::vector<Sweep> Sweeps(double noiseDb, std::mt19937_64& rng) const {
        const FitCase& c = GetParam();
        return c.pair ? SweepPair(c.crystal, noiseDb, rng) : SingleSweep(c.crystal, noiseDb, rng);
    }
};

TEST_P(FitAccuracy, NoiseFreeSweepGivesTheCircuit) {
    const Crystal& c = GetParam().crystal;
    std::mt19937_64 rng(1);
    const CircuitFit fit = FitCrystal(Sweeps(-1000, rng));
    ASSERT_TRUE(fit.Ok()) << fit.Error;
    EXPECT_LT(Relative(fit.Rm, c.Rm), 1e-6);
    EXPECT_LT(Relative(fit.Lm, c.Lm()), 1e-6);
    EXPECT_LT(Relative(fit.Cm, c.Cm), 1e-6);
    EXPECT_LT(Relative(fit.C0, c.C0), 1e-6);
    EXPECT_LT(Relative(fit.fs, c.fs), 1e-9);
    EXPECT_LT(Relative(fit.fa, c.fa()), 1e-9);
    EXPECT_LT(Relative(fit.Q, c.Q()), 1e-6);
    EXPECT_LT(fit.Residual, 1e-9);
}

TEST_P(FitAccuracy, NoisySweepGivesTheCircuitWithinTolerance) {
    const Crystal& c = GetParam().crystal;
    const double sigma = std::pow(10, c.noiseDb / 20);
    for (std::uint64_t seed : {11u, 12u, 13u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937_64 rng(seed);
        const CircuitFit fit = FitCrystal(Sweeps(c.noiseDb, rng));
        ASSERT_TRUE(fit.Ok()) << fit.Error;
        EXPECT_LT(Relative(fit.Rm, c.Rm), 1e-2);
        EXPECT_LT(Relative(fit.Lm, c.Lm()), 1e-3);
        EXPECT_LT(Relative(fit.Cm, c.Cm), 1e-3);
        EXPECT_LT(Relative(fit.C0, c.C0), 1e-2);
        // The residual is the noise itself, and the estimate from the scatter finds it.
        EXPECT_NEAR(fit.Residual / sigma, 1, 0.05);
        EXPECT_NEAR(fit.Noise / sigma, 1, 0.15);
    }
}

INSTANTIATE_TEST_SUITE_P(Crystals, FitAccuracy, testing::ValuesIn(AllCases()), CaseName);

TEST(CrystalImpedance, IsTheSeriesBranchShuntedByC0) {
    const Crystal c = kCrystals[2];
    for (double f : {9.99e6, c.fs, c.fs + 123.0, c.fa(), 10.1e6}) {
        const Complex expected = TextbookImpedance(c, f);
        const Complex z = CrystalImpedance(f, c.Rm, c.Lm(), c.Cm, c.C0);
        EXPECT_NEAR(std::abs(z - expected) / std::abs(expected), 0, 1e-9) << f;
    }
}

TEST(FitCrystal, SweepsInDifferentFixturesAndReferencesFitTogether) {
    Crystal c = kCrystals[2];
    std::mt19937_64 rng(5);
    const auto [from, to] = WideSpan(c);
    Sweep narrow = Measure(c, c.fs - 5 * c.Bandwidth(), c.fs + 5 * c.Bandwidth(), 801, -60, rng);
    c.fixture = Fixture::Series;
    Sweep wide = Measure(c, from, to, 801, -1000, rng);
    // Re-measure the wide sweep against 75 ohm.
    wide.ReferenceOhm = 75;
    for (std::size_t i = 0; i < wide.S.size(); ++i)
        wide.S[i] = SFromImpedance(wide.Z[i], Fixture::Series, 75);
    const CircuitFit fit = FitCrystal({wide, narrow});
    ASSERT_TRUE(fit.Ok()) << fit.Error;
    EXPECT_LT(Relative(fit.Lm, c.Lm()), 1e-3);
    EXPECT_LT(Relative(fit.C0, c.C0), 1e-2);
}

TEST(FitCrystal, NoiseEstimateHoldsForUnevenSteps) {
    // Steps growing by a factor of 20 along the sweep, as a logarithmic sweep has them.
    const Crystal c = kCrystals[6];
    const auto [from, to] = WideSpan(c);
    std::mt19937_64 rng(3);
    std::normal_distribution<double> noise(0, 1e-3 / std::sqrt(2.0));
    Sweep sweep;
    for (int i = 0; i < 4001; ++i) {
        const double u = i / 4000.0;
        const double f = from + (to - from) * (std::exp(3 * u) - 1) / (std::exp(3.0) - 1);
        sweep.Frequency.push_back(f);
        sweep.S.push_back(SFromImpedance(TextbookImpedance(c, f), c.fixture, 50) +
                          Complex(noise(rng), noise(rng)));
    }
    const CircuitFit fit = FitCrystal({sweep});
    ASSERT_TRUE(fit.Ok()) << fit.Error;
    EXPECT_NEAR(fit.Noise / 1e-3, 1, 0.15);
    EXPECT_LT(Relative(fit.Lm, c.Lm()), 1e-3);
}

TEST(FitCrystal, AModeBelowTheNoiseDoesNotDisturb) {
    // 70 dB below the crystal: it moves S by at most 0.0022, about twice the noise of -60 dB.
    const Crystal c = kCrystals[2];
    const auto [from, to] = WideSpan(c);
    std::mt19937_64 rng(8);
    Sweep sweep = Measure(c, from, to, 4001, -60, rng);
    AddUnwantedMode(sweep, c, 3000, (c.fs + c.fa()) / 2);
    const CircuitFit fit = FitCrystal({sweep});
    ASSERT_TRUE(fit.Ok()) << fit.Error;
    EXPECT_LT(Relative(fit.Lm, c.Lm()), 1e-3);
    EXPECT_LT(Relative(fit.C0, c.C0), 1e-2);
}

// What is not one crystal resonance must be refused, with a reason.
struct FailureCase {
    const char* name;
    std::vector<Sweep> sweeps;
    const char* reason; // a part of the message
};

std::vector<FailureCase> FailureCases() {
    const Crystal crystal = kCrystals[2];
    std::mt19937_64 rng(7);
    const auto [from, to] = WideSpan(crystal);
    std::vector<FailureCase> cases;

    // A plain 5 pF capacitor: a crystal without its motional branch.
    Crystal capacitor = crystal;
    capacitor.Rm = 1e30;
    cases.push_back(
        {"capacitor_noisy", {Measure(capacitor, from, to, 4001, -60, rng)}, "no resonance"});
    cases.push_back(
        {"capacitor_clean", {Measure(capacitor, from, to, 4001, -1000, rng)}, "no resonance"});

    // Two equal modes 2 kHz apart, and an unwanted mode 40 dB below the crystal's, which moves S
    // by up to 0.064.
    Sweep twoModes = Measure(crystal, from, to, 4001, -60, rng);
    AddUnwantedMode(twoModes, crystal, 1, crystal.fs + 2000);
    cases.push_back({"two_equal_modes", {twoModes}, "not one crystal resonance"});
    Sweep strongSpurious = Measure(crystal, from, to, 4001, -60, rng);
    AddUnwantedMode(strongSpurious, crystal, 100, (crystal.fs + crystal.fa()) / 2);
    cases.push_back({"mode_40_dB_below", {strongSpurious}, "not one crystal resonance"});

    // A 1 kohm resistor across the crystal: a conductance the circuit has no place for.
    Sweep bridged = Measure(crystal, from, to, 4001, -60, rng);
    for (std::size_t i = 0; i < bridged.S.size(); ++i) {
        const double f = bridged.Frequency[i];
        const Complex noise =
            bridged.S[i] - SFromImpedance(TextbookImpedance(crystal, f), Fixture::Reflection, 50);
        const Complex y = 1.0 / TextbookImpedance(crystal, f) + 1e-3;
        bridged.S[i] = SFromImpedance(1.0 / y, Fixture::Reflection, 50) + noise;
        bridged.Z[i] = ImpedanceFromS(bridged.S[i], Fixture::Reflection, 50);
    }
    cases.push_back({"resistor_across", {bridged}, "not one crystal resonance"});

    // Numbers that mean nothing.
    Sweep garbage = Measure(crystal, from, to, 4001, -1000, rng);
    std::uniform_real_distribution<double> unit(-0.7, 0.7);
    for (Complex& s : garbage.S)
        s = Complex(unit(rng), unit(rng));
    cases.push_back({"random_values", {garbage}, "no resonance"});

    // The series resonance outside the sweep.
    cases.push_back({"resonance_below_sweep",
                     {Measure(crystal, crystal.fs + 20 * crystal.Bandwidth(), to, 2001, -60, rng)},
                     "no resonance"});

    // 201 points over the span leave about two within the bandwidth.
    cases.push_back({"too_coarse", {Measure(crystal, from, to, 101, -60, rng)}, "too coarse"});

    const Sweep good = Measure(crystal, from, to, 401, -60, rng);
    Sweep shortS = good;
    shortS.S.pop_back();
    Sweep nan = good;
    nan.S[17] = Complex(std::nan(""), 0);
    Sweep descending = good;
    std::swap(descending.Frequency[40], descending.Frequency[41]);
    Sweep tooFew = Measure(crystal, from, to, 7, -1000, rng);
    Sweep zeroReference = good;
    zeroReference.ReferenceOhm = 0;
    Sweep negativeFrequency = good;
    negativeFrequency.Frequency[0] = -1;
    cases.push_back({"no_sweep", {}, "no sweep"});
    cases.push_back({"lengths_differ", {good, shortS}, "differ in length"});
    cases.push_back({"not_finite", {nan}, "point 18 is not a finite number"});
    cases.push_back({"not_increasing", {descending}, "do not increase at point 42"});
    cases.push_back({"too_few_points", {tooFew}, "too few"});
    cases.push_back({"zero_reference", {zeroReference}, "reference resistance"});
    cases.push_back({"negative_frequency", {negativeFrequency}, "not positive"});
    return cases;
}

TEST(FitCrystal, RefusesWhatIsNotOneCrystalResonance) {
    for (const FailureCase& c : FailureCases()) {
        SCOPED_TRACE(c.name);
        const CircuitFit fit = FitCrystal(c.sweeps);
        ASSERT_FALSE(fit.Ok());
        EXPECT_NE(fit.Error.find(c.reason), std::string::npos) << fit.Error;
        EXPECT_EQ(fit.Rm, 0);
        EXPECT_EQ(fit.Lm, 0);
        EXPECT_EQ(fit.Cm, 0);
        EXPECT_EQ(fit.C0, 0);
    }
}

} // namespace
} // namespace quarvo::sweep
