// quarvo-measure: one crystal measured straight from a NanoVNA-family analyser, its line as
// quarvo-batch prints it for the saved sweep.
#include "acquire/analyser.h"
#include "acquire/device_error.h"
#include "acquire/discovery.h"
#include "acquire/measure.h"
#include "acquire/serial_port.h"
#include "batch/options.h"
#include "batch/output.h"
#include "log/filesave.h"
#include "log/samplelog.h"
#include "measure/row.h"
#include "sweep/text.h"
#include "sweep/utf8_path.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

using namespace quarvo;

// Printed first, followed by kHelp, on --help.
constexpr std::string_view kUsage =
    "Usage: quarvo-measure [--device PATH|auto] --near FREQ [--span HZ]\n"
    "                      [--fixture reflection|series[:R]] [--delay SECONDS]\n"
    "                      [-o SWEEPFILE] [--name NAME] [--fit|--points]\n";

constexpr std::string_view kHelp =
    "Measures one crystal with a NanoVNA-family analyser on its USB serial port:\n"
    "finds the resonance near FREQ, sweeps fs and fa, and prints the line that\n"
    "quarvo-batch prints for that sweep (--fit by default, or --points).\n"
    "\n"
    "  --device   the analyser's port; auto (default) takes the first with USB ID\n"
    "             0483:5740 and says which when there are several\n"
    "  --near     nominal frequency in Hz (10e6 or 10000000)\n"
    "  --span     full width searched around it in Hz (default 0.4 % of FREQ)\n"
    "  --fixture  reflection (port 1, default) or series (port 1 to 2); series:R\n"
    "             when the crystal sees R ohm on each side (12.5 for a pi network)\n"
    "  --delay    port extension: one-way delay to the crystal in seconds\n"
    "  -o FILE    save the sweep (.s1p for reflection, .s2p for series), replacing\n"
    "             FILE only once all is written; none is saved without it\n"
    "  --name     the line's name (default the sweep file's name without extension,\n"
    "             else crystal)\n"
    "\n"
    "  quarvo-measure --near 10e6 -o lot7/x1.s1p            the fitted circuit\n"
    "  quarvo-measure --points --near 12e6 --name x2        the measuring points\n"
    "  quarvo-measure --fixture series:12.5 --near 4e6 -o x3.s2p     in series\n"
    "\n"
    "Failures are reported on standard error, beginning with the device as given;\n"
    "no sweep file is then written. Exit status 0 measured, 1 failed, 2 usage\n"
    "error. --help, --version; more in quarvo-measure(1).\n";

// Thrown only while parsing. Run catches it together with the other runtime errors of parsing and
// exits with status 2.
class TUsageError : public std::runtime_error {
public:
    using runtime_error::runtime_error;
};

// After ParseArguments returns without Help or Version, Near and Name are always set, and Run
// dereferences both without checking.
struct TOptions {
    std::string Device = "auto";
    std::optional<double> Near;
    std::optional<double> Span;
    sweep::SweepOptions Sweep{
        .fixture = sweep::Fixture::Reflection, .SeriesOhm = {}, .DelaySeconds = 0};
    std::optional<std::string> Output;
    std::optional<std::string> Name;
    batch::Mode Mode = batch::Mode::Fit;
    bool Help = false;
    bool Version = false;
};

// !(x > 0) also rejects NaN, so only a parsed number strictly above zero passes; otherwise the
// message names the option, what it takes and the text given.
double PositiveNumber(const std::string& option, const std::string& text, const char* what) {
    const std::optional<double> value = batch::OptionNumber(text);
    if (!value || !(*value > 0))
        throw TUsageError("'" + option + "' takes " + what + ", not '" + text + "'");
    return *value;
}

// The cast to unsigned char keeps std::tolower defined for bytes above 127. Only ASCII letters
// change, so ".S1P" becomes ".s1p".
std::string Lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Walks the arguments once, and a value may consume the next argument. --help and --version don't
// stop the walk, so a later bad argument still gives a usage error. Repeated --near, --span,
// --name or --device keep the last value, while a second -o or a mix of --points and --fit is an
// error. The checks after the loop need Near.
TOptions ParseArguments(int argc, char** argv) {
    TOptions options;
    std::optional<batch::Mode> mode;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // "--option VALUE" or "--option=VALUE"
        const auto is = [&](std::string_view option) {
            return argument == option ||
                   (argument.starts_with(option) && argument.size() > option.size() &&
                    argument[option.size()] == '=');
        };
        // The "=" form yields the rest, which may be empty. Otherwise the next argument is taken,
        // even one starting with '-', and i moves past it so the loop skips it.
        const auto value = [&](std::string_view option) -> std::string {
            if (argument.size() > option.size() && argument[option.size()] == '=')
                return std::string(argument.substr(option.size() + 1));
            if (i + 1 >= argc)
                throw TUsageError("option '" + std::string(option) + "' needs an argument");
            return argv[++i];
        };
        if (argument == "--help" || argument == "-h") {
            options.Help = true;
        } else if (argument == "--version" || argument == "-V") {
            options.Version = true;
        } else if (argument == "--points" || argument == "--fit") {
            const batch::Mode chosen =
                argument == "--points" ? batch::Mode::Points : batch::Mode::Fit;
            if (mode && *mode != chosen)
                throw TUsageError("--points and --fit exclude each other");
            mode = chosen;
        } else if (is("--device")) {
            options.Device = value("--device");
            if (options.Device.empty())
                throw TUsageError("'--device' takes a path or auto");
        } else if (is("--near")) {
            options.Near =
                PositiveNumber("--near", value("--near"), "a frequency in Hz such as 10e6");
        } else if (is("--span")) {
            options.Span = PositiveNumber("--span", value("--span"), "a width in Hz such as 40e3");
        } else if (is("--fixture")) {
            batch::ParseFixture(value("--fixture"), options.Sweep);
        } else if (is("--delay")) {
            batch::ParseDelay(value("--delay"), options.Sweep);
        } else if (argument == "-o" || is("--output")) {
            if (options.Output)
                throw TUsageError("only one sweep file can be given");
            options.Output = value(argument == "-o" ? "-o" : "--output");
        } else if (is("--name")) {
            options.Name = value("--name");
        } else if (argument.starts_with("-")) {
            throw TUsageError("unknown option '" + std::string(argument) + "'");
        } else {
            throw TUsageError("unexpected argument '" + std::string(argument) +
                              "': the crystal is measured, not read from a file");
        }
    }
    options.Mode = mode.value_or(batch::Mode::Fit);
    if (options.Help || options.Version)
        return options;
    if (!options.Near)
        throw TUsageError("no frequency given: --near FREQ");
    // Example: --near 1000 --span 2000 gives 1000 - 1000 = 0, below 1, so it is rejected. --near
    // 10e6 --span 8 passes that test but fails the next one.
    const double span = options.Span.value_or(acquire::kDefaultSpanFraction * *options.Near);
    if (*options.Near - span / 2 < 1)
        throw TUsageError("the span reaches below 1 Hz: give a narrower --span");
    if (span < 10)
        throw TUsageError("the span is narrower than 10 Hz: the analyser steps in whole hertz");
    const bool series = options.Sweep.fixture == sweep::Fixture::Series;
    if (options.Output) {
        // The extension is compared case-insensitively, so "x1.S1P" is accepted for reflection.
        const std::string extension =
            Lowered(sweep::Utf8Text(sweep::Utf8Path(*options.Output).extension()));
        const std::string wanted = series ? ".s2p" : ".s1p";
        if (extension != wanted)
            throw TUsageError("a sweep of the " + std::string(series ? "series" : "reflection") +
                              " fixture is saved as a " + wanted + " file, not '" +
                              *options.Output + "'");
    }
    // An explicit --name comes first, then the name derived from the sweep file, then "crystal".
    const std::string name = options.Name     ? *options.Name
                             : options.Output ? batch::CrystalName(*options.Output)
                                              : std::string("crystal");
    if (name.empty())
        throw TUsageError("the name is empty");
    // Only the part of the problem text before its first ':' is shown, followed by the hint to
    // choose another name.
    if (const std::string problem = batch::NameProblem(name, '\t'); !problem.empty())
        throw TUsageError(problem.substr(0, problem.find(':')) + ": give another --name");
    options.Name = name;
    return options;
}

// Ctrl+C (or a kill) ends the measurement in an orderly way: the analyser gets its IF bandwidth
// and its own sweeping back before the command ends by the same signal, so that a shell loop
// over a lot of crystals stops too.
volatile std::sig_atomic_t g_signal = 0;

// Only stores the signal and asks the measurement to stop. Restoring the analyser and ending the
// command happen later in Run.
void OnSignal(int signal) {
    g_signal = signal;
    acquire::RequestInterrupt();
}

// Installed only after the port is open. Before that, these signals keep their default action and
// end the command at once.
void CatchSignals() {
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: the port's wait must end
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
}

// Restores the default action and raises the signal again, so the parent sees a death by that
// signal. _Exit with 128 + signal runs only if raise returns.
[[noreturn]] void EndBySignal(int signal) {
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    std::_Exit(128 + signal);
}

// True only when every byte was written and the flush succeeded; the help, version and result
// texts all go through it.
bool WriteStandardOutput(std::string_view bytes) {
    return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() &&
           std::fflush(stdout) == 0;
}

void Report(const std::string& device, const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", device.c_str(), message.c_str());
}

// Parses the arguments (exit 2 on error), answers --help or --version, then opens the port,
// measures, reports notes, checks the row and saves the sweep. The line is printed last. Exit 0
// only after the line is printed; every failure caught here gives 1. Other exceptions pass out of
// main.
int Run(int argc, char** argv) {
    TOptions options;
    try {
        options = ParseArguments(argc, argv);
    } catch (const std::runtime_error& error) { // TUsageError, batch::OptionError
        std::fprintf(stderr,
                     "quarvo-measure: %s\nTry 'quarvo-measure --help' for more information.\n",
                     error.what());
        return 2;
    }
    if (options.Help)
        return WriteStandardOutput(std::string(kUsage) + std::string(kHelp)) ? 0 : 1;
    if (options.Version)
        return WriteStandardOutput("quarvo-measure " QUARVO_VERSION "\n") ? 0 : 1;

    // Messages begin with the device as given; for auto, the port it took follows.
    std::string device = options.Device;
    // device labels messages, while path is what gets opened. They differ only after auto picked a
    // port.
    std::string path = options.Device;
    try {
        if (options.Device == "auto") {
            const acquire::AnalyserChoice choice =
                acquire::ChooseAnalyser(acquire::FindAnalysers());
            // The chooser's message is only reported; the measurement goes on with the port it
            // chose.
            if (!choice.Message.empty())
                Report(device, choice.Message);
            path = choice.Path;
            device = "auto (" + path + ")";
        }
        std::unique_ptr<acquire::SerialPort> port = acquire::SerialPort::Open(path);
        CatchSignals();
        acquire::Analyser analyser(*port);
        // Step messages go to standard error only when it is a terminal, so redirected runs show
        // none.
        const bool progress = isatty(STDERR_FILENO) == 1;
        // With -o the name is the output file's own name; otherwise it is the crystal name plus
        // the fixture's extension. Either way CrystalRow reads the sweep as if from a file of that
        // name.
        const std::string fileName =
            options.Output
                ? sweep::Utf8Text(sweep::Utf8Path(*options.Output).filename())
                : *options.Name +
                      (options.Sweep.fixture == sweep::Fixture::Series ? ".s2p" : ".s1p");
        const acquire::MeasureRequest request{
            .NearHz = *options.Near,
            .SpanHz = options.Span,
            .Sweep = options.Sweep,
            .DeviceName = path,
            .SweepName = fileName,
            .Time = std::chrono::system_clock::now(),
            .Progress = progress ? std::function<void(const std::string&)>(
                                       [&device](const std::string& step) { Report(device, step); })
                                 : nullptr};
        const acquire::Measurement measurement = acquire::MeasureCrystal(analyser, request);
        const bool interrupted = g_signal != 0; // also after the last wait on the device
        // A signal during or right after a successful measurement still counts as a failure:
        // nothing is printed or saved.
        if (!measurement.Ok() || interrupted) {
            Report(device, measurement.Ok() ? "interrupted" : measurement.Error);
            if (interrupted) {
                port.reset(); // closed, and open to others, before the signal ends the command
                EndBySignal(g_signal);
            }
            return 1;
        }
        // Measurement notes come before the messages of the batch reading of the sweep.
        for (const sweep::Note& note : measurement.Notes)
            Report(device, "warning: " + note.Text);

        // The notes and failures as quarvo-batch gives them for the saved sweep.
        const batch::CrystalOutcome row = measure::CrystalRow(
            measurement.Touchstone, fileName, *options.Name, options.Mode, options.Sweep);
        // The batch messages are written whether or not the row has values.
        std::fputs(row.Messages.c_str(), stderr);
        if (!row.Ok) {
            Report(device, "the measured sweep gives no values (see above)");
            return 1;
        }
        // The sweep is saved only once the row has values, so a failed measurement or an empty
        // result leaves any existing FILE as it was.
        if (options.Output)
            WriteFileBytes(*options.Output, measurement.Touchstone);
        if (!WriteStandardOutput(row.Text)) {
            // errno is left by the failed fwrite or fflush.
            std::fprintf(stderr, "quarvo-measure: standard output: %s\n", std::strerror(errno));
            return 1;
        }
        return 0;
    } catch (const acquire::DeviceError& error) {
        std::string message = error.what();
        // Only a device that was not found gets the hint to name the port explicitly.
        if (error.fault() == acquire::Fault::NotFound)
            message += " Otherwise give --device PATH.";
        Report(device, message);
    } catch (const TFileError& error) {
        // A TFileError is reported under the program's name rather than the device.
        std::fprintf(stderr, "quarvo-measure: %s\n", error.what());
    }
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    return Run(argc, argv);
}
