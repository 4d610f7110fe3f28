// quarvo-measure run as a user runs it, against the simulated analyser on a pseudo-terminal: the
// line it prints is quarvo-batch's for the saved sweep; failures say what happened, begin with
// the device as given, and leave no file behind.
#include "acquire/discovery.h"
#include "tests/acquire/simulated_device.h"
#include "tests/support/environment.h"
#include "tests/support/run_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <ostream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The environment of the test process, which the interruption test passes to posix_spawn.
extern char** environ;

namespace quarvo {
namespace {

namespace simulated = acquire::simulated;
using simulated::Device;
using sweep::Fixture;
using sweep::synthetic::Crystal;

const Crystal kTenMegahertz = Crystal::Make(10e6, 12.0, 16.887, 4.1);
const Crystal kHelpPicture = Crystal::Make(12.9962e6, 31.16422, 5.8196, 2.6);
const Crystal kOneMegahertz = Crystal::Make(1e6, 250.0, 10.0, 3.5);

// The second line of every usage error, after the "quarvo-measure: " line.
const std::string TryHelp = "Try 'quarvo-measure --help' for more information.\n";

using test::TRun;

// In `folder`, with standard input empty; with `terminalErr` standard error is a
// pseudo-terminal.
TRun Measure(const std::filesystem::path& folder, const std::vector<std::string>& arguments,
             bool terminalErr = false) {
    // Under LC_ALL=C, so messages such as strerror texts match the English strings below. Only the
    // sanitizer settings are added to that environment.
    return test::RunProgram(QUARVO_MEASURE_COMMAND, folder, arguments,
                            {.Environment = {"LC_ALL=C"},
                             .Stdin = "/dev/null",
                             .Stdout = {},
                             .TerminalErr = terminalErr});
}

// Run the same way as Measure, so the two outputs can be compared byte for byte.
TRun Batch(const std::filesystem::path& folder, const std::vector<std::string>& arguments) {
    return test::RunProgram(
        QUARVO_BATCH_COMMAND, folder, arguments,
        {.Environment = {"LC_ALL=C"}, .Stdin = "/dev/null", .Stdout = {}, .TerminalErr = false});
}

// Parses every tab-separated field after the first one, which is the name. A field ends at the
// next tab or newline. A field that is not a number, such as the verdict "ok", is still counted,
// as 0. "x1\t12\tok\n" gives {12, 0}, and a line with no tab gives none.
std::vector<double> Numbers(const std::string& line) {
    std::vector<double> values;
    std::size_t start = line.find('\t');
    while (start != std::string::npos) {
        const std::size_t end = line.find_first_of("\t\n", start + 1);
        double value = 0;
        std::from_chars(line.data() + start + 1, line.data() + end, value);
        values.push_back(value);
        start = line[end] == '\t' ? end : std::string::npos;
    }
    return values;
}

// A reflection fixture with the given crystal and a fixed Seed. Tests change individual fields, as
// the fixture is changed below.
simulated::Setup Reflection(const Crystal& crystal) {
    return {.Crystal = crystal,
            .fixture = Fixture::Reflection,
            .SeriesOhm = 50,
            .DelaySeconds = 0,
            .NoiseRms = 1e-3,
            .Seed = 3};
}

// Arguments must start with --fit or --points: that flag is passed to quarvo-batch with File. File
// is also the -o target, so it is the one name the folder may hold.
struct TMeasureCase {
    const char* Name;
    Fixture fixture;
    std::vector<std::string> Arguments; // besides --device and --near
    const char* File;
};

// Lets gtest print the case by its name instead of its bytes.
void PrintTo(const TMeasureCase& c, std::ostream* os) {
    *os << c.Name;
}

class Measured : public ::testing::TestWithParam<TMeasureCase> {};

// Measures the simulated device and saves the sweep. Then quarvo-batch must print the same line
// for that saved file, and the values must be near the simulated crystal.
TEST_P(Measured, PrintsWhatQuarvoBatchPrintsForTheSavedSweep) {
    const TMeasureCase& c = GetParam();
    simulated::Setup setup = Reflection(kTenMegahertz);
    setup.fixture = c.fixture;
    Device device(setup);
    const test::TScratchFolder folder;
    std::vector<std::string> arguments = {"--device", device.Path(), "--near=1e7"};
    arguments.insert(arguments.end(), c.Arguments.begin(), c.Arguments.end());
    const TRun run = Measure(folder.Path(), arguments);
    EXPECT_EQ(run.Err, "");
    ASSERT_EQ(run.Exit, 0) << run.Err;
    // The sweep is saved under the name given with -o, with the case of its extension kept, as
    // "x2.S2P" shows.
    EXPECT_EQ(folder.Names(), std::vector<std::string>{c.File}); // the sweep, nothing else

    // Only the mode flag and the saved file are passed, so the line must not depend on the
    // measuring options.
    const TRun batch = Batch(folder.Path(), {c.Arguments.front(), c.File});
    EXPECT_EQ(batch.Exit, 0) << batch.Err;
    EXPECT_EQ(run.Out, batch.Out);
    const std::vector<double> values = Numbers(run.Out);
    ASSERT_FALSE(values.empty()) << run.Out;
    if (c.Arguments.front() == "--fit") {
        // With --fit the line holds 13 numbers followed by the verdict, which Numbers counts as a
        // fourteenth value.
        ASSERT_EQ(values.size(), 14u) << run.Out; // 13 numbers and the verdict
        EXPECT_TRUE(run.Out.ends_with("\tok\n")) << run.Out;
        EXPECT_NEAR(values[0], 12.0, 0.12);                                        // Rm
        // The fourth value must lie within 10 Hz of the simulated crystal's motional frequency.
        EXPECT_NEAR(values[4], kTenMegahertz.Branches[0].MotionalFrequency(), 10); // fs
    } else {
        // With --points the line holds 5 values.
        ASSERT_EQ(values.size(), 5u) << run.Out;
        EXPECT_NEAR(values[2], 12.0, 0.3); // Rs0
    }
    // The line is named after the file's stem, so "x2.S2P" gives a line starting "x2\t".
    EXPECT_TRUE(run.Out.starts_with(std::filesystem::path(c.File).stem().string() + "\t"));
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, Measured,
    ::testing::Values(
        TMeasureCase{"reflection_fit", Fixture::Reflection, {"--fit", "-o", "x1.s1p"}, "x1.s1p"},
        TMeasureCase{
            "series_fit", Fixture::Series, {"--fit", "--fixture=series", "-o", "x2.S2P"}, "x2.S2P"},
        TMeasureCase{
            "reflection_points", Fixture::Reflection, {"--points", "--output=x3.s1p"}, "x3.s1p"}),
    [](const auto& info) { return std::string(info.param.Name); });

// Without --fit or --points, the line still has the 14 values of a fit. Without -o, nothing is
// saved, and the line is named "crystal" unless --name is given. "12996200" and "12.9962e6" are
// both accepted as the same frequency.
TEST(MeasureCommand, NamesTheLineAndSavesNothingWithoutAFile) {
    Device device(Reflection(kHelpPicture));
    const test::TScratchFolder folder;
    const TRun named = Measure(folder.Path(), {"--device", device.Path(), "--near", "12.9962e6",
                                               "--span", "52000", "--name", "x 4"});
    ASSERT_EQ(named.Exit, 0) << named.Err;
    EXPECT_TRUE(named.Out.starts_with("x 4\t")) << named.Out;
    EXPECT_EQ(Numbers(named.Out).size(), 14u) << named.Out; // 13 numbers and the verdict

    const TRun unnamed =
        Measure(folder.Path(), {"--points", "--device", device.Path(), "--near", "12996200"});
    ASSERT_EQ(unnamed.Exit, 0) << unnamed.Err;
    EXPECT_TRUE(unnamed.Out.starts_with("crystal\t")) << unnamed.Out;
    EXPECT_TRUE(folder.Names().empty());
}

// At 1 MHz the program warns about the analyser's whole-hertz steps but still measures and exits
// 0. The warning begins with the device path, as every message does.
TEST(MeasureCommand, WarnsOfACoarseSweepAndMeasuresAllTheSame) {
    Device device(Reflection(kOneMegahertz));
    const test::TScratchFolder folder;
    const TRun run = Measure(folder.Path(), {"--device", device.Path(), "--near", "1e6"});
    EXPECT_EQ(run.Exit, 0) << run.Err;
    EXPECT_TRUE(run.Err.starts_with(device.Path() + ": warning: ")) << run.Err;
    EXPECT_NE(run.Err.find("the analyser steps in whole hertz"), std::string::npos) << run.Err;
    EXPECT_TRUE(run.Out.starts_with("crystal\t")) << run.Out;
}

TEST(MeasureCommand, ShowsProgressOnATerminalOnly) {
    Device device(Reflection(kTenMegahertz));
    const test::TScratchFolder folder;
    const TRun terminal =
        Measure(folder.Path(), {"--device", device.Path(), "--near", "10e6"}, true);
    EXPECT_EQ(terminal.Exit, 0) << terminal.Err;
    EXPECT_NE(terminal.Err.find(device.Path() + ": searching: 9.980000 MHz to 10.020000 MHz"),
              std::string::npos)
        << terminal.Err;
    EXPECT_NE(terminal.Err.find(device.Path() + ": sweeping around fa: "), std::string::npos);
    // When standard error is a file, it must stay empty, and standard output must hold exactly one
    // line.
    const TRun file = Measure(folder.Path(), {"--device", device.Path(), "--near", "10e6"});
    EXPECT_EQ(file.Exit, 0);
    EXPECT_EQ(file.Err, "");
    EXPECT_EQ(std::count(file.Out.begin(), file.Out.end(), '\n'), 1) << file.Out;
}

// Message is checked as a prefix. The garbles message therefore ends at the opening quote, before
// the offending line.
struct TFailureCase {
    const char* Name;
    double NearHz;
    simulated::Faults Faults;
    const char* Message; // after "DEVICE: "
};

void PrintTo(const TFailureCase& c, std::ostream* os) {
    *os << c.Name;
}

class Failures : public ::testing::TestWithParam<TFailureCase> {};

// A failure exits with 1, prints nothing on standard output and one line on standard error. The
// earlier x.s1p must keep its bytes, and no other file may be left.
TEST_P(Failures, SayWhatHappenedAndLeaveTheFileAlone) {
    const TFailureCase& c = GetParam();
    // The empty braces keep the device's default habits; only the faults change.
    Device device(Reflection(kTenMegahertz), {}, c.Faults);
    const test::TScratchFolder folder;
    test::WriteBytes(folder / "x.s1p", "an earlier sweep");
    const TRun run = Measure(folder.Path(), {"--device", device.Path(), "--near",
                                             std::to_string(c.NearHz), "-o", "x.s1p"});
    EXPECT_EQ(run.Exit, 1);
    EXPECT_EQ(run.Out, "");
    EXPECT_TRUE(run.Err.starts_with(device.Path() + ": " + c.Message)) << run.Err;
    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
    EXPECT_EQ(test::ReadBytes(folder / "x.s1p"), "an earlier sweep");
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"x.s1p"});
}

// Each instance is named after its Name. no_resonance asks near 12 MHz, where the 10 MHz crystal
// gives nothing to find.
INSTANTIATE_TEST_SUITE_P(
    Devices, Failures,
    ::testing::Values(
        TFailureCase{"hangs_up", 10e6, {.HangUpAfterLines = 250}, "the device hung up"},
        TFailureCase{"mute", 10e6, {.Mute = true}, "no prompt (\"ch> \") within 2 s of a CR"},
        TFailureCase{"garbles",
                     10e6,
                     {.GarbleEveryScan = true},
                     "the answer to 'scan 9980000 10020000 101 3' holds a line that is not a "
                     "point: '"},
        TFailureCase{"no_resonance",
                     12e6,
                     {},
                     "no resonance between 11.976000 MHz and "
                     "12.024000 MHz"}),
    [](const auto& info) { return std::string(info.param.Name); });

// The device is named exactly as typed, followed by the system's message. The -o file is not
// created.
TEST(MeasureCommand, ReportsAMissingDeviceAsGiven) {
    const test::TScratchFolder folder;
    const TRun run =
        Measure(folder.Path(), {"--device", "no-such-tty", "--near", "10e6", "-o", "x.s1p"});
    EXPECT_EQ(run.Exit, 1);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err, "no-such-tty: cannot open it: No such file or directory\n");
    EXPECT_TRUE(folder.Names().empty());
}

// A real analyser would be found by auto, so the test is skipped then. Without --device, the
// message begins with "auto".
TEST(MeasureCommand, SaysWhenAutoFindsNoAnalyser) {
    if (!acquire::FindAnalysers().empty())
        GTEST_SKIP() << "an analyser is plugged in here";
    const test::TScratchFolder folder;
    const TRun run = Measure(folder.Path(), {"--near", "10e6"});
    EXPECT_EQ(run.Exit, 1);
    EXPECT_EQ(run.Err, "auto: no analyser found: no serial port belongs to a USB device "
                       "0483:5740; is it plugged in and switched on? Otherwise give --device "
                       "PATH.\n");
}

struct TUsageCase {
    std::vector<std::string> Arguments;
    const char* Message;
};

// Usage cases have no names, so gtest shows their arguments when one fails.
void PrintTo(const TUsageCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(c.Arguments);
}

class Usage : public ::testing::TestWithParam<TUsageCase> {};

// The device "no-such-tty" would fail with exit 1 if it were opened. Exit 2 with exactly this text
// shows the arguments were refused first.
TEST_P(Usage, IsRefusedWithStatusTwoBeforeTheDeviceIsOpened) {
    const test::TScratchFolder folder;
    std::vector<std::string> arguments = {"--device", "no-such-tty"};
    arguments.insert(arguments.end(), GetParam().Arguments.begin(), GetParam().Arguments.end());
    const TRun run = Measure(folder.Path(), arguments);
    EXPECT_EQ(run.Exit, 2);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err, "quarvo-measure: " + std::string(GetParam().Message) + "\n" + TryHelp);
    EXPECT_TRUE(folder.Names().empty());
}

// A span of 3e7 around 1e7 reaches down to 1e7 − 1.5e7, below 1 Hz. A span of 5 Hz is under the 10
// Hz minimum.
INSTANTIATE_TEST_SUITE_P(
    Errors, Usage,
    ::testing::Values(
        TUsageCase{{}, "no frequency given: --near FREQ"},
        TUsageCase{{"--near"}, "option '--near' needs an argument"},
        TUsageCase{{"--near", "10MHz"},
                   "'--near' takes a frequency in Hz such as 10e6, not '10MHz'"},
        TUsageCase{{"--near", "-1e7"}, "'--near' takes a frequency in Hz such as 10e6, not '-1e7'"},
        TUsageCase{{"--near", "1e7", "--span", "0"},
                   "'--span' takes a width in Hz such as 40e3, not '0'"},
        TUsageCase{{"--near", "1e7", "--span", "3e7"},
                   "the span reaches below 1 Hz: give a narrower --span"},
        TUsageCase{{"--near", "1e7", "--span", "5"},
                   "the span is narrower than 10 Hz: the analyser steps in whole hertz"},
        TUsageCase{{"--near", "1e7", "--fixture", "port1"},
                   "the fixture is 'reflection', 'series' or 'series:R', not 'port1'"},
        TUsageCase{{"--near", "1e7", "--fixture", "series:x"},
                   "the fixture's resistance must be above 0 ohm, not 'x'"},
        TUsageCase{{"--near", "1e7", "--delay", "1ns"},
                   "--delay takes a time in seconds such as 1.5e-10, not '1ns'"},
        TUsageCase{{"--near", "1e7", "-o", "x.s2p"},
                   "a sweep of the reflection fixture is saved as a .s1p file, not 'x.s2p'"},
        TUsageCase{{"--near", "1e7", "--fixture", "series:12.5", "-o", "x.s1p"},
                   "a sweep of the series fixture is saved as a .s2p file, not 'x.s1p'"},
        TUsageCase{{"--near", "1e7", "-o", "x.csv"},
                   "a sweep of the reflection fixture is saved as a .s1p file, not 'x.csv'"},
        TUsageCase{{"--near", "1e7", "-o", "a.s1p", "-o", "b.s1p"},
                   "only one sweep file can be given"},
        TUsageCase{{"--near", "1e7", "--points", "--fit"}, "--points and --fit exclude each other"},
        TUsageCase{{"--near", "1e7", "--name", "a\tb"},
                   "the name holds a tab, which would break its line: give another --name"},
        TUsageCase{{"--near", "1e7", "--name", ""}, "the name is empty"},
        TUsageCase{{"--near", "1e7", "x.s1p"},
                   "unexpected argument 'x.s1p': the crystal is measured, not read from a file"},
        TUsageCase{{"--near", "1e7", "--bogus"}, "unknown option '--bogus'"}));

// Spawned directly rather than through RunProgram, which waits for the exit: the test must send
// SIGINT while the sweep runs. Standard error goes to a file in the scratch folder, which is why
// "stderr" is the only name expected there at the end.
TEST(MeasureCommand, PutsTheAnalyserBackWhenInterrupted) {
    simulated::Habits slow;
    slow.PointMs = 0.5; // about 4 ms a point once the IF bandwidth is narrowed
    Device device(Reflection(kTenMegahertz), slow);
    const test::TScratchFolder folder;
    std::vector<std::string> arguments = {"--device", device.Path(), "--near",
                                          "10e6",     "-o",          "x.s1p"};
    pid_t pid = 0;
    const std::string err = folder / "stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Opened before the chdir, so this absolute path is used as given.
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addchdir_np(&actions, folder.Path().c_str());
    std::string program = QUARVO_MEASURE_COMMAND;
    std::vector<char*> argv{program.data()};
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // Once the IF bandwidth is narrowed, in the middle of the sweeps.
    const auto narrowed = [&device] {
        const std::vector<std::string> commands = device.Commands();
        return std::find(commands.begin(), commands.end(), "bandwidth 7") != commands.end();
    };
    // Polls every millisecond, giving up after 5000 tries, about 5 s.
    for (int wait = 0; wait < 5000 && !narrowed(); ++wait)
        usleep(1000);
    ASSERT_TRUE(narrowed());
    kill(pid, SIGINT);
    int status = 0;
    waitpid(pid, &status, 0);
    // The program must die of SIGINT itself, after writing one line.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    EXPECT_EQ(test::ReadBytes(err), device.Path() + ": interrupted\n");
    // After the interruption, the simulated device must report BandwidthCount 0 and not be paused,
    // and no sweep file may remain.
    EXPECT_EQ(device.BandwidthCount(), 0);
    EXPECT_FALSE(device.Paused());
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"stderr"});
}

TEST(MeasureCommand, HelpFitsOneScreenAndTellsTheVersion) {
    const test::TScratchFolder folder;
    const TRun help = Measure(folder.Path(), {"--help"});
    EXPECT_EQ(help.Exit, 0);
    EXPECT_EQ(help.Err, "");
    EXPECT_TRUE(help.Out.starts_with("Usage: quarvo-measure [--device PATH|auto] --near FREQ"));
    // At most 30 lines of help.
    EXPECT_LE(std::count(help.Out.begin(), help.Out.end(), '\n'), 30);
    std::size_t start = 0;
    // Each span between newlines must be at most 80 characters.
    for (std::size_t end = help.Out.find('\n'); end != std::string::npos;
         start = end + 1, end = help.Out.find('\n', start))
        EXPECT_LE(end - start, 80u) << help.Out.substr(start, end - start);
    const TRun version = Measure(folder.Path(), {"--version"});
    EXPECT_EQ(version.Exit, 0);
    // The version comes from QUARVO_VERSION.
    EXPECT_EQ(version.Out, "quarvo-measure " QUARVO_VERSION "\n");
}

} // namespace
} // namespace quarvo
