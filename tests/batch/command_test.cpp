// quarvo-batch run as a user runs it, on sweep files the tests write, checking the bytes it
// writes and its exit status.
#include "batch/output.h"
#include "calc/motional.h"
#include "log/samplelog.h"
#include "sweep/analysis.h"
#include "sweep/extract.h"
#include "sweep/fit.h"
#include "sweep/fit_row.h"
#include "sweep/touchstone.h"
#include "tests/support/environment.h"
#include "tests/support/run_program.h"
#include "tests/sweep/synthetic_crystal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <ostream>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace quarvo {
namespace {

// The UTF-8 byte order mark that starts the log. The single-byte-locale test expects the output
// without it.
const std::string Bom = "\xEF\xBB\xBF";
// The header ends in CR LF, as each row from ExpectedRow does.
const std::string Header = std::string(TSampleLog::Header) + "\r\n";
// Each usage error in BatchUsage ends with this line after its message.
const std::string TryHelp = "Try 'quarvo-batch --help' for more information.\n";

using test::TRun;

// Runs the command in `folder` with only the given environment, standard input from a file
// (empty by default), and the two outputs caught in files.
TRun RunBatch(const std::filesystem::path& folder, const std::vector<std::string>& arguments,
              std::vector<std::string> environment = {"LC_ALL=en_US.UTF-8"},
              const std::string& stdoutPath = {}, const std::string& stdinPath = "/dev/null") {
    // The environment given replaces the inherited one, so the LC_ALL value passed here alone
    // picks the locale. ReportsAFullStandardOutput passes /dev/full as stdoutPath to make writing
    // fail.
    return test::RunProgram(QUARVO_BATCH_COMMAND, folder, arguments,
                            {.Environment = std::move(environment),
                             .Stdin = stdinPath,
                             .Stdout = stdoutPath,
                             .TerminalErr = false});
}

using sweep::synthetic::Crystal;

// The crystals of the tests: the help picture's, a 10 MHz one, one whose Rm is too large for the
// +-45 degree points, and a 20 MHz one measured in two sweeps.
const Crystal kHelpPicture = Crystal::Make(12.9962e6, 31.16422, 5.8196, 2.6);
const Crystal kTenMegahertz = Crystal::Make(10e6, 12.0, 16.887, 4.1);
const Crystal kHighRm = Crystal::Make(11.4e6, 120.0, 6.5, 3.0);
const Crystal kTwoSweeps = Crystal::Make(20e6, 25.0, 7.04, 3.3);

// The fs that the tests compare against is the motional frequency of the crystal's first branch.
double SeriesResonance(const Crystal& crystal) {
    return crystal.Branches[0].MotionalFrequency();
}

// A sweep file of `points` points from 0.3 per mille below fs to as far above fa.
std::string WholeSweep(const Crystal& crystal, int points,
                       sweep::Fixture fixture = sweep::Fixture::Reflection) {
    // For a crystal at 10 MHz the sweep starts 10e6 × 3e-4 = 3 kHz below fs and ends the same
    // fraction above the parallel estimate.
    return sweep::synthetic::SweepFile(
        crystal,
        sweep::synthetic::Uniform(SeriesResonance(crystal) * (1 - 3e-4),
                                  crystal.ParallelEstimate() * (1 + 3e-4), points),
        fixture, sweep::synthetic::Format::RI);
}

// What the command's core gives for the same files, called here directly: the command must
// write exactly this.
std::vector<sweep::Sweep> ReadSweeps(const test::TScratchFolder& folder,
                                     const std::vector<std::string>& files,
                                     std::optional<sweep::Fixture> fixture = std::nullopt) {
    // A nullopt fixture leaves the choice to MakeSweep, and the series resistance and delay are
    // left at their defaults, as the command does when given none of these options.
    std::vector<sweep::Sweep> sweeps;
    for (const std::string& file : files)
        sweeps.push_back(
            sweep::MakeSweep(sweep::ReadTouchstone(folder / file), file,
                             {.fixture = fixture, .SeriesOhm = {}, .DelaySeconds = 0}));
    return sweeps;
}

TMeasuringPoints ExpectedPoints(const test::TScratchFolder& folder,
                                const std::vector<std::string>& files,
                                std::optional<sweep::Fixture> fixture = std::nullopt) {
    // EXPECT rather than ASSERT: a failed extraction is reported, and whatever points it holds are
    // still returned for comparison.
    const sweep::Extraction extraction =
        sweep::ExtractMeasuringPoints(ReadSweeps(folder, files, fixture));
    EXPECT_TRUE(extraction.Ok()) << extraction.Error;
    return extraction.MeasuringPoints();
}

std::string ExpectedRow(const test::TScratchFolder& folder, const std::string& file,
                        char decimalSeparator) {
    TMotionalParameters params;
    TCalcDiagnostics diagnostics;
    EXPECT_EQ(CalculateMotionalParameters(ExpectedPoints(folder, {file}), params, diagnostics),
              cfNone);
    // The row is named by batch::CrystalName ("x1.s1p" gives "x1"), uses the decimal separator as
    // a one-character string and ends in CR LF like the header.
    return FormatSampleRow(batch::CrystalName(file), params, std::string(1, decimalSeparator)) +
           "\r\n";
}

std::string ExpectedPointsLine(const test::TScratchFolder& folder,
                               const std::vector<std::string>& files,
                               std::optional<sweep::Fixture> fixture = std::nullopt) {
    // A pair is named after its first file only, so x3n.s1p and x3w.s1p give one line named after
    // x3n.
    return batch::PointsLine(batch::CrystalName(files.front()),
                             ExpectedPoints(folder, files, fixture));
}

std::string ExpectedFitLine(const test::TScratchFolder& folder,
                            const std::vector<std::string>& files) {
    const sweep::CircuitFit fit = sweep::FitCrystal(ReadSweeps(folder, files));
    EXPECT_TRUE(fit.Ok()) << fit.Error;
    return batch::FitLine(batch::CrystalName(files.front()), fit);
}

// Parses the numbers after the first separator, which skips the name, up to the first CR or LF;
// with ',' and '.' the line "x1,31.2,5.8\r\n" gives {31.2, 5.8}. A field that is not a number,
// such as the fit's verdict, gives 0 but still takes its place.
std::vector<double> Numbers(const std::string& line, char separator, char decimalSeparator) {
    std::vector<double> values;
    // With no separator, npos + 1 wraps to 0, which the loop takes as "nothing to parse".
    std::size_t start = line.find(separator) + 1;
    while (start != 0 && start < line.size()) {
        std::size_t end = line.find_first_of(std::string{separator, '\r', '\n'}, start);
        std::string field = line.substr(start, end - start);
        for (char& c : field)
            if (c == decimalSeparator)
                c = '.';
        double value = 0;
        std::from_chars(field.data(), field.data() + field.size(), value);
        values.push_back(value);
        // Only the first line is read, so a text of several lines yields the first crystal's
        // numbers alone.
        if (end == std::string::npos || line[end] != separator)
            break;
        start = end + 1;
    }
    return values;
}

class BatchCommand : public ::testing::Test {
protected:
    // The sweep files are written once and shared by every test in the suite. Tests that add
    // files, such as x1.s2p, out.txt and none.txt, remove them again so the others see the same
    // folder.
    static void SetUpTestSuite() {
        m_folder = new test::TScratchFolder;
        const test::TScratchFolder& f = *m_folder;
        test::WriteBytes(f / "x1.s1p", WholeSweep(kHelpPicture, 4001));
        test::WriteBytes(f / "x2.s1p", WholeSweep(kTenMegahertz, 4001));
        test::WriteBytes(f / "coarse.s1p", WholeSweep(kHelpPicture, 301));
        test::WriteBytes(f / "high.s1p", WholeSweep(kHighRm, 4001));
        // Narrow around fs, wide from just above it to beyond fa.
        const double fs = SeriesResonance(kTwoSweeps), fa = kTwoSweeps.ParallelEstimate();
        using sweep::synthetic::SweepFile, sweep::synthetic::Uniform, sweep::synthetic::Format;
        // 801 points over ±4 kHz gives 10 Hz steps around fs, and the wide sweep starts 1 kHz
        // above where the narrow one ends.
        test::WriteBytes(f / "x3n.s1p", SweepFile(kTwoSweeps, Uniform(fs - 4e3, fs + 4e3, 801),
                                                  sweep::Fixture::Reflection, Format::RI));
        test::WriteBytes(f / "x3w.s1p", SweepFile(kTwoSweeps, Uniform(fs + 5e3, fa + 20e3, 2001),
                                                  sweep::Fixture::Reflection, Format::RI));
        test::WriteBytes(f / "x4.s2p", WholeSweep(kTenMegahertz, 4001, sweep::Fixture::Series));
        test::WriteBytes(f / "bad.s1p", "# MHz S RI R 50\n13.0 0.5 0.1\n13.1 0.5x 0.1\n");
        // Names that break a row under one separator or the other.
        for (const char* name : {"a,b.s1p", "a;b.s1p", "a\tb.s1p", "a\nb.s1p"})
            std::filesystem::copy_file(f / "x2.s1p", f / name);
    }
    static void TearDownTestSuite() {
        delete m_folder;
        m_folder = nullptr;
    }

    // Runs in the shared folder, so the tests name their files without a path.
    static TRun Run(const std::vector<std::string>& arguments,
                    std::vector<std::string> environment = {"LC_ALL=en_US.UTF-8"}) {
        return RunBatch(m_folder->Path(), arguments, std::move(environment));
    }
    static const test::TScratchFolder& Folder() { return *m_folder; }

    static inline test::TScratchFolder* m_folder = nullptr;
};

TEST_F(BatchCommand, WritesTheSampleLogAsSaveStoredDoes) {
    const TRun run = Run({"x1.s1p", "x2.s1p"});
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(run.Exit, 0);
    EXPECT_EQ(run.Out, Bom + Header + ExpectedRow(Folder(), "x1.s1p", '.') +
                           ExpectedRow(Folder(), "x2.s1p", '.'));

    // The rows are the crystals': Rm from the resistance at fs, fa from the parallel resonance.
    const std::size_t rowStart = run.Out.find("x1,");
    ASSERT_NE(rowStart, std::string::npos);
    const std::vector<double> x1 = Numbers(run.Out.substr(rowStart), ',', '.');
    ASSERT_EQ(x1.size(), 7u);
    // Rm must come within 1% of the crystal's own and fa within 1 Hz of its parallel estimate.
    EXPECT_NEAR(x1[1], kHelpPicture.Branches[0].Rm, 0.01 * kHelpPicture.Branches[0].Rm);
    EXPECT_NEAR(x1[5], kHelpPicture.ParallelEstimate(), 1.0);
}

TEST_F(BatchCommand, WritesTheLogWithTheDecimalComma) {
    // Under this locale the log takes ',' as decimal separator and ';' between fields.
    const TRun run = Run({"x1.s1p", "x2.s1p"}, {"LC_ALL=de_DE.UTF-8"});
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(run.Exit, 0);
    EXPECT_EQ(run.Out, Bom + Header + ExpectedRow(Folder(), "x1.s1p", ',') +
                           ExpectedRow(Folder(), "x2.s1p", ','));
    // The field after the name starts with the crystal's digits 12996, from 12.9962e6.
    EXPECT_NE(run.Out.find("x1;12996"), std::string::npos) << run.Out;
}

TEST_F(BatchCommand, WritesTheLogInASingleByteCharacterSet) {
    // A locale built here, so no ISO-8859-1 locale needs to be installed.
    const test::TScratchFolder locales;
    // localedef builds the locale into a scratch folder, and LOCPATH below points the program
    // there; if it cannot be built, the test is skipped rather than failed.
    const std::string command =
        "localedef -i de_DE -f ISO-8859-1 '" + (locales / "qq_QQ.ISO-8859-1") + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        GTEST_SKIP() << "localedef could not build an ISO-8859-1 locale from de_DE";
    const test::TScratchFolder folder;
    // The file name holds "ä" in UTF-8 (two bytes); the output must carry it as the single
    // ISO-8859-1 byte.
    std::filesystem::copy_file(Folder() / "x2.s1p", folder / "Quarz-\xC3\xA4.s1p");

    const TRun run = RunBatch(folder.Path(), {"Quarz-\xC3\xA4.s1p"},
                              {"LC_ALL=qq_QQ.ISO-8859-1", "LOCPATH=" + locales.Path().string()});
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(run.Exit, 0);
    std::string row = ExpectedRow(folder, "Quarz-\xC3\xA4.s1p", ',');
    // ExpectedRow built the row with the UTF-8 name, so only the name's bytes are swapped for the
    // one-byte form.
    row.replace(0, std::string("Quarz-\xC3\xA4").size(), "Quarz-\xE4");
    EXPECT_EQ(run.Out, Header + row); // no byte order mark, "ä" as one byte
}

TEST_F(BatchCommand, SavesTheLogToAFileThroughTheSafeSave) {
    const test::TScratchFolder target;
    const std::string path = target / "lot.csv";
    // The earlier file is far longer than the log, so any 'z' left at the end would show that the
    // old file was overwritten in place instead of replaced.
    test::WriteBytes(path, std::string(100000, 'z')); // a longer earlier file
    // The file's mode must come through the save unchanged, as checked below.
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);

    const TRun run = Run({"-o", path, "x1.s1p"});
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(run.Exit, 0);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(test::ReadBytes(path), Bom + Header + ExpectedRow(Folder(), "x1.s1p", '.'));
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(target.Names(), std::vector<std::string>{"lot.csv"}); // no temporary file left

    // The same through --output=, and the lines of --points.
    const TRun points = Run({"--points", "--output=" + path, "x1.s1p"});
    EXPECT_EQ(points.Exit, 0);
    EXPECT_EQ(test::ReadBytes(path), ExpectedPointsLine(Folder(), {"x1.s1p"}));
}

TEST_F(BatchCommand, ReportsAnOutputFileThatCannotBeCreated) {
    // The missing folder makes the save fail with exit 1, the system's message after the path, and
    // no folder created.
    const TRun run = Run({"-o", "no-such-folder/lot.csv", "x1.s1p"});
    EXPECT_EQ(run.Exit, 1);
    EXPECT_EQ(run.Out, "");
    EXPECT_TRUE(run.Err.starts_with(
        "quarvo-batch: Cannot create file \"no-such-folder/lot.csv\". No such file or directory"))
        << run.Err;
    EXPECT_FALSE(std::filesystem::exists(Folder() / "no-such-folder"));
}

TEST_F(BatchCommand, ReportsAFullStandardOutput) {
    // Every write to /dev/full fails with ENOSPC, so the command must report it and exit 1 rather
    // than end with 0.
    const TRun run = RunBatch(Folder().Path(), {"x1.s1p"}, {"LC_ALL=en_US.UTF-8"}, "/dev/full");
    EXPECT_EQ(run.Exit, 1);
    EXPECT_EQ(run.Err, "quarvo-batch: standard output: No space left on device\n");
}

TEST_F(BatchCommand, WritesThePointsWithThePointWhateverTheLocale) {
    const std::string expected =
        ExpectedPointsLine(Folder(), {"x1.s1p"}) + ExpectedPointsLine(Folder(), {"x2.s1p"});
    // The points line uses '.' whatever the locale, C included, so one expected text serves all
    // three.
    for (const char* locale : {"LC_ALL=en_US.UTF-8", "LC_ALL=de_DE.UTF-8", "LC_ALL=C"}) {
        const TRun run = Run({"--points", "x1.s1p", "x2.s1p"}, {locale});
        EXPECT_EQ(run.Err, "") << locale;
        EXPECT_EQ(run.Exit, 0) << locale;
        EXPECT_EQ(run.Out, expected) << locale;
    }
    // fs and Rs0 are the crystal's series resonance and Rm, closely.
    const std::vector<double> x1 = Numbers(expected, '\t', '.');
    ASSERT_EQ(x1.size(), 5u);
    EXPECT_NEAR(x1[2], kHelpPicture.Branches[0].Rm, 0.01 * kHelpPicture.Branches[0].Rm);
    EXPECT_NEAR(x1[3], SeriesResonance(kHelpPicture) / 1e6, 1e-5);
}

TEST_F(BatchCommand, TakesTwoSweepsOfOneCrystalAsAPair) {
    // --pair takes the next two files as one crystal; the files before and after stay single, and
    // the lines follow the order of the arguments.
    const TRun run = Run({"--points", "x1.s1p", "--pair", "x3n.s1p", "x3w.s1p", "x2.s1p"});
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(run.Exit, 0);
    EXPECT_EQ(run.Out, ExpectedPointsLine(Folder(), {"x1.s1p"}) +
                           ExpectedPointsLine(Folder(), {"x3n.s1p", "x3w.s1p"}) +
                           ExpectedPointsLine(Folder(), {"x2.s1p"}));
    // Alone, the narrow sweep lacks the parallel resonance.
    const TRun narrow = Run({"--points", "x3n.s1p"});
    EXPECT_EQ(narrow.Exit, 1);
    EXPECT_EQ(narrow.Out, "");
    EXPECT_TRUE(narrow.Err.starts_with("x3n.s1p: ")) << narrow.Err;
}

TEST_F(BatchCommand, ChoosesTheFixture) {
    // Series-through by default for a two-port file; read as reflection, the crystal in series
    // looks 50 ohm larger.
    const TRun series = Run({"--points", "x4.s2p"});
    EXPECT_EQ(series.Exit, 0);
    EXPECT_EQ(series.Out, ExpectedPointsLine(Folder(), {"x4.s2p"}, sweep::Fixture::Series));
    // The space-separated spelling of the series fixture gives the same bytes as the default.
    EXPECT_EQ(Run({"--points", "--fixture", "series", "x4.s2p"}).Out, series.Out);

    const TRun reflection = Run({"--points", "--fixture=reflection", "x4.s2p"});
    EXPECT_EQ(reflection.Exit, 0);
    EXPECT_EQ(reflection.Out, ExpectedPointsLine(Folder(), {"x4.s2p"}, sweep::Fixture::Reflection));
    const std::vector<double> asSeries = Numbers(series.Out, '\t', '.');
    const std::vector<double> asReflection = Numbers(reflection.Out, '\t', '.');
    ASSERT_EQ(asSeries.size(), 5u);
    ASSERT_EQ(asReflection.size(), 5u);
    EXPECT_NEAR(asSeries[2], kTenMegahertz.Branches[0].Rm, 0.01 * kTenMegahertz.Branches[0].Rm);
    EXPECT_NEAR(asReflection[2], kTenMegahertz.Branches[0].Rm + 50,
                0.01 * kTenMegahertz.Branches[0].Rm);
}

TEST_F(BatchCommand, FitsTheCircuitAlsoWhereTheFourPointsFail) {
    // All three fit, high.s1p included, although its four points cannot be found.
    const TRun run = Run({"--fit", "x1.s1p", "high.s1p", "--pair", "x3n.s1p", "x3w.s1p"});
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(run.Exit, 0);
    EXPECT_EQ(run.Out, ExpectedFitLine(Folder(), {"x1.s1p"}) +
                           ExpectedFitLine(Folder(), {"high.s1p"}) +
                           ExpectedFitLine(Folder(), {"x3n.s1p", "x3w.s1p"}));
    const std::vector<double> high = Numbers(ExpectedFitLine(Folder(), {"high.s1p"}), '\t', '.');
    // The header at --fit lists fourteen columns after NAME; the verdict, the last of them, is
    // parsed by Numbers as 0.
    ASSERT_EQ(high.size(), 14u); // 13 numbers and the verdict
    EXPECT_NEAR(high[0], kHighRm.Branches[0].Rm, 1e-4 * kHighRm.Branches[0].Rm);
    // Lm is written in mH, so the crystal's Lm is multiplied by 1e3 before the comparison.
    EXPECT_NEAR(high[1], kHighRm.Branches[0].Lm * 1e3, 1e-4 * kHighRm.Branches[0].Lm * 1e3);

    // The four points of that crystal don't exist: it is reported and left out.
    const sweep::Extraction extraction =
        sweep::ExtractMeasuringPoints(ReadSweeps(Folder(), {"high.s1p"}));
    ASSERT_FALSE(extraction.Ok());
    // In --points mode, high.s1p fails: its error goes to standard error, x1's line is still
    // written, and the exit status is 1.
    const TRun points = Run({"--points", "x1.s1p", "high.s1p"});
    EXPECT_EQ(points.Exit, 1);
    EXPECT_EQ(points.Out, ExpectedPointsLine(Folder(), {"x1.s1p"}));
    EXPECT_EQ(points.Err, "high.s1p: " + extraction.Error + "\n");
}

TEST_F(BatchCommand, WarnsOfACoarseSweepButGivesItsPoints) {
    // 301 points over the same span is coarse, yet the extraction still succeeds, with warnings.
    const sweep::Extraction extraction =
        sweep::ExtractMeasuringPoints(ReadSweeps(Folder(), {"coarse.s1p"}));
    ASSERT_TRUE(extraction.Ok()) << extraction.Error;
    ASSERT_FALSE(extraction.Warnings.empty());
    std::string warnings;
    for (const std::string& warning : extraction.Warnings)
        warnings += "coarse.s1p: warning: " + warning + "\n";

    const TRun run = Run({"--points", "coarse.s1p"});
    EXPECT_EQ(run.Exit, 0);
    // The line is named "coarse", the file name without its extension.
    EXPECT_EQ(run.Out, batch::PointsLine("coarse", extraction.MeasuringPoints()));
    // The check of the measurement says so first, then the points' own warning.
    EXPECT_TRUE(run.Err.starts_with("coarse.s1p: coarse: only 2 points lie within the "
                                    "resonance's bandwidth"))
        << run.Err;
    EXPECT_TRUE(run.Err.ends_with("\n" + warnings)) << run.Err;
}

TEST_F(BatchCommand, LeavesOutAFailingCrystalAndGoesOn) {
    std::string readError;
    try {
        // Reading the bad file directly gives the exact message; it is called with the full path,
        // so the message names that path.
        sweep::ReadTouchstone(Folder() / "bad.s1p");
    } catch (const sweep::ReadError& error) {
        readError = error.what();
    }
    // The reader names the file as it was given.
    std::filesystem::path readName = Folder() / "bad.s1p";
    ASSERT_TRUE(readError.starts_with(readName.string() + ":3: ")) << readError;
    // The command gets the bare name, so the path in the expected message is replaced by
    // "bad.s1p".
    readError.replace(0, readName.string().size(), "bad.s1p");

    // The bad and missing files fall out, but the rows for x1 and x2 are still written, in order,
    // and the exit status is 1.
    const TRun run = Run({"x1.s1p", "bad.s1p", "missing.s1p", "x2.s1p"});
    EXPECT_EQ(run.Exit, 1);
    EXPECT_EQ(run.Out, Bom + Header + ExpectedRow(Folder(), "x1.s1p", '.') +
                           ExpectedRow(Folder(), "x2.s1p", '.'));
    ASSERT_TRUE(run.Err.starts_with(readError + "\nmissing.s1p:")) << run.Err;
    // Two line breaks in all means each of the two failing files gets exactly one line on standard
    // error.
    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 2) << run.Err;
}

struct TNameCase {
    const char* Locale;
    std::vector<std::string> Arguments;
    const char* File;
    // The Locale decides which separator the log uses, and Arguments pick the mode.
    const char* What; // how the refusal names the character
};

// gtest shows a parameter through PrintTo in its failure messages, so a failing case is printed
// with its locale, arguments and file name.
void PrintTo(const TNameCase& c, std::ostream* os) {
    *os << c.Locale << " " << ::testing::PrintToString(c.Arguments) << " "
        << ::testing::PrintToString(std::string(c.File));
}

class BatchNames : public BatchCommand, public ::testing::WithParamInterface<TNameCase> {};

// The refused file gets its one error line and no row, while x1's row before it is still written
// and the exit status is 1.
TEST_P(BatchNames, RefusesANameThatBreaksItsLine) {
    const TNameCase& c = GetParam();
    std::vector<std::string> arguments = c.Arguments;
    arguments.push_back("x1.s1p");
    arguments.push_back(c.File);
    const TRun run = Run(arguments, {c.Locale});
    EXPECT_EQ(run.Exit, 1);
    EXPECT_EQ(run.Err, std::string(c.File) + ": the name holds " + c.What +
                           ", which would break its line: rename the file\n");
    EXPECT_EQ(run.Out.find(batch::CrystalName(c.File)), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("x1"), std::string::npos) << run.Out;
}

// ',' breaks a log row under en_US and ';' one under de_DE. A line break breaks every mode, and a
// tab breaks the tab-separated --points line.
INSTANTIATE_TEST_SUITE_P(
    Separators, BatchNames,
    ::testing::Values(TNameCase{"LC_ALL=en_US.UTF-8", {}, "a,b.s1p", "\",\""},
                      TNameCase{"LC_ALL=de_DE.UTF-8", {}, "a;b.s1p", "\";\""},
                      TNameCase{"LC_ALL=en_US.UTF-8", {}, "a\nb.s1p", "a line break"},
                      TNameCase{"LC_ALL=en_US.UTF-8", {"--points"}, "a\tb.s1p", "a tab"},
                      TNameCase{"LC_ALL=en_US.UTF-8", {"--fit"}, "a\nb.s1p", "a line break"}));

TEST_F(BatchCommand, KeepsANameWithTheOtherLocalesSeparator) {
    // Each separator is kept in a name under the locale whose log uses the other one: ',' under
    // de_DE and ';' under en_US.
    const TRun comma = Run({"a,b.s1p"}, {"LC_ALL=de_DE.UTF-8"});
    EXPECT_EQ(comma.Exit, 0);
    EXPECT_EQ(comma.Out, Bom + Header + ExpectedRow(Folder(), "a,b.s1p", ','));
    const TRun semicolon = Run({"a;b.s1p"}, {"LC_ALL=en_US.UTF-8"});
    EXPECT_EQ(semicolon.Exit, 0);
    EXPECT_EQ(semicolon.Out, Bom + Header + ExpectedRow(Folder(), "a;b.s1p", '.'));
}

struct TUsageCase {
    std::vector<std::string> Arguments;
    const char* Message;
};

void PrintTo(const TUsageCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(c.Arguments);
}

class BatchUsage : public BatchCommand, public ::testing::WithParamInterface<TUsageCase> {};

// Usage errors exit with 2, write nothing to standard output and create no out.csv, even where the
// arguments name it.
TEST_P(BatchUsage, IsRefusedWithStatusTwoBeforeAnythingIsRead) {
    const TRun run = Run(GetParam().Arguments);
    EXPECT_EQ(run.Exit, 2);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err, "quarvo-batch: " + std::string(GetParam().Message) + "\n" + TryHelp);
    EXPECT_FALSE(std::filesystem::exists(Folder() / "out.csv"));
}

INSTANTIATE_TEST_SUITE_P(
    Errors, BatchUsage,
    ::testing::Values(
        TUsageCase{{}, "no sweep file given"}, TUsageCase{{"--points"}, "no sweep file given"},
        TUsageCase{{"--bogus", "x1.s1p"}, "unknown option '--bogus'"},
        TUsageCase{{"-x", "x1.s1p"}, "unknown option '-x'"},
        TUsageCase{{"--fixture", "port1", "x1.s1p"},
                   "the fixture is 'reflection', 'series' or 'series:R', not 'port1'"},
        TUsageCase{{"x1.s1p", "--fixture"}, "option '--fixture' needs an argument"},
        TUsageCase{{"x1.s1p", "-o"}, "option '-o' needs an argument"},
        TUsageCase{{"-o", "out.csv", "-o", "out.csv", "x1.s1p"},
                   "only one output file can be given"},
        TUsageCase{{"--points", "--fit", "-o", "out.csv", "x1.s1p"},
                   "--points and --fit exclude each other"},
        TUsageCase{{"-o", "out.csv", "--pair", "x3n.s1p"}, "option '--pair' needs two sweep files"},
        TUsageCase{{"--from", "both", "x1.s1p"}, "--from takes 'points' or 'fit', not 'both'"},
        TUsageCase{{"--from=fit", "--points", "x1.s1p"},
                   "--from chooses the log's values; it goes without --points and "
                   "--fit"},
        TUsageCase{{"-", "x1.s1p", "-"}, "standard input ('-') can be read only once"},
        TUsageCase{{"--near", "ten", "x1.s1p"}, "--near takes a number, not 'ten'"},
        TUsageCase{{"--near=0", "x1.s1p"}, "--near takes a frequency above 0 Hz"},
        TUsageCase{{"--delay", "1ns", "x1.s1p"},
                   "--delay takes a time in seconds such as 1.5e-10, not '1ns'"},
        TUsageCase{{"--fixture=series:0", "x1.s1p"},
                   "the fixture's resistance must be above 0 ohm, not '0'"}));

// -o FILE as every command-line habit spells it.
TEST_F(BatchCommand, TakesTheOutputFileInEverySpelling) {
    // out.txt is removed before each spelling, so a file left by the previous one cannot make this
    // one pass.
    std::string first;
    for (const std::vector<std::string>& spelling : {std::vector<std::string>{"-o", "out.txt"},
                                                     {"-oout.txt"},
                                                     {"--output=out.txt"},
                                                     {"--output", "out.txt"}}) {
        // A failure is labelled with the first token of the spelling being tried.
        SCOPED_TRACE(spelling.front());
        std::filesystem::remove(Folder() / "out.txt");
        std::vector<std::string> arguments = spelling;
        arguments.insert(arguments.end(), {"--points", "x1.s1p"});
        const TRun run = Run(arguments);
        EXPECT_EQ(run.Exit, 0) << run.Err;
        EXPECT_EQ(run.Out, "");
        const std::string written = test::ReadBytes(Folder() / "out.txt");
        EXPECT_EQ(written, ExpectedPointsLine(Folder(), {"x1.s1p"}));
    }
    std::filesystem::remove(Folder() / "out.txt");
}

// A first line of column names with units, for the tab-separated modes.
TEST_F(BatchCommand, NamesTheColumnsWithTheirUnitsOnRequest) {
    // --header puts a line of names and units first in the tab-separated modes.
    const TRun fit = Run({"--fit", "--header", "x1.s1p"});
    EXPECT_EQ(fit.Exit, 0) << fit.Err;
    EXPECT_EQ(fit.Out, "NAME\tRm/ohm\tLm/mH\tCm/fF\tC0/pF\tfs/Hz\tQ\tresidual\tnoise\t"
                       "u(Rm)/ohm\tu(Lm)/mH\tu(Cm)/fF\tu(C0)/pF\tu(fs)/Hz\tVERDICT\n" +
                           ExpectedFitLine(Folder(), {"x1.s1p"}));
    const TRun points = Run({"--header", "--points", "x1.s1p"});
    EXPECT_EQ(points.Out, "NAME\tfLow/MHz\tfHi/MHz\tRs0/ohm\tfs/MHz\tfa/MHz\n" +
                              ExpectedPointsLine(Folder(), {"x1.s1p"}));
    // The log has its own header.
    EXPECT_EQ(Run({"--header", "x1.s1p"}).Out, Run({"x1.s1p"}).Out);
}

TEST_F(BatchCommand, ReadsAStandardInputNamedDash) {
    // Standard input comes from x1.s1p, and the file is named "-" on the command line.
    const TRun run = RunBatch(Folder().Path(), {"--points", "-", "x2.s1p"}, {"LC_ALL=C.UTF-8"}, {},
                              Folder() / "x1.s1p");
    EXPECT_EQ(run.Exit, 0) << run.Err;
    std::string expected = ExpectedPointsLine(Folder(), {"x1.s1p"});
    // The input is named "-", so the two characters of "x1" in the expected line are replaced by
    // "-".
    expected.replace(0, 2, "-");
    EXPECT_EQ(run.Out, expected + ExpectedPointsLine(Folder(), {"x2.s1p"}));
    // A two-port file tells its ports by its first line.
    const TRun series =
        RunBatch(Folder().Path(), {"--points", "-"}, {"LC_ALL=C.UTF-8"}, {}, Folder() / "x4.s2p");
    EXPECT_EQ(series.Exit, 0) << series.Err;
    std::string expectedSeries = ExpectedPointsLine(Folder(), {"x4.s2p"});
    expectedSeries.replace(0, 2, "-");
    EXPECT_EQ(series.Out, expectedSeries);
}

TEST_F(BatchCommand, WarnsOfTwoInputsOfOneName) {
    // The two-port copy gives a second input named x1. The command warns yet exits 0, and the copy
    // is removed so that later tests do not see it.
    std::filesystem::copy_file(Folder() / "x4.s2p", Folder() / "x1.s2p",
                               std::filesystem::copy_options::overwrite_existing);
    const TRun run = Run({"--points", "x1.s1p", "x1.s2p"});
    EXPECT_EQ(run.Exit, 0);
    EXPECT_EQ(run.Err, "quarvo-batch: warning: x1.s1p and x1.s2p are both named x1\n");
    std::filesystem::remove(Folder() / "x1.s2p");
}

// When no crystal gives a row there is nothing to write: no header alone, no file made or
// changed.
TEST_F(BatchCommand, WritesNothingWhenNoCrystalGivesARow) {
    // Each mode is tried on inputs that give no row at all: the log, --points with --header, and
    // --fit with --header.
    for (const std::vector<std::string>& mode :
         {std::vector<std::string>{}, {"--points", "--header"}, {"--fit", "--header"}}) {
        SCOPED_TRACE(mode.empty() ? "log" : mode.front());
        std::vector<std::string> arguments = mode;
        arguments.insert(arguments.end(), {"bad.s1p", "missing.s1p"});
        const TRun run = Run(arguments);
        EXPECT_EQ(run.Exit, 1);
        EXPECT_EQ(run.Out, "");
        std::filesystem::remove(Folder() / "none.txt");
        arguments.insert(arguments.begin(), "-onone.txt");
        // With -o and no rows, no file is created, and an existing file keeps its content ("kept")
        // rather than being emptied or replaced.
        EXPECT_EQ(Run(arguments).Exit, 1);
        EXPECT_FALSE(std::filesystem::exists(Folder() / "none.txt"));
        test::WriteBytes(Folder() / "none.txt", "kept");
        EXPECT_EQ(Run(arguments).Exit, 1);
        EXPECT_EQ(test::ReadBytes(Folder() / "none.txt"), "kept");
        std::filesystem::remove(Folder() / "none.txt");
    }
}

// The log's rows from the fitted circuit: the same as "Add fit to log" appends.
TEST_F(BatchCommand, LogsTheFittedCircuitWithFromFit) {
    // --from fit fills the log's rows from the fitted circuit; under de_DE they are formatted with
    // ','.
    const TRun run = Run({"--from", "fit", "x1.s1p", "high.s1p"}, {"LC_ALL=de_DE.UTF-8"});
    EXPECT_EQ(run.Exit, 0) << run.Err;
    std::string expected = Bom + Header;
    for (const char* file : {"x1.s1p", "high.s1p"}) {
        const sweep::CircuitFit fit = sweep::FitCrystal(ReadSweeps(Folder(), {file}));
        expected +=
            FormatSampleRow(batch::CrystalName(file), sweep::FittedMotionalParameters(fit), ",") +
            "\r\n";
    }
    EXPECT_EQ(run.Out, expected);
}

// The options reach the analysis as the library takes them, and the notes reach standard error
// as FILE: keyword: sentence.
TEST_F(BatchCommand, PassesTheMeasurementsOptionsAndTellsTheNotes) {
    const std::string file = "x4.s2p";
    // These options spell in the library what the command line below spells with
    // --fixture=series:12.5, --delay 2e-10 and --near=1e7.
    sweep::AnalysisOptions options;
    options.What = sweep::Compute::Fit;
    options.Sweep.fixture = sweep::Fixture::Series;
    options.Sweep.SeriesOhm = 12.5;
    options.Sweep.DelaySeconds = 2e-10;
    options.Fit.NearHz = 10e6;
    const sweep::SweepAnalysis analysis =
        sweep::AnalyseSweepFiles({{file, sweep::ReadTouchstone(Folder() / file)}}, options);
    ASSERT_TRUE(analysis.Fit.Ok());
    std::string notes;
    for (const sweep::FileNote& note : analysis.Notes)
        notes += note.File + ": " + note.note.Keyword + ": " + note.note.Text + "\n";
    const TRun run =
        Run({"--fit", "--fixture=series:12.5", "--delay", "2e-10", "--near=1e7", file});
    EXPECT_EQ(run.Exit, 0);
    EXPECT_EQ(run.Out, batch::FitLine("x4", analysis.Fit));
    EXPECT_EQ(run.Err, notes);
    // The crystal was written for 50 ohm: seen through 12.5 ohm it is not one, and says so.
    EXPECT_NE(analysis.Fit.Verdict(), "ok");
    EXPECT_FALSE(notes.empty());
}

TEST_F(BatchCommand, TakesFilesAfterTheEndOfOptions) {
    std::filesystem::copy_file(Folder() / "x2.s1p", Folder() / "-x2.s1p",
                               std::filesystem::copy_options::overwrite_existing);
    // "--" ends the options, so "-x2.s1p" is taken as a file rather than an unknown option; its
    // line is named after it.
    const TRun run = Run({"--points", "--", "-x2.s1p"});
    EXPECT_EQ(run.Exit, 0);
    EXPECT_EQ(run.Out, ExpectedPointsLine(Folder(), {"-x2.s1p"}));
}

TEST_F(BatchCommand, HelpFitsOneScreen) {
    const TRun run = Run({"--help"});
    EXPECT_EQ(run.Exit, 0);
    EXPECT_EQ(run.Err, "");
    EXPECT_TRUE(run.Out.starts_with("Usage: quarvo-batch [--points|--fit|--from fit] [--header] "
                                    "[-o FILE] [--near F]\n"))
        << run.Out;
    int lines = 0;
    std::size_t start = 0;
    // Only lines ended by '\n' are counted: each must be at most 80 characters, and at most 24 of
    // them are allowed.
    for (std::size_t end = run.Out.find('\n'); end != std::string::npos;
         start = end + 1, end = run.Out.find('\n', start)) {
        ++lines;
        EXPECT_LE(end - start, 80u) << run.Out.substr(start, end - start);
    }
    EXPECT_LE(lines, 24);
    // One example per mode.
    for (const char* example :
         {"quarvo-batch -o ", "quarvo-batch --points ", "quarvo-batch --fit "})
        EXPECT_NE(run.Out.find(example), std::string::npos) << example;
    // The help must not contain the text "TO BE STATED", which the failure message names as the
    // fit's failure rule.
    EXPECT_EQ(run.Out.find("TO BE STATED"), std::string::npos) << "the fit's failure rule";
}

TEST_F(BatchCommand, TellsItsVersion) {
    // -V and --version must give the same output.
    EXPECT_EQ(Run({"-V"}).Out, Run({"--version"}).Out);
    const TRun run = Run({"--version"});
    EXPECT_EQ(run.Exit, 0);
    // QUARVO_VERSION is a string literal that the compiler joins with the text around it.
    EXPECT_EQ(run.Out, "quarvo-batch " QUARVO_VERSION "\n");
    EXPECT_EQ(run.Err, "");
}

} // namespace
} // namespace quarvo
