#include "ui/place_beside.h"

#include "ui/widgets/numlab.h"

#include <QPushButton>

#include <algorithm>
#include <tuple>

namespace quarvo {

namespace {

// A button covered in part is as good as hidden, so parts are counted, not pixels.
int Covered(const QRect& frame, const std::vector<QRect>& keep) {
    return static_cast<int>(std::count_if(
        keep.begin(), keep.end(), [&frame](const QRect& part) { return frame.intersects(part); }));
}

int ClampTop(int top, int height, const QRect& work) {
    return std::clamp(top, work.top(), std::max(work.top(), work.bottom() + 1 - height));
}

} // namespace

std::vector<QRect> PartsToKeep(const QWidget& owner) {
    std::vector<QRect> parts;
    for (const QWidget* part : owner.findChildren<QWidget*>()) {
        if (!part->isVisible() || part->window() != &owner ||
            (qobject_cast<const TNumLab*>(part) == nullptr &&
             qobject_cast<const QPushButton*>(part) == nullptr))
            continue;
        // A panel may lie beyond the window's edge, out of sight.
        const QRect inside = QRect(part->mapTo(&owner, QPoint(0, 0)), part->size()) & owner.rect();
        if (!inside.isEmpty())
            parts.push_back(inside.translated(owner.mapToGlobal(QPoint(0, 0))));
    }
    return parts;
}

QRect FrameBeside(const QRect& work, const QRect& owner, const std::vector<QRect>& keep,
                  QSize preferred, QSize least) {
    const QSize size = preferred.boundedTo(work.size());
    const int top = ClampTop(owner.top(), size.height(), work);
    if (owner.right() + size.width() <= work.right())
        return {QPoint(owner.right() + 1, top), size};
    if (owner.left() - size.width() >= work.left())
        return {QPoint(owner.left() - size.width(), top), size};

    // At the right edge of the work area: the preferred and the least size, and the sizes whose
    // left edge or bottom edge just clears a part to keep; tops at the work area's edges, the
    // owner's top, and just clear of each part.
    const QSize smallest = least.boundedTo(size);
    std::vector<int> widths{size.width(), smallest.width()};
    std::vector<int> heights{size.height(), smallest.height()};
    const auto fits = [](int value, int low, int high) { return value >= low && value <= high; };
    for (const QRect& part : keep) {
        if (const int w = work.right() - part.right(); fits(w, smallest.width(), size.width()))
            widths.push_back(w);
        for (int h : {part.top() - work.top(), work.bottom() - part.bottom()})
            if (fits(h, smallest.height(), size.height()))
                heights.push_back(h);
    }
    QRect best;
    // The fewest parts covered, then the largest, then the highest: the owner's inputs lie at
    // its top, and the sweep fills them.
    std::tuple<int, qint64, int> bestScore{0, 0, 0};
    for (int w : widths)
        for (int h : heights) {
            std::vector<int> tops{work.top(), work.bottom() + 1 - h, owner.top()};
            for (const QRect& part : keep) {
                tops.push_back(part.bottom() + 1);
                tops.push_back(part.top() - h);
            }
            for (int t : tops) {
                const QRect frame(work.right() + 1 - w, ClampTop(t, h, work), w, h);
                const std::tuple<int, qint64, int> score{Covered(frame, keep), -qint64(w) * h,
                                                         frame.top()};
                if (best.isNull() || score < bestScore) {
                    best = frame;
                    bestScore = score;
                }
            }
        }
    return best;
}

} // namespace quarvo
