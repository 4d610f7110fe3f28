// The analyser's commands against the simulated device: who it is, its IF bandwidth, sweeps in
// scans it can take, and what a failing device does to them.
#include "acquire/analyser.h"
#include "acquire/device_error.h"
#include "acquire/serial_port.h"
#include "tests/acquire/quick_timing.h"
#include "tests/acquire/simulated_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <ostream>
#include <string>
#include <vector>

namespace quarvo::acquire {
namespace {

using simulated::Device;
using sweep::synthetic::Crystal;

// Every test's simulated device is built on this crystal, and the expected S-parameters are
// computed from its Z.
const Crystal kCrystal = Crystal::Make(10e6, 12.0, 16.887, 4.1);

using simulated::kQuickTiming;

// The scan commands the device received, in the order they were sent.
std::vector<std::string> Scans(const Device& device) {
    std::vector<std::string> scans;
    for (const std::string& command : device.Commands())
        if (command.starts_with("scan "))
            scans.push_back(command);
    return scans;
}

// Moves past three spaces to reach the fourth field: "scan 9990000 10010000 101 1" gives 101.
// from_chars stops at the next space, and a field it cannot read leaves 0.
int PointsAsked(const std::string& scan) {
    // "scan START STOP POINTS MASK"
    std::size_t at = 0;
    for (int field = 0; field < 3; ++field)
        at = scan.find(' ', at) + 1;
    int points = 0;
    std::from_chars(scan.data() + at, scan.data() + scan.size(), points);
    return points;
}

TEST(Analyser, IdentifiesTheDeviceAndStopsItsSweeping) {
    Device device({.Crystal = kCrystal}, {.MaxPoints = 401});
    const auto port = SerialPort::Open(device.Path());
    Analyser analyser(*port);
    const DeviceInfo& info = analyser.Connect();
    EXPECT_EQ(info.Version, "1.2.00-sim");
    EXPECT_EQ(info.Board, "NanoVNA-H (simulated)");
    EXPECT_EQ(info.Description(), "NanoVNA-H (simulated), version 1.2.00-sim");
    EXPECT_EQ(info.MaxPoints, 401);
    EXPECT_TRUE(info.HasBandwidth);
    // Connect leaves the device paused, and Release, below, resumes it.
    EXPECT_TRUE(device.Paused());
    EXPECT_EQ(analyser.IfBandwidthHz(), 1000.0);

    // Narrowed to the widest at or below what is asked, and put back on release.
    EXPECT_TRUE(analyser.SetIfBandwidth(100));
    // Reads the device's own bandwidth setting to check what was sent, not only what the analyser
    // reports.
    EXPECT_EQ(device.BandwidthCount(), 9);
    EXPECT_EQ(analyser.IfBandwidthHz(), 100.0);
    EXPECT_TRUE(analyser.SetIfBandwidth(120));
    EXPECT_EQ(analyser.IfBandwidthHz(), 111.0); // 1000 / 9
    analyser.Release();
    // Release resets the bandwidth setting to 0 as well as resuming sweeps.
    EXPECT_EQ(device.BandwidthCount(), 0);
    EXPECT_FALSE(device.Paused());
}

TEST(Analyser, WithoutBandwidthOrInfoTakesTheDefaults) {
    Device device({.Crystal = kCrystal}, {.HasInfo = false, .HasBandwidth = false});
    const auto port = SerialPort::Open(device.Path());
    Analyser analyser(*port);
    const DeviceInfo& info = analyser.Connect();
    EXPECT_EQ(info.Board, "");
    EXPECT_EQ(info.MaxPoints, kDefaultMaxPoints);
    EXPECT_FALSE(info.HasBandwidth);
    EXPECT_EQ(info.Description(), "an analyser of the NanoVNA family, version 1.2.00-sim");
    EXPECT_FALSE(analyser.SetIfBandwidth(100));
    EXPECT_EQ(analyser.IfBandwidthHz(), std::nullopt);
    const auto commands = device.Commands();
    // No "bandwidth" command is sent at all to a device that lacks it.
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "bandwidth"), 0);
}

// MaxPoints is what the device really takes and InfoStates whether its info reports a count. A
// StatedPoints above 0 is the count it reports in place of MaxPoints, and Points is what the sweep
// asks for.
struct TSegmentCase {
    int MaxPoints;
    bool InfoStates;
    int StatedPoints;
    int Points;
};

// Gives readable case names, such as "250 points, device 101 stated lies 401".
void PrintTo(const TSegmentCase& c, std::ostream* os) {
    *os << c.Points << " points, device " << c.MaxPoints << (c.InfoStates ? " stated" : "")
        << (c.StatedPoints > 0 ? " lies " + std::to_string(c.StatedPoints) : "");
}

class Segments : public ::testing::TestWithParam<TSegmentCase> {};

TEST_P(Segments, NeverAskMoreThanTheDeviceTakes) {
    const TSegmentCase& c = GetParam();
    simulated::Habits habits;
    habits.MaxPoints = c.MaxPoints;
    habits.InfoStatesPoints = c.InfoStates;
    habits.StatedPoints = c.StatedPoints;
    // With no noise the values can be compared to the crystal to the printed precision.
    Device device({.Crystal = kCrystal, .NoiseRms = 0}, habits);
    const auto port = SerialPort::Open(device.Path());
    Analyser analyser(*port);
    analyser.Connect();
    const std::vector<ScanPoint> points = analyser.Sweep(9990000, 10010000, c.Points, kS11);

    ASSERT_EQ(points.size(), static_cast<std::size_t>(c.Points));
    EXPECT_EQ(points.front().Frequency, 9990000);
    EXPECT_EQ(points.back().Frequency, 10010000);
    // Strictly rising frequencies across segment joins mean no point is repeated where two scans
    // meet.
    for (std::size_t i = 1; i < points.size(); ++i)
        ASSERT_GT(points[i].Frequency, points[i - 1].Frequency) << i;
    // The values are the crystal's (the device prints nine decimals).
    for (const ScanPoint& p : points) {
        const sweep::Complex z = kCrystal.Z(p.Frequency);
        // S11 of Z against a 50 Ω reference. 2e-9 allows for the nine printed decimals.
        EXPECT_LT(std::abs(p.S11 - (z - 50.0) / (z + 50.0)), 2e-9) << p.Frequency;
    }
    // With a stated count the limit is the smaller of that and the true maximum; otherwise it is
    // the default. The case {101, true, 401, 250} gives 101.
    const int limit = c.InfoStates
                          ? std::min(c.MaxPoints, c.StatedPoints > 0 ? c.StatedPoints : c.MaxPoints)
                          : std::min(c.MaxPoints, kDefaultMaxPoints);
    int asked = 0;
    for (const std::string& scan : Scans(device)) {
        // A firmware that states more than it takes refuses one scan, and is then believed.
        if (PointsAsked(scan) > c.MaxPoints)
            continue;
        EXPECT_LE(PointsAsked(scan), limit) << scan;
        asked += PointsAsked(scan);
    }
    // The accepted scans add up to exactly the points asked, so segments neither overlap nor leave
    // gaps.
    EXPECT_EQ(asked, c.Points);
    EXPECT_EQ(analyser.PointsSwept(), c.Points);
}

// The cases cover one scan (101 of 101), several (250 of 101), fewer than the limit (12), an exact
// split (102 over 51), a device stating no count and one stating more than it takes.
INSTANTIATE_TEST_SUITE_P(
    Limits, Segments,
    ::testing::Values(TSegmentCase{101, true, 0, 101}, TSegmentCase{101, true, 0, 250},
                      TSegmentCase{401, false, 0, 250}, // states none: 101
                      TSegmentCase{401, true, 0, 250}, TSegmentCase{101, true, 0, 12},
                      TSegmentCase{51, true, 0, 102}, TSegmentCase{101, true, 401, 250}));

struct TFormatCase {
    const char* Name;
    simulated::NumberStyle Numbers;
    bool TrailingSpaces;
    bool BlankLines;
    double Tolerance; // of the printed digits
};

void PrintTo(const TFormatCase& c, std::ostream* os) {
    *os << c.Name;
}

class Formats : public ::testing::TestWithParam<TFormatCase> {};

TEST_P(Formats, ReadTheSameSweep) {
    const TFormatCase& c = GetParam();
    simulated::Habits habits;
    habits.Numbers = c.Numbers;
    habits.TrailingSpaces = c.TrailingSpaces;
    habits.BlankLines = c.BlankLines;
    // The Series fixture gives the expectations below: Z in series between two 50 Ω ports.
    Device device({.Crystal = kCrystal, .fixture = sweep::Fixture::Series, .NoiseRms = 0}, habits);
    const auto port = SerialPort::Open(device.Path());
    Analyser analyser(*port);
    analyser.Connect();
    // The mask asks for both S11 and S21 in each point.
    const std::vector<ScanPoint> points = analyser.Sweep(9999000, 10001000, 101, kS11 | kS21);
    ASSERT_EQ(points.size(), 101u);
    for (const ScanPoint& p : points) {
        const sweep::Complex z = kCrystal.Z(p.Frequency);
        EXPECT_LT(std::abs(p.S21 - 100.0 / (100.0 + z)), c.Tolerance) << p.Frequency;
        EXPECT_LT(std::abs(p.S11 - z / (z + 100.0)), c.Tolerance) << p.Frequency;
    }
}

// Each tolerance follows the precision of the style's printed numbers.
INSTANTIATE_TEST_SUITE_P(
    Firmwares, Formats,
    ::testing::Values(TFormatCase{"fixed", simulated::NumberStyle::Fixed9, true, false, 2e-9},
                      TFormatCase{"scientific", simulated::NumberStyle::Scientific, false, false,
                                  2e-6},
                      TFormatCase{"shortest", simulated::NumberStyle::Shortest, true, true, 1e-15},
                      TFormatCase{"plus_signed_blank_lines", simulated::NumberStyle::PlusSigned,
                                  true, true, 2e-6}),
    [](const auto& info) { return std::string(info.param.Name); });

// Message is a substring looked for in the error text or, when the sweep succeeds, in its single
// note.
struct TFaultCase {
    const char* Name;
    simulated::Faults Faults;
    Fault Expected; // None: measured after all
    const char* Message;
};

void PrintTo(const TFaultCase& c, std::ostream* os) {
    *os << c.Name;
}

class DeviceFaults : public ::testing::TestWithParam<TFaultCase> {};

TEST_P(DeviceFaults, EndInAClearError) {
    const TFaultCase& c = GetParam();
    Device device({.Crystal = kCrystal}, {}, c.Faults);
    const auto port = SerialPort::Open(device.Path());
    // kQuickTiming shortens the analyser's waits, so even the silent device fails within the five
    // seconds checked at the end.
    Analyser analyser(*port, kQuickTiming);
    analyser.Connect();
    const auto started = std::chrono::steady_clock::now();
    try {
        const std::vector<ScanPoint> points = analyser.Sweep(9990000, 10010000, 150, kS11);
        // A sweep that succeeds passes only for a case expecting Fault::None, and must then leave
        // exactly one note.
        EXPECT_EQ(c.Expected, Fault::None) << "no failure";
        EXPECT_EQ(points.size(), 150u);
        ASSERT_EQ(analyser.Notes().size(), 1u);
        EXPECT_TRUE(analyser.Notes().front().find(c.Message) != std::string::npos)
            << analyser.Notes().front();
    } catch (const DeviceError& error) {
        EXPECT_EQ(error.fault(), c.Expected) << error.what();
        EXPECT_TRUE(std::string(error.what()).find(c.Message) != std::string::npos) << error.what();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

// A hang-up or silence after 30 lines ends in that fault. One garbled line is repaired by
// repeating the scan. A garbled line in every scan ends in Fault::Garbled.
INSTANTIATE_TEST_SUITE_P(
    Devices, DeviceFaults,
    ::testing::Values(
        TFaultCase{"hangs_up", {.HangUpAfterLines = 30}, Fault::HungUp, "the device hung up"},
        TFaultCase{
            "goes_silent", {.SilentAfterLines = 30}, Fault::Silent, "no answer to 'scan 9990000 "},
        TFaultCase{"garbles_once", {.GarbleLine = 20}, Fault::None, "; the scan was repeated"},
        TFaultCase{"garbles_always",
                   {.GarbleEveryScan = true},
                   Fault::Garbled,
                   "holds a line that is not a point: '"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(Analyser, ReportsARefusedScan) {
    Device device({.Crystal = kCrystal});
    const auto port = SerialPort::Open(device.Path());
    Analyser analyser(*port, kQuickTiming);
    analyser.Connect();
    try {
        // The simulated device refuses a scan that starts at 0 Hz.
        analyser.Sweep(0, 1000, 11, kS11);
        FAIL() << "a scan from 0 Hz was taken";
    } catch (const DeviceError& error) {
        EXPECT_EQ(error.fault(), Fault::Refused);
        // The message quotes the exact command sent and, after the colon, the device's reason.
        EXPECT_EQ(std::string(error.what()),
                  "the device refused 'scan 0 1000 11 3': frequency range is invalid");
    }
}

} // namespace
} // namespace quarvo::acquire
