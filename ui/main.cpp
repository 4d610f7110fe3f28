#include "ui/command_line.h"
#include "ui/startup.h"
#include "ui/u_frmMain.h"

#include <QApplication>
#include <QFile>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>

namespace {

const char* ProgramPath = "quarvo";
QStringList StartupMessages;

// A display named but not reachable makes Qt's platform plugin fail fatally; say so in one line
// instead of aborting. Other messages of the start are held back until it has succeeded.
void PlatformFailureHandler(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtFatalMsg) {
        StartupMessages.append(message);
        return;
    }
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
        display = std::getenv("WAYLAND_DISPLAY");
    std::fprintf(stderr,
                 "quarvo: cannot open the display \"%s\"; start it from a desktop session, or "
                 "without one as: xvfb-run %s\n",
                 display != nullptr ? display : "", ProgramPath);
    std::_Exit(EXIT_FAILURE);
}

int WriteStandardOutput(std::string_view text) {
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
                   std::fflush(stdout) == 0
               ? EXIT_SUCCESS
               : EXIT_FAILURE;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc > 0 && argv[0] != nullptr)
        ProgramPath = argv[0];
    // Before the display is looked for: --help and --version need none.
    const quarvo::TCommandLine command = quarvo::ParseCommandLine(argc, argv);
    switch (command.Action) {
    case quarvo::TCommandLine::TAction::Help:
        return WriteStandardOutput(quarvo::kCommandLineHelp);
    case quarvo::TCommandLine::TAction::Version:
        return WriteStandardOutput(quarvo::VersionText());
    case quarvo::TCommandLine::TAction::UsageError:
        std::fprintf(stderr, "quarvo: %s\nTry 'quarvo --help' for more information.\n",
                     command.Error.c_str());
        return 2;
    case quarvo::TCommandLine::TAction::Run:
        break;
    }
    const std::string noDisplay =
        quarvo::NoDisplayMessage(std::getenv("QT_QPA_PLATFORM"), std::getenv("DISPLAY"),
                                 std::getenv("WAYLAND_DISPLAY"), ProgramPath);
    if (!noDisplay.empty()) {
        std::fprintf(stderr, "%s\n", noDisplay.c_str());
        return EXIT_FAILURE;
    }

    // Qt is given no arguments: the command line is the program's alone.
    char programName[] = "quarvo";
    int qtArgc = 1;
    char* qtArgv[] = {argc > 0 && argv[0] != nullptr ? argv[0] : programName, nullptr};
    const QtMessageHandler previousHandler = qInstallMessageHandler(PlatformFailureHandler);
    QApplication app(qtArgc, qtArgv);
    qInstallMessageHandler(previousHandler);
    for (const QString& message : std::as_const(StartupMessages))
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    quarvo::SetUpApplication();

    // Creates, owned by it and hidden, the trim-sensitivity, pulling and help windows; those wait
    // for the main window's first paint, so it shows sooner.
    quarvo::TfrmMain frmMain(quarvo::TfrmMain::TSecondaryWindows::AfterFirstPaint);
    if (!command.Files.empty()) {
        QStringList files;
        for (const std::string& file : command.Files)
            files.append(QFile::decodeName(file.c_str()));
        frmMain.LoadSweepFilesAtStart(files);
    }
    frmMain.show();
    return app.exec();
}
