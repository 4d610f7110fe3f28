// quarvo-batch: network analyser sweeps of crystals in, their sample log or measured values out.
#include "batch/crystal.h"
#include "batch/options.h"
#include "batch/output.h"
#include "calc/regional.h"
#include "log/codepage.h"
#include "log/filesave.h"
#include "log/samplelog.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
// shellapi.h needs what windows.h declares.
#include <windows.h>

#include <shellapi.h>
#endif

namespace {

using namespace quarvo;

constexpr std::string_view kUsage =
    "Usage: quarvo-batch [--points|--fit|--from fit] [--header] [-o FILE] [--near F]\n"
    "                    [--fixture reflection|series[:R]] [--delay SECONDS]\n"
    "                    SWEEP... [--pair NARROW WIDE]...\n";

constexpr std::string_view kHelp =
    "Measures quartz crystals from network analyser sweeps (Touchstone .s1p/.s2p),\n"
    "one per SWEEP, named after its file (\"-\": standard input); two with --pair.\n"
    "  (default)  the sample log as \"Save stored\" writes it; --from fit: fitted rows\n"
    "  --points   NAME fLow fHi Rs0 fs fa (MHz MHz ohm MHz MHz), tab-separated\n"
    "  --fit      NAME Rm Lm Cm C0 fs Q residual noise u(Rm) u(Lm) u(Cm) u(C0) u(fs)\n"
    "             VERDICT (ohm mH fF pF Hz; u: standard uncertainty; VERDICT ok\n"
    "             or the keywords of what is wrong, explained on standard error)\n"
    "  --header   first a line of column names with units (--points, --fit)\n"
    "  --fixture  reflection (.s1p default) or series (.s2p); series:R when the\n"
    "             crystal sees R ohm on each side (12.5 for a pi-network)\n"
    "  --delay    one-way port extension in seconds; --near F: the resonance nearest\n"
    "             F Hz, not the strongest\n"
    "  -o FILE    write to FILE, replacing it only once all is written\n"
    "\n"
    "  quarvo-batch -o lot7.csv x1.s1p x2.s1p          the log of two crystals\n"
    "  quarvo-batch --points --pair x3n.s1p x3w.s1p    the points from two sweeps\n"
    "  quarvo-batch --fit --header --fixture series x4.s2p   the fitted circuit\n"
    "\n"
    "Numbers have \".\" and 17 digits. Failures and notes go to standard error\n"
    "(FILE:LINE: message, FILE: keyword: sentence). Exit status 0 all measured,\n"
    "1 any without values, 2 usage error. -V, --version; more in quarvo-batch(1).\n";

// What the command line asked for; Crystals keeps the order given, which is the order of the
// output rows.
struct TOptions {
    batch::CrystalOptions Crystal;
    std::optional<std::string> Output;
    std::vector<std::vector<std::string>> Crystals; // one or two sweep files each
    bool Header = false;
    bool Help = false;
    bool Version = false;
};

// Run reports it with the usage hint and exits with status 2.
class TUsageError : public std::runtime_error {
public:
    using runtime_error::runtime_error;
};

// A number of an option: from_chars, whatever the locale.
double NumberOf(const std::string& option, const std::string& text) {
    const std::optional<double> value = batch::OptionNumber(text);
    if (!value)
        throw TUsageError(option + " takes a number, not '" + text + "'");
    return *value;
}

// Reads the arguments left to right; sweep files and --pair add crystals in order, and options may
// come anywhere among them. Mode and --from are compared only after all arguments, so "--from fit
// x.s1p --fit" fails just as the other order does.
TOptions ParseArguments(int argc, char** argv) {
    TOptions options;
    std::optional<batch::Mode> mode;
    std::optional<batch::LogFrom> from;
    bool optionsEnded = false;
    bool standardInput = false;
    sweep::AnalysisOptions& analysis = options.Crystal.Analysis;
    // Standard input can be read only once, so a second "-", whether alone or in a pair, is a
    // usage error.
    const auto addCrystal = [&](std::vector<std::string> files) {
        for (const std::string& file : files)
            if (file == "-") {
                if (standardInput)
                    throw TUsageError("standard input ('-') can be read only once");
                standardInput = true;
            }
        options.Crystals.push_back(std::move(files));
    };
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // "--option VALUE", "--option=VALUE", and for short ones "-oVALUE" as well.
        const auto value = [&](std::string_view option) -> std::string {
            // An attached value: for "--delay=1e-10" one more character, the '=', is skipped after
            // the option; for "-oout.csv" the short option is glued and nothing more is skipped,
            // giving "out.csv".
            if (argument.size() > option.size()) {
                const bool glued = option.size() == 2 && option[0] == '-' && option[1] != '-';
                return std::string(argument.substr(option.size() + (glued ? 0 : 1)));
            }
            // A separate value is the next argument, and it is consumed so the loop doesn't take
            // it for a sweep file.
            if (i + 1 >= argc)
                throw TUsageError("option '" + std::string(option) + "' needs an argument");
            return argv[++i];
        };
        const auto is = [&](std::string_view option) {
            // Matches only the option itself or the option followed by '=', so "--nearby" is not
            // "--near"; the index is in range because a differing argument that starts with the
            // option is longer than it.
            return argument == option ||
                   (argument.starts_with(option) && argument[option.size()] == '=');
        };
        // After "--", for "-", and for anything without a leading '-', the argument is a sweep
        // file, so "--" lets a file named "-x" through.
        if (optionsEnded || argument == "-" || !argument.starts_with("-")) {
            addCrystal({std::string(argument)});
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--help" || argument == "-h") {
            options.Help = true;
        } else if (argument == "--version" || argument == "-V") {
            options.Version = true;
        } else if (argument == "--points" || argument == "--fit") {
            const batch::Mode chosen =
                argument == "--points" ? batch::Mode::Points : batch::Mode::Fit;
            // Repeating the same mode is accepted; only mixing the two is an error.
            if (mode && *mode != chosen)
                throw TUsageError("--points and --fit exclude each other");
            mode = chosen;
        } else if (is("--from")) {
            const std::string source = value("--from");
            if (source != "points" && source != "fit")
                throw TUsageError("--from takes 'points' or 'fit', not '" + source + "'");
            // A later --from replaces an earlier one.
            from = source == "fit" ? batch::LogFrom::Fit : batch::LogFrom::Points;
        } else if (argument == "--header") {
            options.Header = true;
        } else if (is("--fixture")) {
            // ParseFixture and ParseDelay throw OptionError, a runtime_error that Run reports the
            // same way as a usage error.
            batch::ParseFixture(value("--fixture"), analysis.Sweep);
        } else if (is("--delay")) {
            batch::ParseDelay(value("--delay"), analysis.Sweep);
        } else if (is("--near")) {
            // Not "near": Windows' headers make that a macro.
            const double nearHz = NumberOf("--near", value("--near"));
            if (!(nearHz > 0))
                throw TUsageError("--near takes a frequency above 0 Hz");
            analysis.Fit.NearHz = nearHz;
        } else if (argument.starts_with("-o") || is("--output")) {
            if (options.Output)
                throw TUsageError("only one output file can be given");
            options.Output = value(argument.starts_with("--") ? "--output" : "-o");
        } else if (argument == "--pair") {
            // Two more arguments must follow: with argc 4 and i 2, only argv[3] is left and this
            // fails.
            if (i + 2 >= argc)
                throw TUsageError("option '--pair' needs two sweep files");
            // The two files are taken as they stand, even when they begin with '-', and the
            // crystal is named after the first.
            addCrystal({argv[i + 1], argv[i + 2]});
            i += 2;
        } else {
            throw TUsageError("unknown option '" + std::string(argument) + "'");
        }
    }
    options.Crystal.mode = mode.value_or(batch::Mode::Log);
    if (from && mode)
        throw TUsageError("--from chooses the log's values; it goes without --points and --fit");
    options.Crystal.From = from.value_or(batch::LogFrom::Points);
    // --help and --version are the only requests that need no sweep file.
    if (!options.Help && !options.Version && options.Crystals.empty())
        throw TUsageError("no sweep file given");
    return options;
}

// The crystals are independent, so they are measured on every core; the results keep the order
// given.
std::vector<batch::CrystalOutcome> MeasureAll(const TOptions& options, char fieldSeparator) {
    const auto& crystals = options.Crystals;
    std::vector<batch::CrystalOutcome> outcomes(crystals.size());
    // Each thread claims the next unclaimed index from the atomic counter, so each crystal is
    // taken once and its result is written only to its own slot.
    std::atomic<std::size_t> next = 0;
    const auto work = [&] {
        for (std::size_t i = next++; i < crystals.size(); i = next++) {
            const std::string& file = crystals[i].front();
            const std::string name = batch::CrystalName(file);
            // A name that would break its row fails that crystal before any file is read.
            if (const std::string problem = batch::NameProblem(name, fieldSeparator);
                !problem.empty())
                outcomes[i] = {false, {}, file + ": " + problem + '\n'};
            else
                outcomes[i] = batch::MeasureCrystalFiles(crystals[i], name, options.Crystal);
        }
    };
    // hardware_concurrency may return 0, hence the minimum of 1, and there are never more threads
    // than crystals: 8 cores and 3 crystals give 3 threads, 2 workers plus the calling thread.
    const std::size_t threads =
        std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()), crystals.size());
    std::vector<std::jthread> workers;
    for (std::size_t t = 1; t < threads; ++t)
        workers.emplace_back(work);
    // The calling thread measures too, which is why the loop above starts at 1.
    work();
    return outcomes;
}

// Two inputs that come out under one name can't be told apart in the output.
void WarnOfSharedNames(const TOptions& options) {
    // The map keeps the first file for each name and warns about each later one against it, so
    // three files with one name give two warnings.
    std::map<std::string, std::string> first;
    for (const auto& files : options.Crystals) {
        const std::string name = batch::CrystalName(files.front());
        const auto [at, added] = first.emplace(name, files.front());
        if (!added)
            std::fprintf(stderr, "quarvo-batch: warning: %s and %s are both named %s\n",
                         at->second.c_str(), files.front().c_str(), name.c_str());
    }
}

// True only when every byte was written and the flush succeeded, so a short write counts as a
// failure.
bool WriteStandardOutput(std::string_view bytes) {
    return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() &&
           std::fflush(stdout) == 0;
}

// Exit status 2 is for usage errors; 0 needs every crystal measured and the output written;
// everything else gives 1.
int Run(int argc, char** argv) {
    TOptions options;
    try {
        options = ParseArguments(argc, argv);
    } catch (const std::runtime_error& error) { // TUsageError, batch::OptionError
        std::fprintf(stderr, "quarvo-batch: %s\nTry 'quarvo-batch --help' for more information.\n",
                     error.what());
        return 2;
    }
    if (options.Help) {
        const std::string text = std::string(kUsage) + std::string(kHelp);
        // --help is answered before --version, and neither needs nor reads any sweep file.
        return WriteStandardOutput(text) ? 0 : 1;
    }
    if (options.Version)
        return WriteStandardOutput("quarvo-batch " QUARVO_VERSION "\n") ? 0 : 1;

    // Read once, so the names are checked against the separator the rows are written with.
    const bool log = options.Crystal.mode == batch::Mode::Log;
    options.Crystal.DecimalSeparator = UserDecimalSeparator();
    WarnOfSharedNames(options);
    // Log rows separate their fields with the character RowFieldSeparator picks for the decimal
    // separator, and the other modes use tabs, so names are checked against that character.
    const std::vector<batch::CrystalOutcome> outcomes =
        MeasureAll(options, log ? RowFieldSeparator(options.Crystal.DecimalSeparator) : '\t');

    bool allOk = true, anyOk = false;
    TSampleLog sampleLog;
    std::string lines = options.Header ? batch::HeaderLine(options.Crystal.mode) : "";
    for (const batch::CrystalOutcome& outcome : outcomes) {
        // Messages come out in the order the crystals were given, after all of them are measured,
        // whichever thread measured them.
        std::fputs(outcome.Messages.c_str(), stderr);
        allOk = allOk && outcome.Ok;
        anyOk = anyOk || outcome.Ok;
        if (!outcome.Ok)
            continue;
        // Log rows go into the sample log without a line end; the other modes' lines already end
        // in LF.
        if (log)
            sampleLog.Append(outcome.Text);
        else
            lines += outcome.Text;
    }
    // Without a single row there is nothing to write: no header alone, no file touched.
    if (!anyOk)
        return 1;

    try {
        // With -o, the log is saved by the sample log itself and the other modes' lines by
        // WriteFileBytes; both report failure by throwing TFileError.
        if (log && options.Output)
            sampleLog.SaveToFile(*options.Output);
        else if (options.Output)
            WriteFileBytes(*options.Output, lines);
        else if (!WriteStandardOutput(log ? EncodeForCodePage(sampleLog.Text(), SystemCodePage())
                                          : lines)) {
            std::fprintf(stderr, "quarvo-batch: standard output: %s\n", std::strerror(errno));
            return 1;
        }
    } catch (const TFileError& error) {
        std::fprintf(stderr, "quarvo-batch: %s\n", error.what());
        return 1;
    }
    // Reached only when at least one crystal succeeded, so status 1 here means some, but not all,
    // were measured.
    return allOk ? 0 : 1;
}

#ifdef _WIN32
// The arguments as UTF-8, as the core takes paths: main's argv holds them in the ANSI code page,
// which loses every character of a file name outside it.
std::vector<std::string> Utf8Arguments() {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 0; wide != nullptr && i < count; ++i) {
        // With a length of -1 the size includes the terminating null, and it is 0 when the
        // conversion fails.
        const int size = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        // At least one byte, so the pop_back below has something to remove even when the size is
        // 0.
        std::string text(static_cast<std::size_t>(std::max(size, 1)), '\0');
        WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, text.data(), size, nullptr, nullptr);
        text.pop_back(); // the terminating null
        arguments.push_back(std::move(text));
    }
    LocalFree(wide);
    return arguments;
}
#endif

} // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    // The bytes as they are: in text mode the C library would turn each LF into CR LF, doubling
    // the log's CR and breaking the LF-only lines of --points and --fit.
    _setmode(_fileno(stdout), _O_BINARY);
    // The converted strings live until Run returns, so the pointers into them stay valid for as
    // long as argv is used.
    std::vector<std::string> arguments = Utf8Arguments();
    std::vector<char*> pointers;
    for (std::string& argument : arguments)
        pointers.push_back(argument.data());
    // A null pointer ends the list, as it ends main's own argv.
    pointers.push_back(nullptr);
    // When no arguments could be converted, main keeps the argv it was given.
    if (!arguments.empty()) {
        argc = static_cast<int>(arguments.size());
        argv = pointers.data();
    }
#endif
#ifdef __GLIBC__
    // Each sweep takes a few hundred KB that glibc would hand back to the system after the crystal
    // and fault in anew for the next one; keeping them saves most of the time over a lot.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    // Allocations below 32 MB come from the heap instead of their own mappings, and the heap is
    // trimmed only once 256 MB at its top are free.
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
    return Run(argc, argv);
}
