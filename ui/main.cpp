#include "ui/startup.h"
#include "ui/u_frmMain.h"

#include <QApplication>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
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

} // namespace

int main(int argc, char* argv[]) {
    if (argc > 0 && argv[0] != nullptr)
        ProgramPath = argv[0];
    const std::string noDisplay =
        quarvo::NoDisplayMessage(std::getenv("QT_QPA_PLATFORM"), std::getenv("DISPLAY"),
                                 std::getenv("WAYLAND_DISPLAY"), ProgramPath);
    if (!noDisplay.empty()) {
        std::fprintf(stderr, "%s\n", noDisplay.c_str());
        return EXIT_FAILURE;
    }

    const QtMessageHandler previousHandler = qInstallMessageHandler(PlatformFailureHandler);
    QApplication app(argc, argv);
    qInstallMessageHandler(previousHandler);
    for (const QString& message : std::as_const(StartupMessages))
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    quarvo::SetUpApplication();

    // Creates, owned by it and hidden, the trim-sensitivity, pulling and help windows; those wait
    // for the main window's first paint, so it shows sooner.
    quarvo::TfrmMain frmMain(quarvo::TfrmMain::TSecondaryWindows::AfterFirstPaint);
    frmMain.show();
    return app.exec();
}
