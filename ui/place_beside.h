// Where a secondary window goes beside its owner: right of it if it fits, else left, else at the
// right edge of the work area, sized and placed to cover as few of the parts the user needs in the
// owner (its results and buttons) as it can, and otherwise as high as it can, over the owner's
// inputs.
#pragma once

#include <QRect>
#include <QSize>

#include <vector>

class QWidget;

namespace quarvo {

// What the user needs in sight in an owner window: its result labels and its buttons, as far as
// they show inside it, in screen coordinates.
std::vector<QRect> PartsToKeep(const QWidget& owner);

// All rectangles are outer frames in screen coordinates. `keep` are the owner's parts to leave
// uncovered. The window's frame is `preferred` where that fits beside the owner; at the right edge
// of the work area it may shrink down to `least` when that covers less of `keep`.
QRect FrameBeside(const QRect& work, const QRect& owner, const std::vector<QRect>& keep,
                  QSize preferred, QSize least);

} // namespace quarvo
