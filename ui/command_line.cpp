/*
 * Turns the program's arguments into a TCommandLine and supplies the fixed help and version texts.
 * Files and options may be mixed in any order; the action taken from them decides whether the
 * files are kept.
 */
#include "ui/command_line.h"

namespace quarvo {

const std::string_view kCommandLineHelp =
    "Usage: quarvo [FILE]...\n"
    "Shows the window that turns the measuring points of a quartz crystal into its\n"
    "equivalent circuit. FILE is a network analyser sweep (Touchstone .s1p or .s2p),\n"
    "loaded at start as Ctrl+O loads it: one file, or two sweeps of one crystal (a\n"
    "narrow one around fs and a wide one up to fa); an error shows in the window.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "  quarvo x12.s1p                 fill the measuring points from one sweep\n"
    "  quarvo x12n.s1p x12w.s1p       from a narrow and a wide sweep of one crystal\n"
    "\n"
    "Exit status 0; 1 when no display can be opened; 2 on a usage error. For many\n"
    "crystals at once see quarvo-batch(1); more in quarvo(1).\n";

TCommandLine ParseCommandLine(int argc, const char* const* argv) {
    TCommandLine command;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // "-", non-option words and everything after "--" are files: {"quarvo", "--", "--help"}
        // gives Files {"--help"} and Action Run.
        if (optionsEnded || argument == "-" || !argument.starts_with('-')) {
            command.Files.emplace_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--help" || argument == "-h") {
            // The first of --help and --version wins.
            if (command.Action == TCommandLine::TAction::Run)
                command.Action = TCommandLine::TAction::Help;
        } else if (argument == "--version") {
            if (command.Action == TCommandLine::TAction::Run)
                command.Action = TCommandLine::TAction::Version;
        } else {
            // The first unknown option stops parsing; files and any earlier --help or --version
            // are dropped.
            return {.Action = TCommandLine::TAction::UsageError,
                    .Files = {},
                    .Error = "unknown option '" + std::string(argument) + "'"};
        }
    }
    // Help and Version print and exit, so files given beside them are dropped.
    if (command.Action != TCommandLine::TAction::Run)
        command.Files.clear();
    return command;
}

std::string VersionText() {
    // The version macro is joined to the literals at compile time.
    return "quarvo " QUARVO_VERSION "\n";
}

} // namespace quarvo
