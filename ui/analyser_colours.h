// The network analyser's colours, shared by the Sweep window and the help picture's drawings of
// the analyser's screen: green R (its Z-R-X scale), magenta X, brown phase, on a pale yellow plot
// with grey grid lines.
#pragma once

#include <QColor>

namespace quarvo::analyser {

inline const QColor kR(0, 150, 0);
inline const QColor kX(210, 0, 210);
inline const QColor kPhase(160, 82, 20);
inline const QColor kPlot(255, 255, 192);
inline const QColor kGrid(160, 160, 160);

} // namespace quarvo::analyser
