// The program's command line: sweep files to load at start, --help and --version. Qt's own
// options are not taken, so the command line means the same with and without a display.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quarvo {

struct TCommandLine {
    enum class TAction { Run, Help, Version, UsageError };
    TAction Action = TAction::Run;
    std::vector<std::string> Files; // Run: the sweep files, as given
    std::string Error;              // UsageError: what is wrong, for "quarvo: ERROR"
};

// argv[0] is the program; "--" ends the options, and "-" alone is a file name.
TCommandLine ParseCommandLine(int argc, const char* const* argv);

// What --help prints: the usage line, what the program does with files, the options, examples.
extern const std::string_view kCommandLineHelp;

// What --version prints: "quarvo VERSION" and a line break.
std::string VersionText();

} // namespace quarvo
