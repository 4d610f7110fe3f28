// Placing top-level windows by their outer frame.
#pragma once

#include <QMargins>
#include <QPoint>
#include <QSize>

#include <functional>

class QWidget;

namespace quarvo {

// The frame around the window's client area as the window system last reported it; empty
// before the window system has framed the window.
QMargins ReportedFrameMargins(const QWidget& window);

// Where the frame's top-left corner goes for a frame of the given outer size.
using TFramePlace = std::function<QPoint(QSize frameSize)>;

// Places the window, not yet shown, by its frame. A window system tells the frame only once it
// has framed the window (under X11 once the window manager has mapped it), so the window is
// placed with the estimated margins first and placed again whenever the reported margins differ
// from those it was placed with, until the window is next hidden. Moves by the user leave the
// margins alone and are kept.
void PlaceByFrame(QWidget& window, QMargins estimate, TFramePlace place);

} // namespace quarvo
