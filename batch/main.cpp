// quarvo-batch: network analyser sweeps of crystals in, their sample log or measured values out.
#include "batch/output.h"
#include "calc/motional.h"
#include "calc/regional.h"
#include "log/codepage.h"
#include "log/filesave.h"
#include "log/samplelog.h"
#include "sweep/extract.h"
#include "sweep/fit.h"
#include "sweep/touchstone.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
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
    "Usage: quarvo-batch [--fixture reflection|series] [--points|--fit] [-o FILE]\n"
    "                    SWEEP... [--pair NARROW WIDE]...\n";

constexpr std::string_view kHelp =
    "Measures quartz crystals from network analyser sweeps (Touchstone .s1p/.s2p).\n"
    "Each SWEEP is one crystal, named after its file without extension; --pair gives\n"
    "two sweeps of one crystal (NARROW around fs, WIDE up to fa), named after NARROW.\n"
    "\n"
    "  (default)  the sample log as \"Save stored\" writes it: header, one row per\n"
    "             crystal, CR LF, the locale's decimal separator and character set\n"
    "  --points   tab-separated lines, \".\", LF: NAME fLow fHi Rs0 fs fa\n"
    "             (MHz MHz ohm MHz MHz)\n"
    "  --fit      the same: NAME Rm Lm Cm C0 fs Q residual (ohm mH fF pF Hz) of the\n"
    "             circuit fitted to every point; it fails without a resonance or\n"
    "             convergence, or when the rms residual of S exceeds 3 x the sweep's\n"
    "             own noise (at least 1e-7): the sweep is not one crystal resonance\n"
    "  --fixture  reflection: at port 1 (.s1p default); series: port 1 to 2 (.s2p)\n"
    "  -o FILE    write to FILE, replacing it only once all is written\n"
    "\n"
    "  quarvo-batch -o lot7.csv x1.s1p x2.s1p         the log of two crystals\n"
    "  quarvo-batch --points --pair x3n.s1p x3w.s1p   the points from two sweeps\n"
    "  quarvo-batch --fit --fixture series x4.s2p     the fitted circuit\n"
    "\n"
    "A crystal that fails is reported on standard error (FILE:LINE: message or\n"
    "FILE: message) and left out. Exit status 0 all measured, 1 any failed, 2 usage\n"
    "error. --help, --version; more in quarvo-batch(1).\n";

enum class TMode { Log, Points, Fit };

struct TOptions {
    TMode Mode = TMode::Log;
    std::optional<sweep::Fixture> Fixture;
    std::optional<std::string> Output;
    std::vector<std::vector<std::string>> Crystals; // one or two sweep files each
    bool Help = false;
    bool Version = false;
};

class TUsageError : public std::runtime_error {
public:
    using runtime_error::runtime_error;
};

TOptions ParseArguments(int argc, char** argv) {
    TOptions options;
    std::optional<TMode> mode;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        const auto value = [&](std::string_view option) -> std::string {
            if (argument.size() > option.size() && argument[option.size()] == '=')
                return std::string(argument.substr(option.size() + 1));
            if (i + 1 >= argc)
                throw TUsageError("option '" + std::string(option) + "' needs an argument");
            return argv[++i];
        };
        // "--option VALUE" or "--option=VALUE"
        const auto is = [&](std::string_view option) {
            return argument == option ||
                   (argument.starts_with(option) && argument[option.size()] == '=');
        };
        if (optionsEnded || argument == "-" || !argument.starts_with("-")) {
            options.Crystals.push_back({std::string(argument)});
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--help" || argument == "-h") {
            options.Help = true;
        } else if (argument == "--version") {
            options.Version = true;
        } else if (argument == "--points" || argument == "--fit") {
            const TMode chosen = argument == "--points" ? TMode::Points : TMode::Fit;
            if (mode && *mode != chosen)
                throw TUsageError("--points and --fit exclude each other");
            mode = chosen;
        } else if (is("--fixture")) {
            const std::string fixture = value("--fixture");
            if (fixture == "reflection")
                options.Fixture = sweep::Fixture::Reflection;
            else if (fixture == "series")
                options.Fixture = sweep::Fixture::Series;
            else
                throw TUsageError("the fixture is 'reflection' or 'series', not '" + fixture + "'");
        } else if (argument == "-o" || is("--output")) {
            if (options.Output)
                throw TUsageError("only one output file can be given");
            options.Output = value(argument == "-o" ? "-o" : "--output");
        } else if (argument == "--pair") {
            if (i + 2 >= argc)
                throw TUsageError("option '--pair' needs two sweep files");
            options.Crystals.push_back({argv[i + 1], argv[i + 2]});
            i += 2;
        } else {
            throw TUsageError("unknown option '" + std::string(argument) + "'");
        }
    }
    options.Mode = mode.value_or(TMode::Log);
    if (!options.Help && !options.Version && options.Crystals.empty())
        throw TUsageError("no sweep file given");
    return options;
}

// One crystal's line or log row, or why it has none, and what standard error gets for it.
struct TOutcome {
    bool Ok = false;
    std::string Text;
    std::string Messages;
};

struct TContext {
    const TOptions& Options;
    std::string DecimalSeparator;
    char FieldSeparator;
};

TOutcome MeasureCrystal(const std::vector<std::string>& files, const TContext& context) {
    TOutcome outcome;
    const std::string& file = files.front();
    const auto fail = [&](const std::string& message) {
        outcome.Messages += message + '\n';
        return outcome;
    };
    try {
        const std::string name = batch::CrystalName(file);
        if (const std::string problem = batch::NameProblem(name, context.FieldSeparator);
            !problem.empty())
            return fail(file + ": " + problem);

        std::vector<sweep::Sweep> sweeps;
        for (const std::string& path : files)
            sweeps.push_back(sweep::MakeSweep(
                sweep::ReadTouchstone(path), path,
                {.fixture = context.Options.Fixture, .SeriesOhm = {}, .DelaySeconds = 0}));

        if (context.Options.Mode == TMode::Fit) {
            const sweep::CircuitFit fit = sweep::FitCrystal(sweeps);
            if (!fit.Ok())
                return fail(file + ": " + fit.Error);
            outcome.Text = batch::FitLine(name, fit);
            outcome.Ok = true;
            return outcome;
        }

        const sweep::Extraction extraction = sweep::ExtractMeasuringPoints(sweeps);
        if (!extraction.Ok())
            return fail(file + ": " + extraction.Error);
        for (const std::string& warning : extraction.Warnings)
            outcome.Messages += file + ": warning: " + warning + '\n';
        const TMeasuringPoints points = extraction.MeasuringPoints();
        if (context.Options.Mode == TMode::Points) {
            outcome.Text = batch::PointsLine(name, points);
            outcome.Ok = true;
            return outcome;
        }

        TMotionalParameters params;
        TCalcDiagnostics diagnostics;
        if (const TCalcFault fault = CalculateMotionalParameters(points, params, diagnostics);
            fault != cfNone)
            return fail(file + ": " + CalcFaultMessage(fault));
        outcome.Text = FormatSampleRow(name, params, context.DecimalSeparator);
        outcome.Ok = true;
        return outcome;
    } catch (const sweep::ReadError& error) {
        return fail(error.what()); // already "FILE:LINE: message"
    } catch (const std::exception& error) {
        return fail(file + ": " + error.what());
    }
}

// The crystals are independent, so they are measured on every core; the results keep the order
// given.
std::vector<TOutcome> MeasureAll(const TContext& context) {
    const auto& crystals = context.Options.Crystals;
    std::vector<TOutcome> outcomes(crystals.size());
    std::atomic<std::size_t> next = 0;
    const auto work = [&] {
        for (std::size_t i = next++; i < crystals.size(); i = next++)
            outcomes[i] = MeasureCrystal(crystals[i], context);
    };
    const std::size_t threads =
        std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()), crystals.size());
    std::vector<std::jthread> workers;
    for (std::size_t t = 1; t < threads; ++t)
        workers.emplace_back(work);
    work();
    return outcomes;
}

bool WriteStandardOutput(std::string_view bytes) {
    return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() &&
           std::fflush(stdout) == 0;
}

int Run(int argc, char** argv) {
    TOptions options;
    try {
        options = ParseArguments(argc, argv);
    } catch (const TUsageError& error) {
        std::fprintf(stderr, "quarvo-batch: %s\nTry 'quarvo-batch --help' for more information.\n",
                     error.what());
        return 2;
    }
    if (options.Help) {
        const std::string text = std::string(kUsage) + std::string(kHelp);
        return WriteStandardOutput(text) ? 0 : 1;
    }
    if (options.Version)
        return WriteStandardOutput("quarvo-batch " QUARVO_VERSION "\n") ? 0 : 1;

    // Read once, so the names are checked against the separator the rows are written with.
    const std::string decimalSeparator = UserDecimalSeparator();
    const TContext context{options, decimalSeparator,
                           options.Mode == TMode::Log ? RowFieldSeparator(decimalSeparator) : '\t'};
    const std::vector<TOutcome> outcomes = MeasureAll(context);

    bool allOk = true;
    TSampleLog log;
    std::string lines;
    for (const TOutcome& outcome : outcomes) {
        std::fputs(outcome.Messages.c_str(), stderr);
        allOk = allOk && outcome.Ok;
        if (!outcome.Ok)
            continue;
        if (options.Mode == TMode::Log)
            log.Append(outcome.Text);
        else
            lines += outcome.Text;
    }

    try {
        if (options.Mode == TMode::Log && options.Output)
            log.SaveToFile(*options.Output);
        else if (options.Output)
            WriteFileBytes(*options.Output, lines);
        else if (!WriteStandardOutput(options.Mode == TMode::Log
                                          ? EncodeForCodePage(log.Text(), SystemCodePage())
                                          : lines)) {
            std::fprintf(stderr, "quarvo-batch: standard output: %s\n", std::strerror(errno));
            return 1;
        }
    } catch (const TFileError& error) {
        std::fprintf(stderr, "quarvo-batch: %s\n", error.what());
        return 1;
    }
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
        const int size = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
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
    std::vector<std::string> arguments = Utf8Arguments();
    std::vector<char*> pointers;
    for (std::string& argument : arguments)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    if (!arguments.empty()) {
        argc = static_cast<int>(arguments.size());
        argv = pointers.data();
    }
#endif
#ifdef __GLIBC__
    // Each sweep takes a few hundred KB that glibc would hand back to the system after the crystal
    // and fault in anew for the next one; keeping them saves most of the time over a lot.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
    return Run(argc, argv);
}
