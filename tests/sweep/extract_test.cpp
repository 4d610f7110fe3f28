/*
 * Tests how a crystal's four measuring points are extracted from Touchstone sweeps. Synthetic
 * crystals are written as sweep files in each format and fixture, then parsed, turned into sweeps
 * and passed to ExtractMeasuringPoints. CalculateMotionalParameters runs on the extracted points
 * and on the crystal's exact points, and the two sets of results are compared. Further cases cover
 * a single sweep over both resonances, noise and a weak spurious mode. Others cover series
 * resistances near and above 70.7 ohm, coarse or short sweeps with their warnings and messages, Z
 * and Y files, and empty or mismatched input.
 */
#include "sweep/extract.h"
#include "sweep/touchstone.h"
#include "synthetic_crystal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <random>

namespace quarvo::sweep {
namespace {

using synthetic::Crystal;
using synthetic::ExactPoints;
using synthetic::Format;

// Records a failure if the calculation reports anything but cfNone, yet still returns whatever it
// left in params, so the caller's comparisons still run and show how far off the values are.
TMotionalParameters Calculate(const TMeasuringPoints& points) {
    TMotionalParameters params;
    TCalcDiagnostics diagnostics;
    EXPECT_EQ(CalculateMotionalParameters(points, params, diagnostics), cfNone);
    return params;
}

// One relative tolerance per parameter, scaled by the magnitude of the wanted value.
struct Tolerance {
    double Rm, Cm, Lm, fs, Q, fa, C0;
};

void ExpectAgree(const TMotionalParameters& got, const TMotionalParameters& want,
                 const Tolerance& tolerance) {
    // Because the bound is relative*|b|, a wanted value of exactly 0 allows only exact equality.
    const auto near = [](double a, double b, double relative, const char* name) {
        EXPECT_NEAR(a, b, relative * std::abs(b)) << name;
    };
    near(got.Rm, want.Rm, tolerance.Rm, "Rm");
    near(got.Cm, want.Cm, tolerance.Cm, "Cm");
    near(got.Lm, want.Lm, tolerance.Lm, "Lm");
    near(got.fs, want.fs, tolerance.fs, "fs");
    near(got.Q, want.Q, tolerance.Q, "Q");
    // An fa tolerance of 0 or less skips both fa and C0, whatever the C0 entry holds.
    if (tolerance.fa > 0) {
        near(got.fa, want.fa, tolerance.fa, "fa");
        near(got.C0, want.C0, tolerance.C0, "C0");
    }
}

// All parameters to 1 part in 10^4, except C0 to 1 part in 10^3.
constexpr Tolerance kAccurate{1e-4, 1e-4, 1e-4, 1e-4, 1e-4, 1e-4, 1e-3};

// Reads the files' texts as the program would and extracts the points.
Extraction ExtractFromFiles(const std::vector<std::string>& texts, Fixture fixture) {
    std::vector<Sweep> sweeps;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string name = "sweep" + std::to_string(i);
        // Each file gets its own name (sweep0, sweep1, and so on) and is read with one port for
        // reflection or two for series-through. Every sweep shares the fixture and has no series
        // resistance and no delay.
        const int ports = fixture == Fixture::Reflection ? 1 : 2;
        sweeps.push_back(MakeSweep(ParseTouchstone(texts[i], name, ports), name,
                                   {.fixture = fixture, .SeriesOhm = {}, .DelaySeconds = 0}));
    }
    return ExtractMeasuringPoints(sweeps);
}

// A narrow sweep around the series resonance with `bandPoints` across the -45..+45 deg band,
// and a second one around the parallel resonance with 10 points across its width.
std::vector<std::vector<double>> TwoSweeps(const Crystal& crystal, const ExactPoints& exact,
                                           int bandPoints = 21) {
    // band is the span between the -45 and +45 deg points. The first sweep spans 2.34 bands with
    // int(2.34 * bandPoints) points: 49 for the default 21, or 18 for 8. That puts about
    // bandPoints of them inside the band.
    const double band = exact.fHi - exact.fLow;
    const double step = band / bandPoints;
    // The parallel sweep has 80 points over 79.4 tenths of the crystal's width, about ten to a
    // width, centred 0.6 of a step below fa.
    const double parallelStep = crystal.Width() / 10;
    // Off the grid on purpose, so no point falls exactly on a measuring point.
    return {synthetic::Uniform(exact.fLow - 0.73 * band, exact.fHi + 0.61 * band,
                               static_cast<int>(2.34 * band / step)),
            synthetic::Uniform(exact.fa - 40.3 * parallelStep, exact.fa + 39.1 * parallelStep, 80)};
}

struct CrystalCase {
    const char* Name;
    double fs, Rm, CmFemto, C0Pico;
};

// Five crystals from 4 kHz to 200 MHz; each row is passed to Crystal::Make as fs, Rm, CmFemto and
// C0Pico.
const CrystalCase kCrystals[] = {
    {"flexural_4kHz", 4e3, 45, 5, 3},
    {"watch_32kHz", 32768, 35, 3, 1.5},
    {"fundamental_13MHz", 12996599, 31.16422, 5.0141894, 2.2654396},
    {"overtone_100MHz", 100e6, 25, 1, 3},
    {"overtone_200MHz", 200e6, 40, 0.5, 2},
};

struct AccuracyCase {
    CrystalCase crystal;
    Format format;
    Fixture fixture;
};

// Every crystal in every format and in both fixtures: 5 x 3 x 2 = 30 cases.
std::vector<AccuracyCase> AccuracyCases() {
    std::vector<AccuracyCase> cases;
    for (const CrystalCase& crystal : kCrystals)
        for (Format format : {Format::RI, Format::MA, Format::DB})
            for (Fixture fixture : {Fixture::Reflection, Fixture::Series})
                cases.push_back({crystal, format, fixture});
    return cases;
}

class Accuracy : public testing::TestWithParam<AccuracyCase> {};

TEST_P(Accuracy, TwoSweepsGiveTheExactPointsResults) {
    const AccuracyCase& c = GetParam();
    const Crystal crystal =
        Crystal::Make(c.crystal.fs, c.crystal.Rm, c.crystal.CmFemto, c.crystal.C0Pico);
    const ExactPoints exact = synthetic::FindExactPoints(crystal);
    std::vector<std::string> texts;
    for (const auto& frequencies : TwoSweeps(crystal, exact))
        texts.push_back(synthetic::SweepFile(crystal, frequencies, c.fixture, c.format));

    const Extraction extraction = ExtractFromFiles(texts, c.fixture);
    ASSERT_TRUE(extraction.Ok()) << extraction.Error;
    // The message is streamed only when the expectation fails, so front() is read only when a
    // warning exists.
    EXPECT_TRUE(extraction.Warnings.empty()) << extraction.Warnings.front();
    // Both sides go through the same calculation, so only a difference between the extracted and
    // the exact points can fail the comparison.
    ExpectAgree(Calculate(extraction.MeasuringPoints()), Calculate(exact.Measuring()), kAccurate);
}

std::string AccuracyName(const testing::TestParamInfo<AccuracyCase>& info) {
    // Indexed by the Format's value, so RI, MA and DB must be 0, 1 and 2. An example name is
    // fundamental_13MHz_MA_series.
    static constexpr const char* kFormat[] = {"RI", "MA", "DB"};
    return std::string(info.param.crystal.Name) + "_" +
           kFormat[static_cast<int>(info.param.format)] + "_" +
           (info.param.fixture == Fixture::Reflection ? "reflection" : "series");
}

INSTANTIATE_TEST_SUITE_P(EveryFormatAndFixture, Accuracy, testing::ValuesIn(AccuracyCases()),
                         AccuracyName);

// One sweep over both resonances, evenly spaced as an analyser takes it.
TEST(Accuracy, OneSweepCoversBothResonances) {
    // Only the 13 MHz and 200 MHz crystals.
    for (const CrystalCase& c : {kCrystals[2], kCrystals[4]}) {
        const Crystal crystal = Crystal::Make(c.fs, c.Rm, c.CmFemto, c.C0Pico);
        const ExactPoints exact = synthetic::FindExactPoints(crystal);
        // The step is the finer of band/21 and a tenth of the width. The sweep starts 3000/7
        // (about 428.57) steps below fLow, a fractional number of steps, and ends 1000/3 steps
        // above fa.
        const double step = std::min((exact.fHi - exact.fLow) / 21, crystal.Width() / 10);
        const double from = exact.fLow - 3000 * step / 7, to = exact.fa + 1000 * step / 3;
        // (to - from) / step + 1 points, so the spacing stays close to step.
        const auto frequencies =
            synthetic::Uniform(from, to, static_cast<int>((to - from) / step) + 1);
        for (Fixture fixture : {Fixture::Reflection, Fixture::Series}) {
            SCOPED_TRACE(c.Name);
            const Extraction extraction = ExtractFromFiles(
                {synthetic::SweepFile(crystal, frequencies, fixture, Format::RI)}, fixture);
            ASSERT_TRUE(extraction.Ok()) << extraction.Error;
            ExpectAgree(Calculate(extraction.MeasuringPoints()), Calculate(exact.Measuring()),
                        kAccurate);
        }
    }
}

TEST(Accuracy, NoiseOfMinus60dBOnTheReflection) {
    for (const CrystalCase& c : kCrystals) {
        SCOPED_TRACE(c.Name);
        const Crystal crystal = Crystal::Make(c.fs, c.Rm, c.CmFemto, c.C0Pico);
        const ExactPoints exact = synthetic::FindExactPoints(crystal);
        std::mt19937 random(12345);
        // Each component has a standard deviation of 1e-3/sqrt(2), so the complex noise has an RMS
        // magnitude of 1e-3, which is -60 dB. The generator is reseeded with the same value for
        // each crystal.
        std::normal_distribution<double> normal(0, 1e-3 / std::sqrt(2.0));
        const auto noise = [&] { return Complex(normal(random), normal(random)); };
        std::vector<std::string> texts;
        for (const auto& frequencies : TwoSweeps(crystal, exact))
            texts.push_back(
                synthetic::SweepFile(crystal, frequencies, Fixture::Reflection, Format::RI, noise));
        const Extraction extraction = ExtractFromFiles(texts, Fixture::Reflection);
        ASSERT_TRUE(extraction.Ok()) << extraction.Error;
        // At the parallel resonance noise of this level hides X's sign: fa and C0 are not held.
        ExpectAgree(Calculate(extraction.MeasuringPoints()), Calculate(exact.Measuring()),
                    {1e-2, 1e-2, 1e-2, 1e-2, 1e-2, 0, 0});
    }
}

// A weak mode between the resonances crosses X = 0 both ways; the main mode's crossings win.
TEST(Extraction, WeakUnwantedModeBetweenTheResonances) {
    Crystal crystal = Crystal::Make(12996599, 31.16422, 5.0141894, 2.2654396);
    // The spurious branch sits halfway between the main mode's motional frequency and the parallel
    // estimate, with 1000 ohm and a fiftieth of the main Cm. An inductance of 1/(w^2 cm) puts its
    // resonance exactly at that frequency.
    const double spurious =
        0.5 * (crystal.Branches[0].MotionalFrequency() + crystal.ParallelEstimate());
    const double cm = crystal.Branches[0].Cm / 50;
    const double w = 2 * std::numbers::pi * spurious;
    crystal.Branches.push_back({1000, 1 / (w * w * cm), cm});
    const ExactPoints exact = synthetic::FindExactPoints(crystal);
    // Steps of band/23 from 100 steps below fLow to 100 steps above fa. The point count is the
    // number of steps between fLow and fa, plus 201.
    const double step = (exact.fHi - exact.fLow) / 23;
    const auto frequencies =
        synthetic::Uniform(exact.fLow - 100 * step, exact.fa + 100 * step,
                           static_cast<int>((exact.fa - exact.fLow) / step) + 201);
    // The sweep must show the weak mode's own crossings for the case to mean anything.
    int seriesCrossings = 0, parallelCrossings = 0;
    // Counts sign changes of the model's reactance between neighbouring frequencies: - to + for
    // series resonances, + to - for parallel ones. Two of each means the sweep resolves both the
    // main mode and the weak one.
    for (std::size_t i = 0; i + 1 < frequencies.size(); ++i) {
        const double x0 = crystal.Z(frequencies[i]).imag();
        const double x1 = crystal.Z(frequencies[i + 1]).imag();
        seriesCrossings += x0 < 0 && x1 >= 0;
        parallelCrossings += x0 > 0 && x1 <= 0;
    }
    ASSERT_EQ(seriesCrossings, 2);
    ASSERT_EQ(parallelCrossings, 2);

    for (Fixture fixture : {Fixture::Reflection, Fixture::Series}) {
        const Extraction extraction = ExtractFromFiles(
            {synthetic::SweepFile(crystal, frequencies, fixture, Format::MA)}, fixture);
        ASSERT_TRUE(extraction.Ok()) << extraction.Error;
        ExpectAgree(Calculate(extraction.MeasuringPoints()), Calculate(exact.Measuring()),
                    kAccurate);
    }
}

// Between 50 and 70.7 ohm the phase passes -45 deg and +45 deg twice on each side.
TEST(Extraction, SeriesResistanceBetween50And70TakesTheOuterPair) {
    // Series resistances between 50 and 70.7 ohm, where each of the two phase values is reached at
    // two frequencies.
    for (double rm : {55.0, 65.0, 68.0}) {
        SCOPED_TRACE(rm);
        const Crystal crystal = Crystal::Make(10e6, rm, 10, 3);
        const ExactPoints exact = synthetic::FindExactPoints(crystal);
        const Extraction extraction =
            ExtractFromFiles({synthetic::SweepFile(crystal, TwoSweeps(crystal, exact)[0],
                                                   Fixture::Reflection, Format::DB),
                              synthetic::SweepFile(crystal, TwoSweeps(crystal, exact)[1],
                                                   Fixture::Reflection, Format::DB)},
                             Fixture::Reflection);
        ASSERT_TRUE(extraction.Ok()) << extraction.Error;
        // Points[0] and Points[2] are points 1 and 3. The checks require the outer crossings, the
        // ones where |X| exceeds 50 ohm.
        EXPECT_LT(extraction.Points[0].X, -50);
        EXPECT_GT(extraction.Points[2].X, 50);
        ExpectAgree(Calculate(extraction.MeasuringPoints()), Calculate(exact.Measuring()),
                    kAccurate);
    }
}

TEST(Extraction, SeriesResistanceAbove70OhmIsReportedWithTheResistance) {
    const Crystal crystal = Crystal::Make(10e6, 80, 10, 3);
    const double fs = crystal.Branches[0].MotionalFrequency();
    // One dense sweep over both resonances: 20001 points from 20 widths below fs to 5 widths above
    // the parallel estimate.
    const auto frequencies = synthetic::Uniform(
        fs - 20 * crystal.Width(), crystal.ParallelEstimate() + 5 * crystal.Width(), 20001);
    const Extraction extraction = ExtractFromFiles(
        {synthetic::SweepFile(crystal, frequencies, Fixture::Reflection, Format::RI)},
        Fixture::Reflection);
    // With Rm at 80 ohm, above 70.7, points 1 and 3 are missing and the extraction fails. Points 2
    // and 4 are still found, and point 2's resistance appears in the message rounded to 80.02 ohm.
    EXPECT_FALSE(extraction.Ok());
    EXPECT_FALSE(extraction.Points[0].Found);
    EXPECT_FALSE(extraction.Points[2].Found);
    ASSERT_TRUE(extraction.Points[1].Found);
    // C0 adds a little to Rm at the resonance.
    EXPECT_NEAR(extraction.Points[1].R, 80.018, 0.001);
    EXPECT_TRUE(extraction.Points[3].Found);
    EXPECT_EQ(extraction.Error, "the series resistance is 80.02 ohm at 10.000004 MHz; the phase "
                                "reaches -45\u00B0 and +45\u00B0 only below 70.7 ohm (50 ohm "
                                "times the square root of 2), so points 1 and 3 don't exist for "
                                "this crystal");
}

struct MissingCase {
    const char* Name;
    double From, To; // the narrow sweep, in bands around the series resonance from fLow
    bool WithParallel;
    // {start} and {end} stand for the narrow sweep's first and last frequency, {last} for the
    // last of all sweeps.
    const char* Message;
};

// Writes hz in MHz with six decimals in place of the first occurrence of key; for example,
// 12996599 Hz becomes 12.996599. A text without the key comes back unchanged.
std::string Replaced(std::string text, const std::string& key, double hz) {
    char buffer[32];
    const auto end =
        std::to_chars(buffer, buffer + sizeof buffer, hz / 1e6, std::chars_format::fixed, 6).ptr;
    if (const auto at = text.find(key); at != std::string::npos)
        text.replace(at, key.size(), std::string(buffer, end));
    return text;
}

class MissingPoint : public testing::TestWithParam<MissingCase> {};

TEST_P(MissingPoint, NamesThePointAndWhatToChange) {
    const MissingCase& c = GetParam();
    const Crystal crystal = Crystal::Make(12996599, 31.16422, 5.0141894, 2.2654396);
    const ExactPoints exact = synthetic::FindExactPoints(crystal);
    const double band = exact.fHi - exact.fLow;
    // The narrow sweep has 60 points from From to To bands past fLow. With WithParallel, the
    // second file is TwoSweeps' sweep across the parallel resonance, so {last} is that sweep's
    // end.
    const auto narrow =
        synthetic::Uniform(exact.fLow + c.From * band, exact.fLow + c.To * band, 60);
    const auto wide = TwoSweeps(crystal, exact)[1];
    std::vector<std::string> texts{
        synthetic::SweepFile(crystal, narrow, Fixture::Reflection, Format::RI)};
    if (c.WithParallel)
        texts.push_back(synthetic::SweepFile(crystal, wide, Fixture::Reflection, Format::RI));
    const Extraction extraction = ExtractFromFiles(texts, Fixture::Reflection);
    std::string expected = Replaced(c.Message, "{start}", narrow.front());
    expected = Replaced(expected, "{end}", narrow.back());
    expected = Replaced(expected, "{last}", c.WithParallel ? wide.back() : narrow.back());
    EXPECT_EQ(extraction.Error, expected);
}

// Each case leaves one point outside the data. Ending at 0.9 band misses the +45 deg point at 1.0,
// and starting at 0.1 misses the -45 deg point at 0. Dropping the second file misses point 4, and
// starting at 0.6 band leaves out the reactance's - to + crossing.
INSTANTIATE_TEST_SUITE_P(
    Sweeps, MissingPoint,
    testing::Values(
        MissingCase{"EndsBeforePlus45", -0.5, 0.9, true,
                    "the sweep ends at {end} MHz before the phase reaches +45\u00B0: raise the "
                    "upper frequency"},
        MissingCase{"StartsAfterMinus45", 0.1, 1.5, true,
                    "the sweep starts at {start} MHz after the phase has passed -45\u00B0: lower "
                    "the lower frequency"},
        MissingCase{"NoParallelResonance", -0.5, 1.5, false,
                    "the sweep ends at {last} MHz before X passes from + to - at the parallel "
                    "resonance (point 4): raise the upper frequency"},
        MissingCase{"NoSeriesResonance", 0.6, 1.5, true,
                    "the reactance X never passes from - to + between {start} MHz and {last} MHz, "
                    "so the series resonance (point 2) is not in the sweep: move the sweep onto "
                    "it"}),
    [](const testing::TestParamInfo<MissingCase>& info) { return info.param.Name; });

TEST(Extraction, CoarseSweepStillGivesItsPointsWithAWarning) {
    const Crystal crystal = Crystal::Make(12996599, 31.16422, 5.0141894, 2.2654396);
    const ExactPoints exact = synthetic::FindExactPoints(crystal);
    // A bandPoints of 8 gives the narrow sweep int(2.34 * 8) = 18 points, fewer than 20 in the
    // band. The single warning must quote the count that inBand takes over [fLow, fHi].
    auto sweeps = TwoSweeps(crystal, exact, 8);
    const Extraction extraction = ExtractFromFiles(
        {synthetic::SweepFile(crystal, sweeps[0], Fixture::Reflection, Format::RI),
         synthetic::SweepFile(crystal, sweeps[1], Fixture::Reflection, Format::RI)},
        Fixture::Reflection);
    ASSERT_TRUE(extraction.Ok()) << extraction.Error;
    const auto inBand = std::count_if(sweeps[0].begin(), sweeps[0].end(), [&exact](double f) {
        return f >= exact.fLow && f <= exact.fHi;
    });
    ASSERT_EQ(extraction.Warnings.size(), 1u);
    EXPECT_EQ(extraction.Warnings[0],
              "only " + std::to_string(inBand) +
                  " sweep points lie between the -45\u00B0 and +45\u00B0 points; with fewer than "
                  "20 the results are less accurate: narrow the sweep or take more points");
    // With the coarser sampling, results are held only to 1 part in 100.
    ExpectAgree(Calculate(extraction.MeasuringPoints()), Calculate(exact.Measuring()),
                {1e-2, 1e-2, 1e-2, 1e-2, 1e-2, 1e-2, 1e-2});
}

// The help picture's pair: a narrow sweep around the series resonance and a wide one over both
// resonances. The finer one gives points 1 to 3, in whichever order the files come.
TEST(Extraction, NarrowAndWideSweepOfOneCrystal) {
    const Crystal crystal = Crystal::Make(12996599, 31.16422, 5.0141894, 2.2654396);
    const ExactPoints exact = synthetic::FindExactPoints(crystal);
    const double band = exact.fHi - exact.fLow;
    const auto narrow = TwoSweeps(crystal, exact)[0];
    // About 5 points across the band and 3 across the parallel resonance.
    const auto wide = synthetic::Uniform(exact.fLow - 20 * band, exact.fa + 7 * band, 700);
    const std::string narrowText =
        synthetic::SweepFile(crystal, narrow, Fixture::Reflection, Format::RI);
    const std::string wideText =
        synthetic::SweepFile(crystal, wide, Fixture::Reflection, Format::RI);
    // Both file orders must reach the same accuracy with no warning; here C0 is held to 1e-2.
    for (const auto& texts :
         {std::vector{narrowText, wideText}, std::vector{wideText, narrowText}}) {
        const Extraction extraction = ExtractFromFiles(texts, Fixture::Reflection);
        ASSERT_TRUE(extraction.Ok()) << extraction.Error;
        EXPECT_TRUE(extraction.Warnings.empty());
        ExpectAgree(Calculate(extraction.MeasuringPoints()), Calculate(exact.Measuring()),
                    {1e-4, 1e-4, 1e-4, 1e-4, 1e-4, 1e-4, 1e-2});
    }
    // When the narrow sweep stops short of the +45 deg point, the wide one still has it.
    const auto shortNarrow =
        synthetic::Uniform(exact.fLow - 0.5 * band, exact.fLow + 0.9 * band, 40);
    // The short narrow sweep ends at 0.9 band, before fHi, so point 3 must come from the wide
    // sweep. It must lie within 1% of a band of fHi, and one warning is given.
    const Extraction extraction = ExtractFromFiles(
        {synthetic::SweepFile(crystal, shortNarrow, Fixture::Reflection, Format::RI), wideText},
        Fixture::Reflection);
    ASSERT_TRUE(extraction.Ok()) << extraction.Error;
    EXPECT_NEAR(extraction.Points[2].Frequency, exact.fHi, 1e-2 * band);
    EXPECT_EQ(extraction.Warnings.size(), 1u);
}

// Just below 70.7 ohm at the resonance, C0 lifts R above it where X is 50 ohm: the +45 deg point
// doesn't exist, and the message says so with the R found there.
TEST(Extraction, PhaseThatNeverReaches45IsReportedWithTheResistanceThere) {
    const Crystal crystal = Crystal::Make(10e6, 70, 10, 3);
    const double fs = crystal.Branches[0].MotionalFrequency();
    const auto frequencies = synthetic::Uniform(
        fs - 20 * crystal.Width(), crystal.ParallelEstimate() + 5 * crystal.Width(), 20001);
    const Extraction extraction = ExtractFromFiles(
        {synthetic::SweepFile(crystal, frequencies, Fixture::Reflection, Format::RI)},
        Fixture::Reflection);
    EXPECT_TRUE(extraction.Points[0].Found);
    EXPECT_FALSE(extraction.Points[2].Found);
    const std::string& error = extraction.Error;
    // rfind from position 0 returns 0 only if the error starts with that text; the other two
    // checks look for their parts anywhere in it.
    EXPECT_EQ(error.rfind("the phase doesn't reach +45\u00B0 between ", 0), 0u) << error;
    EXPECT_NE(error.find(", where R is 71."), std::string::npos) << error;
    EXPECT_NE(error.find(" ohm (it must be below 70.7 ohm), or the sweep is too coarse there: take "
                         "more points near the resonance"),
              std::string::npos)
        << error;
}

// Z and Y files give the impedance itself; version 2.0 keeps it in ohm and siemens.
TEST(Accuracy, ImpedanceAndAdmittanceFiles) {
    const Crystal crystal = Crystal::Make(12996599, 31.16422, 5.0141894, 2.2654396);
    const ExactPoints exact = synthetic::FindExactPoints(crystal);
    for (const bool admittance : {false, true}) {
        std::vector<Sweep> sweeps;
        for (const auto& frequencies : TwoSweeps(crystal, exact)) {
            // A hand-written Touchstone 2.0 file: one port, Hz, RI and a 50 ohm reference. For Y
            // each value is 1/Z, so both kinds of file must give the same crystal.
            std::string text = "[Version] 2.0\n# Hz ";
            text += admittance ? "Y" : "Z";
            text += " RI R 50\n[Number of Ports] 1\n[Number of Frequencies] " +
                    std::to_string(frequencies.size()) + "\n[Network Data]\n";
            for (double f : frequencies) {
                const Complex z = crystal.Z(f);
                const Complex v = admittance ? 1.0 / z : z;
                text += synthetic::Text(f) + " " + synthetic::Text(v.real()) + " " +
                        synthetic::Text(v.imag()) + "\n";
            }
            text += "[End]\n";
            sweeps.push_back(MakeSweep(ParseTouchstone(text, "z", 0), "z"));
        }
        const Extraction extraction = ExtractMeasuringPoints(sweeps);
        ASSERT_TRUE(extraction.Ok()) << extraction.Error;
        ExpectAgree(Calculate(extraction.MeasuringPoints()), Calculate(exact.Measuring()),
                    kAccurate);
    }
}

TEST(Extraction, EmptyInputGivesAMessage) {
    // No sweeps at all and a default Sweep both fail. A sweep with 4 frequencies and 2 impedances
    // gives a message naming the sweep and both counts.
    EXPECT_FALSE(ExtractMeasuringPoints({}).Ok());
    EXPECT_FALSE(ExtractMeasuringPoints({Sweep{}}).Ok());
    Sweep uneven;
    uneven.Name = "uneven";
    uneven.Frequency = {1, 2, 3, 4};
    uneven.Z = {1.0, 2.0};
    EXPECT_EQ(ExtractMeasuringPoints({uneven}).Error,
              "uneven holds 4 frequencies but 2 impedances");
}

} // namespace
} // namespace quarvo::sweep
