#include "ui/startup.h"

#include "ui/widgets/enter_key.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QSettings>
#include <QStyleFactory>

namespace quarvo {

namespace {

bool IsSet(const char* value) {
    return value != nullptr && *value != '\0';
}

// One platform name of QT_QPA_PLATFORM, without its options ("xcb:option=1").
bool PlatformCanStart(std::string_view name, const char* display, const char* waylandDisplay) {
    name = name.substr(0, name.find(':'));
    if (name == "xcb")
        return IsSet(display);
    if (name.starts_with("wayland"))
        return IsSet(waylandDisplay);
    // offscreen, minimal, vnc, eglfs, linuxfb and the like need no display server.
    return true;
}

void KeepNoSettings() {
    // Qt's file chooser reads its history, last folder and view from QSettings when it opens and
    // writes them back (creating ~/.config/QtProject.conf) when it closes, with no switch to stop
    // it. Every settings file is looked for below a regular file instead: no folder can be made
    // there, not even by root, so nothing is read and nothing is written.
    const QString nowhere = QStringLiteral("/dev/null");
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        for (const QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope})
            QSettings::setPath(format, scope, nowhere);
    // A platform chooser (GTK's, for one) keeps lists of recent files of its own.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
}

} // namespace

std::string NoDisplayMessage(const char* qpaPlatform, const char* display,
                             const char* waylandDisplay, std::string_view programPath) {
    bool canStart = false;
    if (!IsSet(qpaPlatform)) {
        canStart = IsSet(display) || IsSet(waylandDisplay);
    } else {
        // Qt tries a ";"-separated list in turn.
        std::string_view list = qpaPlatform;
        while (!canStart) {
            const std::size_t end = list.find(';');
            canStart = PlatformCanStart(list.substr(0, end), display, waylandDisplay);
            if (end == std::string_view::npos)
                break;
            list.remove_prefix(end + 1);
        }
    }
    if (canStart)
        return {};
    return "quarvo: no display to show its window on (DISPLAY and WAYLAND_DISPLAY are not set); "
           "start it from a desktop session, or without one as: xvfb-run " +
           std::string(programPath);
}

void SetUpApplication() {
    QApplication::setApplicationName(QStringLiteral("Quarvo"));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    KeepNoSettings();
    LetEnterPressFocusedButtons(*QCoreApplication::instance());

    const bool haveTahoma =
        QFontDatabase::families().contains(WindowFont().family()) ||
        QFontDatabase::addApplicationFont(QString::fromLatin1(WineTahomaPath)) != -1;
    QFont font = QApplication::font();
    font.setPixelSize(WindowFont().pixelSize());
    QApplication::setFont(haveTahoma ? WindowFont() : font);
}

QFont WindowFont() {
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    return font;
}

} // namespace quarvo
