// Sweeps with the faults real measurements have, written as Touchstone files and read through
// the whole pipeline: each gets its values and the verdict that names its fault, and clean ones
// stay ok.
#include "sweep/analysis.h"
#include "synthetic_crystal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace quarvo::sweep {
namespace {

using synthetic::Crystal;
using synthetic::Measurement;

constexpr double kTwoPi = 2 * std::numbers::pi;

// How far a value may be off: relative, or in standard uncertainties, whichever is larger.
struct Tolerance {
    double Relative = 1e-3;
    double Uncertainties = 4.5;
};

struct FaultCase {
    const char* Name;
    Crystal crystal;
    std::vector<double> Frequency;
    Measurement measured;
    AnalysisOptions Options;
    const char* Verdict;
    // The crystal whose values the fit must give (the mode chosen with --near, or with a stray
    // capacitance in C0); by default the measured one.
    std::optional<Crystal> Expected = std::nullopt;
    Tolerance fs{1e-8, 4.5}, Rm{1e-2, 4.5}, Lm{1e-3, 4.5}, C0{1e-2, 4.5};
    bool LoadedQ = false; // only fs and the loaded Q are the crystal's
};

const Crystal kTenMegahertz = Crystal::Make(10e6, 15, 20, 5);

double Fs(const Crystal& c) {
    return c.Branches[0].MotionalFrequency();
}

Measurement Noisy(double db = -60) {
    Measurement m;
    m.NoiseDb = db;
    m.Seed = 21;
    return m;
}

// Both resonances with twenty bandwidths to spare.
std::vector<double> Wide(const Crystal& c, int points = 2001) {
    return synthetic::Uniform(Fs(c) - 20 * c.Width(), c.ParallelEstimate() + 20 * c.Width(),
                              points);
}

// Around the series resonance only, `perBandwidth` points a bandwidth.
std::vector<double> Narrow(const Crystal& c, double bandwidths, int perBandwidth) {
    return synthetic::Uniform(Fs(c) - bandwidths / 2 * c.Width(),
                              Fs(c) + bandwidths / 2 * c.Width(),
                              static_cast<int>(bandwidths * perBandwidth) + 1);
}

std::vector<FaultCase> Cases() {
    const Crystal& x = kTenMegahertz;
    const double fa = x.ParallelEstimate();
    std::vector<FaultCase> cases;
    cases.push_back({"clean", x, Wide(x), Noisy(), {}, "ok"});

    // A cable the calibration left, taken out with --delay.
    FaultCase delay{"cable_delay_taken_out", x, Wide(x), Noisy(), {}, "ok"};
    delay.measured.DelaySeconds = 1.5e-9;
    delay.Options.Sweep.DelaySeconds = 1.5e-9;
    cases.push_back(delay);

    // A stray capacitance across the crystal is C0 to any measurement.
    FaultCase stray{"stray_across", x, Wide(x), Noisy(), {}, "ok"};
    stray.measured.StrayFarad = 2e-12;
    Crystal withStray = x;
    withStray.C0 += 2e-12;
    stray.Expected = withStray;
    cases.push_back(stray);

    cases.push_back(
        {"mode_inside", x.WithMode((Fs(x) + fa) / 2, 40), Wide(x), Noisy(), {}, "unwanted-mode"});
    // Its tail bends the sweep's end: the crystal's own values hold, the misfit is named.
    FaultCase outside{
        "mode_just_outside", x.WithMode(fa + 40 * x.Width(), 20), Wide(x), Noisy(), {}, "misfit"};
    outside.C0 = {0.3, 0};
    cases.push_back(outside);

    // Forty points a bandwidth: the smoothing hides the noise, not the resonance.
    for (const int k : {3, 7, 11}) {
        FaultCase smoothed{"", x, Narrow(x, 30, 40), Noisy(-50), {}, "smoothed"};
        smoothed.Name = k == 3 ? "smoothed_3" : k == 7 ? "smoothed_7" : "smoothed_11";
        smoothed.measured.SmoothedOver = k;
        smoothed.Rm = {2e-2, 4.5};
        smoothed.C0 = {0.2, 4.5}; // a narrow sweep sees little of C0
        cases.push_back(smoothed);
    }

    FaultCase interpolated{"interpolated_1_to_5", x, Wide(x, 4001), Noisy(), {}, "interpolated"};
    interpolated.measured.MeasuredEvery = 5;
    interpolated.measured.format = synthetic::Format::DB;
    cases.push_back(interpolated);

    // Points a bandwidth: 1 and 2 are coarse but fit as well as their uncertainty says.
    for (const int perBandwidth : {1, 2, 3}) {
        const double span = fa - Fs(x) + 80 * x.Width();
        FaultCase coarse{"",
                         x,
                         synthetic::Uniform(Fs(x) - 60 * x.Width(), fa + 20 * x.Width(),
                                            static_cast<int>(span / x.Width() * perBandwidth)),
                         Noisy(),
                         {},
                         perBandwidth < 3 ? "coarse" : "ok"};
        coarse.Name = perBandwidth == 1   ? "one_point_a_bandwidth"
                      : perBandwidth == 2 ? "two_points_a_bandwidth"
                                          : "three_points_a_bandwidth";
        cases.push_back(coarse);
    }

    // An amplifier in the series-through path: S12 64 dB below S21.
    FaultCase amplifier{"amplifier_in_the_path", x, Narrow(x, 30, 20), Noisy(), {}, "fixture"};
    amplifier.measured.fixture = Fixture::Series;
    amplifier.measured.Tracking = 10.0;
    amplifier.measured.ReverseDb = -64;
    amplifier.LoadedQ = true;
    // The loaded resonance sits r^2 w^2 C0 Cm / 2 (2 ppm here) above fs, which only a model of
    // the fixture could take out.
    amplifier.fs = {3e-6, 0};
    cases.push_back(amplifier);

    FaultCase above{"reflection_above_one", x, Wide(x), Noisy(), {}, "fixture"};
    above.measured.Tracking = 1.05;
    above.LoadedQ = true;
    above.fs = {1e-7, 0};
    cases.push_back(above);

    // Frequencies printed with 7 digits, so that neighbours repeat: read on their even grid.
    FaultCase digits{"seven_digit_frequencies", x, Narrow(x, 10, 40), Noisy(), {}, "ok"};
    digits.measured.FrequencyDigits = 7;
    digits.C0 = {0.2, 4.5}; // a narrow sweep sees little of C0
    cases.push_back(digits);

    // The pi-network fixture, normalised by a through: 12.5 ohm on each side.
    FaultCase pi{"pi_network_12_5_ohm", x, Wide(x), Noisy(), {}, "ok"};
    pi.measured.fixture = Fixture::Series;
    pi.measured.FixtureOhm = 12.5;
    pi.Options.Sweep.fixture = Fixture::Series;
    pi.Options.Sweep.SeriesOhm = 12.5;
    cases.push_back(pi);

    // Two equal resonances 2 kHz apart: --near takes the upper one.
    const Crystal two = x.WithMode(Fs(x) + 2000, 0);
    FaultCase nearest{"two_resonances_near", two, Wide(x), Noisy(), {}, "unwanted-mode"};
    nearest.Options.Fit.NearHz = Fs(x) + 2000;
    Crystal upper = two;
    std::swap(upper.Branches[0], upper.Branches[1]);
    nearest.Expected = upper;
    cases.push_back(nearest);

    // A stepped sweep too fast for a crystal of Q 63,000: 20 us a point, 10 Hz a step.
    FaultCase fast{"fast_sweep", Crystal::Make(10e6, 5, 5, 5), {}, Noisy(), {}, "fast-sweep"};
    fast.Frequency = synthetic::Uniform(10e6 - 3000, 10e6 + 3000, 601);
    fast.measured.DwellSeconds = 20e-6;
    // The lagging response moves the resonance up: the values are the verdict's to doubt.
    fast.fs = {3e-5, 0};
    fast.Rm = fast.Lm = fast.C0 = {1e9, 0};
    cases.push_back(fast);

    FaultCase fork{"tuning_fork_series_clean",
                   Crystal::Make(32768, 35e3, 3, 1.5),
                   synthetic::Uniform(32749, 32825, 4001),
                   Noisy(-110),
                   {},
                   "ok"};
    fork.measured.fixture = Fixture::Series;
    cases.push_back(fork);
    return cases;
}

class Faults : public testing::TestWithParam<FaultCase> {};

void ExpectNear(const char* name, double value, double truth, double u, Tolerance t) {
    EXPECT_LE(std::abs(value - truth), std::max(t.Relative * std::abs(truth), t.Uncertainties * u))
        << name << " " << value << " against " << truth << ", u " << u;
}

TEST_P(Faults, GetTheirValuesAndTheVerdictThatNamesTheFault) {
    const FaultCase& c = GetParam();
    const std::string text =
        synthetic::Touchstone(synthetic::Measure(c.crystal, c.Frequency, c.measured), c.measured);
    const int ports = c.measured.fixture == Fixture::Reflection ? 1 : 2;
    const SweepFile file{"x.s" + std::to_string(ports) + "p", ParseTouchstone(text, "x", ports)};
    const SweepAnalysis analysis = AnalyseSweepFiles({file}, c.Options);
    const CircuitFit& fit = analysis.Fit;
    if (c.measured.FrequencyDigits > 0) {
        ASSERT_FALSE(file.Data.Notes.empty());
        EXPECT_EQ(file.Data.Notes.front().Keyword, "rounded-frequencies");
    }
    ASSERT_TRUE(fit.Ok()) << fit.Error;
    std::string notes;
    for (const FileNote& note : analysis.Notes)
        notes += note.note.Keyword + ": " + note.note.Text + "\n";
    EXPECT_EQ(fit.Verdict(), c.Verdict) << notes;
    EXPECT_EQ(fit.LoadedQ, c.LoadedQ);

    const Crystal& truth = c.Expected.value_or(c.crystal);
    const synthetic::Branch& b = truth.Branches[0];
    ExpectNear("fs", fit.fs, b.MotionalFrequency(), fit.U.fs, c.fs);
    if (c.LoadedQ) {
        const double load = c.measured.fixture == Fixture::Series ? 2 * c.measured.FixtureOhm
                                                                  : c.measured.FixtureOhm;
        const double loadedQ = kTwoPi * b.MotionalFrequency() * b.Lm / (b.Rm + load);
        EXPECT_NEAR(fit.Q, loadedQ, 1e-2 * loadedQ);
        return;
    }
    ExpectNear("Rm", fit.Rm, b.Rm, fit.U.Rm, c.Rm);
    ExpectNear("Lm", fit.Lm, b.Lm, fit.U.Lm, c.Lm);
    ExpectNear("C0", fit.C0, truth.C0, fit.U.C0, c.C0);
}

INSTANTIATE_TEST_SUITE_P(Sweeps, Faults, testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.Name); });

// Each finding's sentence gives the cause and the remedy, with the numbers that show them.
TEST(Findings, SayWhatIsWrongAndWhatToDo) {
    struct Case {
        const char* Name;
        const char* Keyword;
        std::vector<const char*> Parts;
    };
    const std::vector<Case> expected = {
        {"amplifier_in_the_path", "fixture", {"dB below S21", "check the fixture"}},
        {"reflection_above_one", "fixture", {"|S11| reaches 1.05", "calibration"}},
        {"mode_inside", "unwanted-mode", {"10.009", "40 dB below"}},
        {"smoothed_7", "smoothed", {"switch smoothing off"}},
        {"interpolated_1_to_5", "interpolated", {"every 5th point", "export without"}},
        {"one_point_a_bandwidth", "coarse", {"1 point lies", "narrower span"}},
        {"fast_sweep", "fast-sweep", {"rings", "sweep slower"}},
        {"mode_just_outside", "misfit", {"times the noise between", "look at the sweep there"}},
    };
    const std::vector<FaultCase> cases = Cases();
    for (const Case& e : expected) {
        SCOPED_TRACE(e.Name);
        const auto c = std::find_if(cases.begin(), cases.end(), [&e](const FaultCase& f) {
            return std::string(f.Name) == e.Name;
        });
        ASSERT_NE(c, cases.end());
        const std::string text = synthetic::Touchstone(
            synthetic::Measure(c->crystal, c->Frequency, c->measured), c->measured);
        const int ports = c->measured.fixture == Fixture::Reflection ? 1 : 2;
        const CircuitFit fit =
            AnalyseSweepFiles({{"x", ParseTouchstone(text, "x", ports)}}, c->Options).Fit;
        const auto finding = std::find_if(fit.Findings.begin(), fit.Findings.end(),
                                          [&e](const Note& n) { return n.Keyword == e.Keyword; });
        ASSERT_NE(finding, fit.Findings.end()) << fit.Verdict();
        for (const char* part : e.Parts)
            EXPECT_NE(finding->Text.find(part), std::string::npos) << finding->Text;
    }
}

// The four measuring points follow the real resonance, and a point that is missing is put down
// to its real cause.
TEST(Findings, TellTheMeasuringPointsTheRealCause) {
    const std::vector<FaultCase> cases = Cases();
    const auto analysed = [&cases](const char* name) {
        const auto c = std::find_if(cases.begin(), cases.end(), [name](const FaultCase& f) {
            return std::string(f.Name) == name;
        });
        const std::string text = synthetic::Touchstone(
            synthetic::Measure(c->crystal, c->Frequency, c->measured), c->measured);
        const int ports = c->measured.fixture == Fixture::Reflection ? 1 : 2;
        return AnalyseSweepFiles({{"x", ParseTouchstone(text, "x", ports)}}, c->Options);
    };
    // Through an amplifier no crystal's points can be read, and the message says why.
    const SweepAnalysis amplifier = analysed("amplifier_in_the_path");
    ASSERT_FALSE(amplifier.Points.Ok());
    EXPECT_NE(amplifier.Points.Error.find("the data fit no crystal in this fixture (S12 is"),
              std::string::npos)
        << amplifier.Points.Error;

    // A spur between fs and a sweep's end that stops short of fa: its crossing of X is no point
    // 4, which would make C0 ten times too large.
    {
        const Crystal& x = kTenMegahertz;
        const double fa = x.ParallelEstimate();
        const Crystal spurred = x.WithMode(Fs(x) + 0.11 * (fa - Fs(x)), 18);
        const std::string text = synthetic::Touchstone(
            synthetic::Measure(
                spurred,
                synthetic::Uniform(Fs(x) - 8 * x.Width(), Fs(x) + 0.175 * (fa - Fs(x)), 1601),
                Noisy()),
            Noisy());
        const SweepAnalysis spur =
            AnalyseSweepFiles({{"x", ParseTouchstone(text, "x", 1)}}, AnalysisOptions{});
        EXPECT_TRUE(spur.Points.Points[1].Found);
        EXPECT_FALSE(spur.Points.Points[3].Found);
        EXPECT_NE(spur.Points.Error.find("before the parallel resonance (point 4), which the fit "
                                         "puts at 10.0"),
                  std::string::npos)
            << spur.Points.Error;
        EXPECT_NE(spur.Points.Error.find("for another resonance"), std::string::npos);
        EXPECT_NE(spur.Points.Error.find("the crystal's own fa, 10.0199"), std::string::npos);
        EXPECT_FALSE(spur.FourPointDone);
        // With fa in the sweep, point 4 is the crystal's parallel resonance (which the spur's
        // branch moves up a little), not the spur's.
        const std::string whole =
            synthetic::Touchstone(synthetic::Measure(spurred, Wide(x, 4001), Noisy()), Noisy());
        const Extraction both =
            AnalyseSweepFiles({{"x", ParseTouchstone(whole, "x", 1)}}, AnalysisOptions{}).Points;
        ASSERT_TRUE(both.Ok()) << both.Error;
        EXPECT_GT(both.Points[3].Frequency, fa - 2 * x.Width());
        EXPECT_LT(both.Points[3].Frequency, fa + 0.2 * (fa - Fs(x)));
    }

    // A tuning fork in series-through with noise: point 2 is the resonance, not a crossing the
    // noise makes near fa, where the transmission is lost in it (which once read 1 to 14 kohm
    // there for 35 kohm) - also without the fit's help.
    const Crystal fork = Crystal::Make(32768, 35e3, 3, 1.5);
    for (const double db : {-90.0, -80.0})
        for (const std::uint64_t seed : {1u, 2u, 3u}) {
            SCOPED_TRACE(std::to_string(db) + " dB, seed " + std::to_string(seed));
            Measurement m = Noisy(db);
            m.fixture = Fixture::Series;
            m.Seed = seed;
            const std::string text = synthetic::Touchstone(
                synthetic::Measure(fork, synthetic::Uniform(32749, 32825, 4001), m), m);
            const Extraction points =
                ExtractMeasuringPoints({MakeSweep(ParseTouchstone(text, "fork", 2), "fork")});
            const MeasuringPoint& series = points.Points[1];
            ASSERT_TRUE(series.Found) << points.Error;
            EXPECT_NEAR(series.R, 35e3, 0.05 * 35e3);
            EXPECT_NEAR(series.Frequency, Fs(fork), 0.05);
            // Its resistance is far above 70.7 ohm, which is what the message says.
            EXPECT_NE(points.Error.find("the series resistance is 3"), std::string::npos)
                << points.Error;
        }
}

} // namespace
} // namespace quarvo::sweep
