// The measuring strategy against the simulated analyser: it finds the crystal near the nominal
// frequency, sweeps fs and fa densely enough, and the saved sweep gives the crystal's circuit
// within the fit's own accuracy; a failing device ends in a clear error and no sweep.
#include "acquire/device_error.h"
#include "acquire/measure.h"
#include "acquire/serial_port.h"
#include "sweep/touchstone.h"
#include "tests/acquire/quick_timing.h"
#include "tests/acquire/simulated_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ostream>
#include <string>
#include <vector>

namespace quarvo::acquire {
namespace {

using simulated::Device;
using sweep::Fixture;
using sweep::synthetic::Crystal;

// Most cases use this crystal; the others give the search and the fit other resonances to find.
const Crystal kTenMegahertz = Crystal::Make(10e6, 12.0, 16.887, 4.1);
const Crystal kHelpPicture = Crystal::Make(12.9962e6, 31.16422, 5.8196, 2.6);
const Crystal kHighRm = Crystal::Make(11.4e6, 120.0, 6.5, 3.0);
const Crystal kOneMegahertz = Crystal::Make(1e6, 250.0, 10.0, 3.5); // bandwidth 16 Hz

using simulated::kQuickTiming;

// 2026-12-15T11:23:35Z
const auto kTime = std::chrono::system_clock::time_point(std::chrono::seconds(1797333815));

// One row of the crystal table; Name labels the instantiated test and the printed parameter.
struct TCrystalCase {
    const char* Name;
    Crystal crystal;
    Fixture fixture;
    // Left unset, the request keeps its own default while the simulated device is given 50 ohms.
    std::optional<double> SeriesOhm;
    double DelaySeconds;
    // Worked example: 60 with an fs of 10 MHz asks for round(10e6 / 1.00006) = 9999400 Hz, so the
    // crystal lies 600 Hz above the asked frequency.
    double OffPpm; // the crystal's fs from the nominal frequency
    simulated::Habits Habits;
    bool Coarse; // fewer points within the bandwidth than wanted: only fs is checked closely
};

// Googletest prints a failing parameter with this, so only the case name is shown instead of the
// struct's bytes.
void PrintTo(const TCrystalCase& c, std::ostream* os) {
    *os << c.Name;
}

// Default habits with only the bandwidth command switched on or off.
simulated::Habits WithBandwidth(bool has) {
    simulated::Habits habits;
    habits.HasBandwidth = has;
    return habits;
}

// Several firmware differences at once: signed numbers, blank lines, a 401-point limit, an info
// answer that states no point limit, and a banner sent on the first byte.
simulated::Habits OtherFirmware() {
    simulated::Habits habits;
    habits.Numbers = simulated::NumberStyle::PlusSigned;
    habits.BlankLines = true;
    habits.MaxPoints = 401;
    habits.InfoStatesPoints = false;
    habits.BannerOnFirstByte = true;
    return habits;
}

class Crystals : public ::testing::TestWithParam<TCrystalCase> {};

// Runs the whole measurement against a noisy simulated device and checks the fit against the
// crystal the device was built from.
TEST_P(Crystals, AreMeasuredWithinTheFitsAccuracy) {
    const TCrystalCase& c = GetParam();
    const sweep::synthetic::Branch& truth = c.crystal.Branches[0];
    const double fs = truth.MotionalFrequency();
    // A fixed seed keeps the noise, and so the fit, the same on every run.
    Device device({.Crystal = c.crystal,
                   .fixture = c.fixture,
                   .SeriesOhm = c.SeriesOhm.value_or(50),
                   .DelaySeconds = c.DelaySeconds,
                   .NoiseRms = 1e-3,
                   .Seed = 7},
                  c.Habits);
    const auto port = SerialPort::Open(device.Path());
    Analyser analyser(*port);
    // The request's sweep settings match the device's fixture, so the fit reads the saved sweep in
    // the same geometry the device produced.
    const MeasureRequest request{
        .NearHz = std::round(fs / (1 + c.OffPpm * 1e-6)),
        .SpanHz = std::nullopt,
        .Sweep = {.fixture = c.fixture, .SeriesOhm = c.SeriesOhm, .DelaySeconds = c.DelaySeconds},
        .DeviceName = device.Path(),
        .SweepName = c.fixture == Fixture::Series ? "x.s2p" : "x.s1p",
        .Time = kTime,
        .Progress = {}};
    const Measurement m = MeasureCrystal(analyser, request);
    ASSERT_TRUE(m.Ok()) << m.Error;
    const sweep::CircuitFit& fit = m.Analysis.Fit;
    ASSERT_TRUE(fit.Ok()) << fit.Error;

    // fs must always come within 1 ppm; the circuit values are checked only when enough points
    // fell within the bandwidth.
    EXPECT_NEAR(fit.fs, fs, 1e-6 * fs);
    if (!c.Coarse) {
        EXPECT_NEAR(fit.Lm, truth.Lm, 1e-3 * truth.Lm);
        EXPECT_NEAR(fit.Cm, truth.Cm, 1e-3 * truth.Cm);
        EXPECT_NEAR(fit.Rm, truth.Rm, 1e-2 * truth.Rm);
        EXPECT_NEAR(fit.C0, c.crystal.C0, 1e-2 * c.crystal.C0);
    }

    // Few points asked, enough of them within the bandwidth.
    EXPECT_LT(m.PointsSwept, 4000);
    // The count the measurement reports must equal what the device actually served.
    EXPECT_EQ(m.PointsSwept, device.PointsServed());
    // The bandwidth is fs / Q, and a saved point counts as in band within half of it on either
    // side of fs; for the one-megahertz crystal's 16 Hz that is within 8 Hz.
    const double bw = fs / fit.Q;
    const sweep::Sweep& saved = m.Analysis.Sweeps.front();
    const auto inBand = std::count_if(saved.Frequency.begin(), saved.Frequency.end(),
                                      [&](double f) { return std::abs(f - fs) <= bw / 2; });
    // The "coarse" note must appear exactly when the case expects too few points within the
    // bandwidth.
    const bool coarse = std::any_of(m.Notes.begin(), m.Notes.end(),
                                    [](const sweep::Note& n) { return n.Keyword == "coarse"; });
    EXPECT_EQ(coarse, c.Coarse);
    if (!c.Coarse) {
        EXPECT_GE(inBand, kBandPointsLeast);
    }
    EXPECT_EQ(m.PointsSaved, static_cast<int>(saved.Frequency.size()));
    // Sorted with no two neighbours equal means the saved frequencies rise strictly, so the sweeps
    // merged into the file hold no duplicates.
    EXPECT_TRUE(std::is_sorted(saved.Frequency.begin(), saved.Frequency.end()));
    EXPECT_TRUE(std::adjacent_find(saved.Frequency.begin(), saved.Frequency.end()) ==
                saved.Frequency.end());

    // Narrowed where the device has the command, and put back after.
    if (c.Habits.HasBandwidth) {
        ASSERT_TRUE(m.IfBandwidthHz.has_value());
        // The IF bandwidth must not exceed 1.3 times the crystal's bandwidth, unless that falls
        // below kNarrowestIfHz, which then sets the bound; for a 16 Hz crystal the bound is
        // kNarrowestIfHz.
        EXPECT_LE(*m.IfBandwidthHz, std::max(bw * 1.3, kNarrowestIfHz));
    } else {
        EXPECT_EQ(m.IfBandwidthHz, std::nullopt);
    }
    // A zero bandwidth count and no pause mean the device was left in its own settings after the
    // measurement.
    EXPECT_EQ(device.BandwidthCount(), 0);
    EXPECT_FALSE(device.Paused());

    // The file says what it is, and reads back as the same sweep.
    EXPECT_EQ(m.Ports, c.fixture == Fixture::Series ? 2 : 1);
    // The header names the device path, board and version the analyser reported, and the time line
    // is kTime written in UTC.
    EXPECT_TRUE(
        m.Touchstone.starts_with("! Quarvo measurement of one crystal\n! Device: " + device.Path() +
                                 ", NanoVNA-H (simulated), version 1.2.00-sim\n"
                                 "! Time: 2026-12-15T11:23:35Z\n"))
        << m.Touchstone.substr(0, 300);
    // The option line of the Touchstone format: frequencies in Hz, S parameters as real and
    // imaginary parts, reference 50 ohms.
    EXPECT_NE(m.Touchstone.find("\n# Hz S RI R 50\n"), std::string::npos);
    // Only a two-port file from the series fixture says that its second-port columns were not
    // measured.
    EXPECT_EQ(m.Touchstone.find("S12 and S22 were not measured") != std::string::npos,
              c.fixture == Fixture::Series);
    // Parsing the text back with the reported port count must give the saved frequencies
    // unchanged.
    const sweep::TouchstoneData data = sweep::ParseTouchstone(m.Touchstone, "x", m.Ports);
    EXPECT_EQ(data.Frequency, saved.Frequency);
}

// Each instantiated test is named after its case's Name.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, Crystals,
    ::testing::Values(
        TCrystalCase{"reflection", kTenMegahertz, Fixture::Reflection, {}, 0, 0, {}, false},
        TCrystalCase{"series", kTenMegahertz, Fixture::Series, {}, 0, 0, {}, false},
        TCrystalCase{"series_12R5", kHelpPicture, Fixture::Series, 12.5, 0, 0, {}, false},
        TCrystalCase{"off_60ppm", kHelpPicture, Fixture::Reflection, {}, 0, 60, {}, false},
        TCrystalCase{"below_60ppm", kTenMegahertz, Fixture::Reflection, {}, 0, -60, {}, false},
        TCrystalCase{
            "port_extension", kTenMegahertz, Fixture::Reflection, {}, 1.5e-10, 0, {}, false},
        TCrystalCase{"high_rm", kHighRm, Fixture::Reflection, {}, 0, 20, {}, false},
        TCrystalCase{"no_bandwidth",
                     kTenMegahertz,
                     Fixture::Reflection,
                     {},
                     0,
                     0,
                     WithBandwidth(false),
                     false},
        TCrystalCase{
            "other_firmware", kHelpPicture, Fixture::Series, {}, 0, 0, OtherFirmware(), false},
        TCrystalCase{
            "one_megahertz_coarse", kOneMegahertz, Fixture::Reflection, {}, 0, 0, {}, true}),
    [](const auto& info) { return std::string(info.param.Name); });

// One device fault or request, with the fault and the start of the error message it must end in.
struct TFailureCase {
    const char* Name;
    double NearHz;
    std::optional<double> SpanHz;
    simulated::Faults Faults;
    Fault Expected;
    const char* Message;
};

void PrintTo(const TFailureCase& c, std::ostream* os) {
    *os << c.Name;
}

class Failures : public ::testing::TestWithParam<TFailureCase> {};

// The quick timing keeps a silent or failing device from holding the test past 5 s.
TEST_P(Failures, GiveNoSweepAndSayWhy) {
    const TFailureCase& c = GetParam();
    Device device({.Crystal = kTenMegahertz}, {}, c.Faults);
    const auto port = SerialPort::Open(device.Path());
    Analyser analyser(*port, kQuickTiming);
    MeasureRequest request;
    request.NearHz = c.NearHz;
    request.SpanHz = c.SpanHz;
    request.DeviceName = device.Path();
    const auto started = std::chrono::steady_clock::now();
    const Measurement m = MeasureCrystal(analyser, request);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_EQ(m.Status, c.Expected) << m.Error;
    // Only the message's start is compared, because the rest carries values measured on the way.
    EXPECT_TRUE(m.Error.starts_with(c.Message)) << m.Error;
    EXPECT_EQ(m.Touchstone, "");
    EXPECT_TRUE(m.Analysis.Sweeps.empty());
}

// at_the_edge asks for kFs / 1.00201, which puts fs about 2010 ppm above the asked frequency, just
// beyond the ±2000 ppm search window (10 MHz is searched from 9.98 to 10.02 MHz, 12 MHz from
// 11.976 to 12.024 MHz).
const double kFs = kTenMegahertz.Branches[0].MotionalFrequency();

INSTANTIATE_TEST_SUITE_P(
    Devices, Failures,
    ::testing::Values(
        TFailureCase{
            "hangs_up", 10e6, {}, {.HangUpAfterLines = 250}, Fault::HungUp, "the device hung up"},
        TFailureCase{"goes_silent",
                     10e6,
                     {},
                     {.SilentAfterLines = 250},
                     Fault::Silent,
                     "no answer to 'scan "},
        TFailureCase{"garbles_always",
                     10e6,
                     {},
                     {.GarbleEveryScan = true},
                     Fault::Garbled,
                     "the answer to 'scan 9980000 10020000 101 3' holds a line that is not a "
                     "point"},
        TFailureCase{"no_crystal_there",
                     12e6,
                     {},
                     {},
                     Fault::NoResonance,
                     "no resonance between 11.976000 MHz and 12.024000 MHz: the strongest "
                     "response changes S by"},
        TFailureCase{"at_the_edge",
                     std::round(kFs / 1.00201),
                     {},
                     {},
                     Fault::NoResonance,
                     "no resonance between "},
        // In S the parallel resonance is no peak: only the shunt susceptance passing zero.
        TFailureCase{"parallel_resonance_only",
                     std::round(kTenMegahertz.ParallelEstimate()),
                     8000,
                     {},
                     Fault::NoResonance,
                     "no resonance between 10.016573 MHz and "}),
    [](const auto& info) { return std::string(info.param.Name); });

// One garbled line in a scan makes the measurement repeat that scan once, succeed anyway and leave
// a single "device" note saying so.
TEST(Measure, RepeatsAGarbledScanOnceAndSaysSo) {
    Device device({.Crystal = kTenMegahertz}, {}, {.GarbleLine = 150});
    const auto port = SerialPort::Open(device.Path());
    Analyser analyser(*port, kQuickTiming);
    MeasureRequest request;
    request.NearHz = 10e6;
    const Measurement m = MeasureCrystal(analyser, request);
    ASSERT_TRUE(m.Ok()) << m.Error;
    ASSERT_EQ(m.Notes.size(), 1u);
    EXPECT_EQ(m.Notes.front().Keyword, "device");
    EXPECT_NE(m.Notes.front().Text.find("; the scan was repeated"), std::string::npos)
        << m.Notes.front().Text;
}

// The progress callback gets each step as text: first the search window, then the fs found, and
// last the sweep around fa.
TEST(Measure, TellsEachStep) {
    Device device({.Crystal = kTenMegahertz});
    const auto port = SerialPort::Open(device.Path());
    Analyser analyser(*port);
    std::vector<std::string> steps;
    MeasureRequest request;
    request.NearHz = 10e6;
    request.Progress = [&steps](const std::string& step) { steps.push_back(step); };
    ASSERT_TRUE(MeasureCrystal(analyser, request).Ok());
    ASSERT_GE(steps.size(), 4u);
    // The search window for 10 MHz reaches 20 kHz either side.
    EXPECT_EQ(steps.front(), "searching: 9.980000 MHz to 10.020000 MHz");
    EXPECT_TRUE(std::any_of(steps.begin(), steps.end(), [](const std::string& s) {
        return s.starts_with("found fs near 10.000000 MHz, bandwidth about ");
    }));
    EXPECT_TRUE(steps.back().starts_with("sweeping around fa: ")) << steps.back();
}

} // namespace
} // namespace quarvo::acquire
