// What the program sets up before its first window: the display check, its name and font.
#pragma once

#include <QFont>

#include <string>
#include <string_view>

namespace quarvo {

// The one line to print when no display can be opened, or empty when the program can start.
// Arguments are the environment's QT_QPA_PLATFORM, DISPLAY and WAYLAND_DISPLAY (null when unset).
std::string NoDisplayMessage(const char* qpaPlatform, const char* display,
                             const char* waylandDisplay, std::string_view programPath);

// Application name (the error box's title), style, and the window font Tahoma 11 px. Debian's
// metric-compatible Tahoma lies in a folder fontconfig does not scan, so it is loaded from there
// when the system has none; without either the default sans stays, at the same height.
// Every window and chooser then keeps no settings file, and Enter presses the focused button.
void SetUpApplication();

// The font of every window: Tahoma, 11 pixels high.
QFont WindowFont();

// Where Debian's fonts-wine puts its Tahoma.
inline constexpr const char* WineTahomaPath = "/usr/share/wine/fonts/tahoma.ttf";

} // namespace quarvo
