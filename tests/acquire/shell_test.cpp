// The pieces of the firmwares' answers read on their own: numbers, scan lines, `info` and
// `bandwidth`; and the shell's echo and prompt handling against the simulated analyser.
#include "acquire/analyser.h"
#include "acquire/device_error.h"
#include "acquire/serial_port.h"
#include "acquire/shell.h"
#include "tests/acquire/simulated_device.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace quarvo::acquire {
namespace {

// A Value of nullopt means ParseNumber must reject the text.
struct TNumberCase {
    const char* Text;
    std::optional<double> Value;
};

// Quotes the text so that an empty or space-padded case stays visible in a failure.
void PrintTo(const TNumberCase& c, std::ostream* os) {
    *os << '"' << c.Text << '"';
}

class Numbers : public ::testing::TestWithParam<TNumberCase> {};

TEST_P(Numbers, ReadAsTheFirmwaresPrintThem) {
    EXPECT_EQ(ParseNumber(GetParam().Text), GetParam().Value);
}

// Accepted: a leading sign, an exponent in either case, and a bare leading or trailing decimal
// point. Rejected: empty text, a sign alone or doubled, two points, trailing characters, nan and
// inf, values beyond the range of double such as 1e999, hex, and a decimal comma.
INSTANTIATE_TEST_SUITE_P(
    Formats, Numbers,
    ::testing::Values(TNumberCase{"0.123456789", 0.123456789},
                      TNumberCase{"-0.000012345", -0.000012345}, TNumberCase{"+0.5", 0.5},
                      TNumberCase{"1.234568e-01", 0.1234568}, TNumberCase{"-1.5E-03", -1.5e-3},
                      TNumberCase{".5", 0.5}, TNumberCase{"5.", 5.0}, TNumberCase{"12000000", 12e6},
                      TNumberCase{"0", 0.0}, TNumberCase{"", std::nullopt},
                      TNumberCase{"+", std::nullopt}, TNumberCase{"-", std::nullopt},
                      TNumberCase{"+-1", std::nullopt}, TNumberCase{"1.2.3", std::nullopt},
                      TNumberCase{"0.5x", std::nullopt}, TNumberCase{"nan", std::nullopt},
                      TNumberCase{"inf", std::nullopt}, TNumberCase{"1e999", std::nullopt},
                      TNumberCase{"0x10", std::nullopt}, TNumberCase{"1,5", std::nullopt}));

// A scan line with the output mask it was asked for, and the point it must give or nullopt when
// the line must be refused.
struct TScanLineCase {
    const char* Line;
    int Outmask;
    std::optional<ScanPoint> Point;
};

void PrintTo(const TScanLineCase& c, std::ostream* os) {
    *os << '"' << c.Line << "\" mask " << c.Outmask;
}

class ScanLines : public ::testing::TestWithParam<TScanLineCase> {};

TEST_P(ScanLines, GiveThePointOrNothing) {
    const TScanLineCase& c = GetParam();
    // The point's presence must match first; the fields are compared only when both have one.
    const std::optional<ScanPoint> point = ParseScanLine(c.Line, c.Outmask);
    ASSERT_EQ(point.has_value(), c.Point.has_value());
    if (!point)
        return;
    EXPECT_EQ(point->Frequency, c.Point->Frequency);
    EXPECT_EQ(point->S11, c.Point->S11);
    EXPECT_EQ(point->S21, c.Point->S21);
}

using C = sweep::Complex;
// In the accepted cases, mask 3 reads a frequency and S11, 7 a frequency, S11 and S21, 5 a
// frequency and S21, and 2 only S11 with the frequency left 0. Refused are lines with too few or
// too many values, a bad character, a frequency of 0 where a frequency is expected, a firmware
// message and an empty line.
INSTANTIATE_TEST_SUITE_P(
    Formats, ScanLines,
    ::testing::Values(
        TScanLineCase{"10000000 0.5 -0.25 ", 3, ScanPoint{10e6, C(0.5, -0.25), C()}},
        TScanLineCase{"10000000\t0.5\t-0.25", 3, ScanPoint{10e6, C(0.5, -0.25), C()}},
        TScanLineCase{"  10000000   +5.0e-01  -2.5e-01  ", 3, ScanPoint{10e6, C(0.5, -0.25), C()}},
        TScanLineCase{"10000000 0.1 0.2 0.3 0.4 ", 7, ScanPoint{10e6, C(0.1, 0.2), C(0.3, 0.4)}},
        TScanLineCase{"10000000 0.3 0.4", 5, ScanPoint{10e6, C(), C(0.3, 0.4)}},
        TScanLineCase{"0.1 0.2", 2, ScanPoint{0, C(0.1, 0.2), C()}},
        // Lost bytes: numbers run together, a value missing, a line too many.
        TScanLineCase{"100000000.5 -0.25", 3, std::nullopt},
        TScanLineCase{"10000000 0.5", 3, std::nullopt},
        TScanLineCase{"10000000 0.5 -0.25 10000100", 3, std::nullopt},
        TScanLineCase{"10000000 0.5 -0.2x5", 3, std::nullopt},
        TScanLineCase{"0 0.5 -0.25", 3, std::nullopt},
        TScanLineCase{"sweep points exceeds range 101", 3, std::nullopt},
        TScanLineCase{"", 3, std::nullopt}));

// The limit is the number after "p:" in the version line; "p:" inside a longer word, a version
// without it, or no lines at all give nullopt.
TEST(Info, StatesThePointLimitOrNot) {
    EXPECT_EQ(StatedMaxPoints({"Board: NanoVNA-H4", "Version: 1.2.27 [p:401, IF:12k, ADC:192k]"}),
              401);
    EXPECT_EQ(StatedMaxPoints({"Version: 1.1 [p:101, IF:5k]"}), 101);
    EXPECT_EQ(StatedMaxPoints({"Board: NanoVNA", "Version: 0.8.0", "Step: 1"}), std::nullopt);
    EXPECT_EQ(StatedMaxPoints({"http://example/p:5"}), std::nullopt); // "p:" inside a word
    EXPECT_EQ(StatedMaxPoints({}), std::nullopt);
}

// A space before "Hz" and a trailing space are tolerated; a usage message yields neither a count
// nor a frequency instead of failing.
TEST(Bandwidth, AnswersAreReadDefensively) {
    const BandwidthAnswer plain = ParseBandwidthAnswer({"bandwidth 9 (100Hz)"});
    EXPECT_EQ(plain.Count, 9);
    EXPECT_EQ(plain.Hz, 100.0);
    const BandwidthAnswer spaced = ParseBandwidthAnswer({"bandwidth 0 (1000 Hz) "});
    EXPECT_EQ(spaced.Count, 0);
    EXPECT_EQ(spaced.Hz, 1000.0);
    const BandwidthAnswer other = ParseBandwidthAnswer({"usage: bandwidth {0..511}"});
    EXPECT_EQ(other.Count, std::nullopt);
    EXPECT_EQ(other.Hz, std::nullopt);
}

using simulated::Device;
using sweep::synthetic::Crystal;

const Crystal kCrystal = Crystal::Make(10e6, 12.0, 16.887, 4.1);

// After Sync, each command's answer comes back as the lines between its echo and the next prompt,
// without the echo: none for pause, and an unknown command's complaint as an ordinary line rather
// than an error.
TEST(ShellAgainstDevice, ChecksTheEchoAndReadsToThePrompt) {
    Device device({.Crystal = kCrystal}, {.HasBandwidth = true});
    const auto port = SerialPort::Open(device.Path());
    Shell shell(*port);
    shell.Sync(std::chrono::milliseconds(2000));
    EXPECT_EQ(shell.Command("version", std::chrono::milliseconds(2000)),
              std::vector<std::string>{"1.2.00-sim"});
    EXPECT_EQ(shell.Command("bandwidth", std::chrono::milliseconds(2000)),
              std::vector<std::string>{"bandwidth 0 (1000Hz)"});
    EXPECT_EQ(shell.Command("pause", std::chrono::milliseconds(2000)), std::vector<std::string>{});
    EXPECT_EQ(shell.Command("nonsense", std::chrono::milliseconds(2000)),
              std::vector<std::string>{"nonsense?"});
    // The device's first recorded command is the empty line sent before "version".
    EXPECT_EQ(device.Commands(),
              (std::vector<std::string>{"", "version", "bandwidth", "pause", "nonsense"}));
}

// A banner or a prompt may wait when the port opens, or arrive just after the flush.
struct TBannerCase {
    const char* Name;
    simulated::Habits Habits;
};

void PrintTo(const TBannerCase& c, std::ostream* os) {
    *os << c.Name;
}

class Banners : public ::testing::TestWithParam<TBannerCase> {};

// Connect must get past whatever banner text waits or arrives late, so that the info fields and an
// 11-point sweep read cleanly.
TEST_P(Banners, AreLeftBehindBeforeTheFirstCommand) {
    Device device({.Crystal = kCrystal}, GetParam().Habits);
    const auto port = SerialPort::Open(device.Path());
    Analyser analyser(*port);
    const DeviceInfo& info = analyser.Connect();
    EXPECT_EQ(info.Version, "1.2.00-sim");
    EXPECT_EQ(info.Board, "NanoVNA-H (simulated)");
    const std::vector<ScanPoint> points = analyser.Sweep(9990000, 10010000, 11, kS11);
    EXPECT_EQ(points.size(), 11u);
}

// A device with a banner waiting when the port opens, one sent on the first byte received, or
// both.
simulated::Habits BannerHabits(std::string before, bool onFirstByte) {
    simulated::Habits habits;
    habits.BannerBeforeOpen = std::move(before);
    habits.BannerOnFirstByte = onFirstByte;
    return habits;
}

// The four cases cover no banner, a banner waiting, a late banner, and both at once.
INSTANTIATE_TEST_SUITE_P(
    AtOpen, Banners,
    ::testing::Values(TBannerCase{"none", BannerHabits("", false)},
                      TBannerCase{"waiting", BannerHabits("\r\nNanoVNA Shell v1.2\r\n", false)},
                      TBannerCase{"late", BannerHabits("", true)},
                      TBannerCase{"both", BannerHabits("NanoVNA Shell", true)}),
    [](const auto& info) { return std::string(info.param.Name); });

// A path that does not exist fails with the system's error text; /dev/null opens but is refused
// because it is no serial port, and both give Fault::Open.
TEST(ShellAgainstDevice, ReportsAMissingPort) {
    try {
        SerialPort::Open("/nonexistent/ttyACM9");
        FAIL() << "opened a port that does not exist";
    } catch (const DeviceError& error) {
        EXPECT_EQ(error.fault(), Fault::Open);
        EXPECT_EQ(std::string(error.what()), "cannot open it: No such file or directory");
    }
    try {
        SerialPort::Open("/dev/null");
        FAIL() << "took /dev/null for a serial port";
    } catch (const DeviceError& error) {
        EXPECT_EQ(error.fault(), Fault::Open);
        EXPECT_EQ(std::string(error.what()), "it is not a serial port");
    }
}

} // namespace
} // namespace quarvo::acquire
