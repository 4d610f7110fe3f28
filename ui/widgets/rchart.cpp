/*
 * A plotting widget that collects drawing commands (moves, lines, marks, texts) as items, maps
 * their scale values to pixels, and paints grid, frame, curves, bold crosses, texts, tick labels,
 * captions, title, marker labels and legend. Three caches hold derived results: the layout, the
 * clipped and thinned polylines, and the places of texts kept clear of lines. Each cache has a
 * validity flag that setters, item changes, font changes and CheckSize clear. Mouse, wheel and
 * keys never change the scales themselves. They emit ViewRequested or ResetRequested with the
 * wanted view, so new scales arrive through the setters.
 */
#include "ui/widgets/rchart.h"

#include <QAccessibleWidget>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace quarvo {

namespace {

// Whole pixels round half up, the same way for searching and drawing.
double RoundPixel(double value) {
    // Adding 0.5 before floor rounds halves towards plus infinity: 2.5 gives 3, -2.5 gives -2.
    return std::floor(value + 0.5);
}

// Whole pixels for drawing, kept within int's range for points far off a zoomed chart.
int PixelInt(double value) {
    // NaN or infinity gives 0. Clamping before the cast keeps the conversion defined, so 3e12
    // becomes 10000000.
    return std::isfinite(value) ? static_cast<int>(std::clamp(RoundPixel(value), -1e7, 1e7)) : 0;
}

// The scale's Inscription is put before the value, which is written in fixed notation with
// Decimals digits; 1.5 with two decimals reads "1.50".
QString TickLabel(const TrcScale& scale, double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                      std::chars_format::fixed, scale.Decimals);
    return scale.Inscription + QString::fromLatin1(buffer, result.ptr - buffer);
}

// The labelled ticks of a scale: those given, or one every step from Min to Max.
std::vector<TrcTick> Ticks(const TrcScale& scale) {
    // Explicit ticks are returned unchanged, labels included.
    if (!scale.Ticks.empty())
        return scale.Ticks;
    std::vector<TrcTick> ticks;
    // The negated comparisons also reject a NaN step or NaN bounds, as well as a zero or negative
    // step and Max below Min.
    if (!(scale.TickStep > 0) || !(scale.Max >= scale.Min))
        return ticks;
    // The 1e-9 tolerance saves the last tick from rounding error: Min 0, Max 0.3, step 0.1 gives
    // 2.9999999999999996 before flooring, and 3 with it.
    const double count = std::floor((scale.Max - scale.Min) / scale.TickStep + 1e-9);
    // Counting up to and including count gives both ends, so count 3 yields four ticks.
    for (int i = 0; i <= count; ++i) {
        // Each value is computed from Min rather than accumulated, so the error does not grow
        // along the scale.
        const double value = scale.Min + i * scale.TickStep;
        ticks.push_back({value, TickLabel(scale, value)});
    }
    return ticks;
}

// Consecutive points in one pixel column are drawn as the first, the lowest, the highest and the
// last of them: the same pixels at one pen width, whatever the number of points.
std::vector<QPointF> Decimated(const std::vector<QPointF>& points) {
    // Short runs are returned as they are.
    if (points.size() < 8)
        return points;
    std::vector<QPointF> kept;
    // The reservation is capped at 4096 points; longer results grow the vector as usual.
    kept.reserve(std::min(points.size(), std::size_t(4096)));
    std::size_t start = 0;
    while (start < points.size()) {
        // The column uses the same half-up rounding as RoundPixel.
        const double column = std::floor(points[start].x() + 0.5);
        std::size_t end = start + 1;
        std::size_t low = start, high = start;
        // Only consecutive points form a group, so a curve that comes back to a column later
        // starts a new group there.
        while (end < points.size() && std::floor(points[end].x() + 0.5) == column) {
            if (points[end].y() < points[low].y())
                low = end;
            if (points[end].y() > points[high].y())
                high = end;
            ++end;
        }
        // The indices are non-decreasing (start, the earlier extreme, the later, the last), so
        // kept points keep their order and equal indices are always neighbours. A single-point
        // group thus adds one point, and any group adds at most four.
        std::size_t order[] = {start, std::min(low, high), std::max(low, high), end - 1};
        for (std::size_t k = 0; k < 4; ++k)
            if (k == 0 || order[k] != order[k - 1])
                kept.push_back(points[order[k]]);
        start = end;
    }
    return kept;
}

// Bit flags that combine: a point left of and above the rectangle has code 5.
enum Outside { kLeft = 1, kRight = 2, kAbove = 4, kBelow = 8 };

// The comparisons are strict, so a point on the border counts as inside.
int OutsideCode(const QPointF& p, const QRectF& rect) {
    return (p.x() < rect.left() ? kLeft : 0) | (p.x() > rect.right() ? kRight : 0) |
           (p.y() < rect.top() ? kAbove : 0) | (p.y() > rect.bottom() ? kBelow : 0);
}

// Cohen-Sutherland: clips the segment a-b to the rectangle; false when nothing of it is left.
// A moved end takes the boundary coordinate exactly and the other one from the opposite end, so
// a segment from a point near the area to a remote one keeps its direction.
bool ClipSegment(QPointF& a, QPointF& b, const QRectF& rect) {
    int codeA = OutsideCode(a, rect);
    int codeB = OutsideCode(b, rect);
    // Repeats until both ends are inside. Each pass moves one end onto one boundary line and then
    // recomputes that end's code.
    while ((codeA | codeB) != 0) {
        // Both ends beyond the same side: no part of the segment can reach the rectangle.
        if ((codeA & codeB) != 0)
            return false;
        // The end a is clipped first while it is outside; b is clipped only once a is inside.
        const bool moveA = codeA != 0;
        QPointF& moved = moveA ? a : b;
        const QPointF& other = moveA ? b : a;
        const int code = moveA ? codeA : codeB;
        const QPointF delta = moved - other;
        // A vertical bit is handled before a horizontal one. The other end lacks that bit, so
        // delta.y() (or delta.x() below) is never zero. Example with rect 0..10: a (5,5), b
        // (20,15) moves to (12.5,10) and then to (10,8.33), still on slope 2/3.
        if (code & (kAbove | kBelow)) {
            const double y = (code & kAbove) ? rect.top() : rect.bottom();
            moved = QPointF(other.x() + delta.x() * ((y - other.y()) / delta.y()), y);
        } else {
            const double x = (code & kLeft) ? rect.left() : rect.right();
            moved = QPointF(x, other.y() + delta.y() * ((x - other.x()) / delta.x()));
        }
        (moveA ? codeA : codeB) = OutsideCode(moved, rect);
    }
    return true;
}

// Keeps differences of pixel positions finite for values near the end of the double range.
QPointF Bounded(const QPointF& p) {
    // At 1e300 the difference of two clamped coordinates stays near 2e300, well inside the double
    // range, so the divisions in ClipSegment stay finite.
    constexpr double kLimit = 1e300;
    return {std::clamp(p.x(), -kLimit, kLimit), std::clamp(p.y(), -kLimit, kLimit)};
}

// A chart to assistive technology: named by what it plots, its scales as description.
class TRChartAccessible : public QAccessibleWidget {
public:
    // Reports the widget under the chart role.
    explicit TRChartAccessible(TRChart* chart) : QAccessibleWidget(chart, QAccessible::Chart) {}

    // Derived texts are used only when the widget has no accessible name or description of its
    // own; captions "P" and "t" give the name "P vs t".
    QString text(QAccessible::Text t) const override {
        const auto* chart = static_cast<const TRChart*>(widget());
        if (t == QAccessible::Name && chart->accessibleName().isEmpty())
            return chart->YScale().Caption + QStringLiteral(" vs ") + chart->XScale().Caption;
        if (t == QAccessible::Description && chart->accessibleDescription().isEmpty())
            return chart->ScalesDescription();
        return QAccessibleWidget::text(t);
    }
};

// Matches only widgets whose meta-object class name equals TRChart's. For any other object nullptr
// is returned, which lets other installed factories or the default answer.
QAccessibleInterface* ChartAccessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String(TRChart::staticMetaObject.className()) && object->isWidgetType())
        return new TRChartAccessible(static_cast<TRChart*>(object));
    return nullptr;
}

// Explicit ticks supply the first and last labels. Otherwise Min and Max are formatted as tick
// labels would be, Inscription prefix included.
QString ScaleInWords(const TrcScale& scale) {
    if (!scale.Ticks.empty())
        return scale.Caption + QStringLiteral(" from ") + scale.Ticks.front().Label +
               QStringLiteral(" to ") + scale.Ticks.back().Label;
    return scale.Caption + QStringLiteral(" from ") + TickLabel(scale, scale.Min) +
           QStringLiteral(" to ") + TickLabel(scale, scale.Max);
}

constexpr int kLegendSample = 22; // the length of a legend entry's line

// The room before an entry's text: its line and a gap, none for a text alone.
int SampleWidth(const TrcLegendEntry& entry) {
    // A line entry takes 26 pixels before its text: the 22-pixel sample and a 4-pixel gap.
    return entry.Style == Qt::NoPen ? 0 : kLegendSample + 4;
}
// Marker labels beyond this many rows share the last row and may overlap there.
constexpr int kMarkerRowsAtMost = 4;

} // namespace

TRChart::TRChart(QWidget* parent) : QWidget(parent) {
    // The function-local static runs the lambda once per process, so the accessibility factory is
    // installed once however many charts are made.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(ChartAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    // Without tracking, moves without a pressed button would not reach mouseMoveEvent, and
    // OnMouseMoveInChart would not report hovering.
    setMouseTracking(true);
}

QString TRChart::ScalesDescription() const {
    return ScaleInWords(m_yScale) + QStringLiteral(" against ") + ScaleInWords(m_xScale);
}

// Drops every size- and mapping-dependent cache and schedules a repaint. Setters that change the
// layout or the value-to-pixel mapping use it.
void TRChart::Invalidate() {
    m_linesValid = false;
    m_textPlacesValid = false;
    m_layoutValid = false;
    update();
}

void TRChart::SetXScale(const TrcScale& scale) {
    m_xScale = scale;
    Invalidate();
}

void TRChart::SetYScale(const TrcScale& scale) {
    m_yScale = scale;
    Invalidate();
}

// Setting the right scale also turns on its tick labels and caption.
void TRChart::SetY2Scale(const TrcScale& scale) {
    m_y2Scale = scale;
    m_hasY2Scale = true;
    Invalidate();
}

// Only the labels are turned off. m_y2Scale keeps its values, and Map still uses them for items on
// axis 1.
void TRChart::RemoveY2Scale() {
    m_hasY2Scale = false;
    Invalidate();
}

void TRChart::SetMargins(const QMargins& margins) {
    m_margins = margins;
    Invalidate();
}

// Colours and pens affect painting only, so the caches stay valid.
void TRChart::SetPlotColor(const QColor& color) {
    m_plotColor = color;
    update();
}

void TRChart::SetGridPen(const QPen& pen) {
    m_gridPen = pen;
    update();
}

void TRChart::SetTitle(const QString& title) {
    m_title = title;
    Invalidate();
}

void TRChart::SetLegend(const std::vector<TrcLegendEntry>& legend) {
    m_legend = legend;
    Invalidate();
}

void TRChart::SetXMarkers(const std::vector<TrcXMarker>& markers) {
    m_xMarkers = markers;
    Invalidate();
}

// Equal aspect widens the view in CurrentView, which moves every pixel position.
void TRChart::SetEqualAspect(bool equal) {
    m_equalAspect = equal;
    Invalidate();
}

void TRChart::SetZoomable(bool zoomable) {
    m_zoomable = zoomable;
    // A zoomable chart must take focus for keyPressEvent to receive arrows, Home, plus and minus.
    setFocusPolicy(zoomable ? Qt::StrongFocus : Qt::NoFocus);
}

// The pen returns to (0,0), so a DrawTo without a MoveTo starts there. Nothing is repainted until
// ShowGraf, and the layout stays valid.
void TRChart::ClearGraf() {
    m_items.clear();
    m_penX = 0;
    m_penY = 0;
    m_linesValid = false;
    m_textPlacesValid = false;
}

void TRChart::AddItem(const TrcChartItem& item) {
    m_items.push_back(item);
    // The current drawing attributes override whatever colour, class, axis and style the passed
    // item carried.
    m_items.back().Color = m_dataColor.rgb();
    m_items.back().ClassNumber = m_classDefault;
    m_items.back().Axis = m_dataAxis;
    m_items.back().Style = m_dataStyle;
}

void TRChart::MoveTo(double x, double y) {
    // A move adds no segment and only breaks the run of joined lines, so it leaves text places
    // alone.
    AddItem({.Kind = tkMoveTo, .x = x, .y = y});
    m_penX = x;
    m_penY = y;
    m_linesValid = false;
}

void TRChart::DrawTo(double x, double y) {
    // Each line stores its own start from the pen, so Lines can handle it without looking at
    // earlier items.
    AddItem({.Kind = tkLineTo, .x = x, .y = y, .StartX = m_penX, .StartY = m_penY});
    m_penX = x;
    m_penY = y;
    m_linesValid = false;
    m_textPlacesValid = false;
}

void TRChart::MarkAt(double x, double y, int markType) {
    // Marks are read straight from m_items on each paint.
    AddItem({.Kind = tkMarkAt, .x = x, .y = y, .MarkType = markType});
}

void TRChart::TextAt(double x, double y, const QString& text, bool clearOfLines) {
    // The text and its flag are set after AddItem, which stamps only colour, class, axis and
    // style.
    AddItem({.Kind = tkTextAt, .x = x, .y = y});
    m_items.back().Text = text;
    m_items.back().ClearOfLines = clearOfLines;
    m_textPlacesValid = false;
}

// An empty list is left as it is. Only the caches the removed kind fed are dropped: lines for
// moves and lines, text places for anything but a mark.
void TRChart::RemoveLastItem() {
    if (m_items.empty())
        return;
    const TrcItemKind kind = m_items.back().Kind;
    if (kind == tkMoveTo || kind == tkLineTo)
        m_linesValid = false;
    if (kind != tkMarkAt)
        m_textPlacesValid = false;
    m_items.pop_back();
}

void TRChart::ShowGraf() {
    // Item changes do not repaint by themselves; this schedules the repaint.
    update();
}

TrcChartItem TRChart::GetItemParams(int index) const {
    // at() throws std::out_of_range for an index outside the items.
    return m_items.at(index);
}

// Both the query and each item are compared in rounded pixels, the query through axis 0 and each
// item through its own axis. tkEverything and kAllClasses act as wildcards. On no match, -1 is
// returned and Dist is left untouched. Example: pointer at (100.4, 50.6) rounds to (100,51), and
// an item at (103,55) lies 5 away.
int TRChart::FindNearestItemScreen(double mx, double my, TrcItemKind ItemID, int ClassNumber,
                                   double& Dist) const {
    const Mapping map = Map();
    const QPointF mouse = map.ToPixel(mx, my, 0);
    const double px = RoundPixel(mouse.x());
    const double py = RoundPixel(mouse.y());
    int nearest = -1;
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        const TrcChartItem& item = m_items[i];
        if (ItemID != tkEverything && item.Kind != ItemID)
            continue;
        if (ClassNumber != kAllClasses && item.ClassNumber != ClassNumber)
            continue;
        const QPointF point = map.ToPixel(item.x, item.y, item.Axis);
        const double distance = std::hypot(RoundPixel(point.x()) - px, RoundPixel(point.y()) - py);
        // Strictly nearer only, so the item added first keeps a tie.
        if (nearest < 0 || distance < best) {
            nearest = static_cast<int>(i);
            best = distance;
        }
    }
    if (nearest >= 0)
        Dist = best;
    return nearest;
}

// Top to bottom: the title, the top margin (the Y captions), the rows of marker labels, the
// plotting area, the bottom margin (tick labels and X caption), the legend's rows.
const TRChart::Layout& TRChart::CurrentLayout() const {
    // Checking the size first drops a stale layout even when the resize has not yet reached
    // resizeEvent.
    CheckSize();
    if (m_layoutValid)
        return m_layout;
    Layout layout;
    const QFontMetrics metrics(font());
    const int line = metrics.height();
    // The title takes a text line plus 4 pixels, or nothing when empty.
    const int titleHeight = m_title.isEmpty() ? 0 : line + 4;
    const int left = m_margins.left();
    const int right = width() - m_margins.right();

    // Each label in the first row where it clears the one before; markers sorted by x.
    int rows = 0;
    // Marker rows are laid out only for a positive X range. Otherwise MarkerRows stays empty and
    // no marker label is drawn.
    if (!m_xMarkers.empty() && m_xScale.Max > m_xScale.Min) {
        std::vector<std::size_t> order(m_xMarkers.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        // Indices are sorted rather than the markers, so MarkerRows stays indexed in the caller's
        // marker order.
        std::sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
            return m_xMarkers[a].x < m_xMarkers[b].x;
        });
        layout.MarkerRows.assign(m_xMarkers.size(), 0);
        std::vector<int> rowEnds;
        const double kx = (right - left - 1) / (m_xScale.Max - m_xScale.Min);
        for (std::size_t i : order) {
            const double x = left + (m_xMarkers[i].x - m_xScale.Min) * kx;
            const int half = metrics.horizontalAdvance(m_xMarkers[i].Text) / 2 + 2;
            std::size_t row = 0;
            // The first row whose last label ends at or before this label's left edge is used. A
            // label at x 100 with half 20 fits a row ending at 80 or less.
            while (row < rowEnds.size() && rowEnds[row] > x - half)
                ++row;
            // A new row is opened only while fewer than four exist. A later label falls into the
            // last row through the min below.
            if (row == rowEnds.size() && rowEnds.size() < kMarkerRowsAtMost)
                rowEnds.push_back(0);
            row = std::min(row, rowEnds.size() - 1);
            // The row now ends at this label's right edge, which the next labels are tested
            // against.
            rowEnds[row] = PixelInt(x) + half;
            layout.MarkerRows[i] = static_cast<int>(row);
        }
        rows = static_cast<int>(rowEnds.size());
    }
    const int markerHeight = rows * line;

    // The legend's entries left to right, a new row where the next would pass the right edge.
    int legendRows = 0;
    if (!m_legend.empty()) {
        int x = left;
        legendRows = 1;
        for (const TrcLegendEntry& entry : m_legend) {
            const int entryWidth = SampleWidth(entry) + metrics.horizontalAdvance(entry.Text);
            // Only an entry that is not first in its row wraps, so an entry wider than the widget
            // still gets a row of its own. The limit is 4 pixels inside the widget's right edge,
            // not the margin.
            if (x > left && x + entryWidth > width() - 4) {
                x = left;
                ++legendRows;
            }
            // Row offsets are relative here and become absolute once LegendTop is known.
            layout.LegendPlaces.push_back({x, (legendRows - 1) * line});
            // Entries are 14 pixels apart.
            x += entryWidth + 14;
        }
    }
    const int legendHeight = legendRows > 0 ? legendRows * line + 6 : 0;

    const int top = titleHeight + m_margins.top() + markerHeight;
    const int bottom = height() - m_margins.bottom() - legendHeight;
    // The bottom stays at least 2 pixels below the top, so a very small widget still gets a
    // non-inverted area. A QRect made from two points includes both, so its width is right - left
    // + 1.
    layout.Area = QRect(QPoint(left, top), QPoint(right, std::max(top + 2, bottom)));
    // Marker rows start 2 pixels above the first marker line.
    layout.MarkerTop = top - markerHeight - 2;
    layout.LegendTop = height() - legendHeight + 2;
    for (QPoint& place : layout.LegendPlaces)
        place.ry() += layout.LegendTop;
    m_layout = std::move(layout);
    m_layoutValid = true;
    return m_layout;
}

QRect TRChart::PlotArea() const {
    return CurrentLayout().Area;
}

TrcView TRChart::CurrentView() const {
    TrcView view{m_xScale.Min, m_xScale.Max,  m_yScale.Min,
                 m_yScale.Max, m_y2Scale.Min, m_y2Scale.Max};
    // Without equal aspect the view is the scales as set.
    if (!m_equalAspect)
        return view;
    const QRect area = PlotArea();
    // max(1, ...) avoids dividing by zero in a one-pixel area.
    const double across = (view.XMax - view.XMin) / std::max(1, area.width() - 1);
    const double up = (view.YMax - view.YMin) / std::max(1, area.height() - 1);
    // The coarser resolution wins, and both ranges widen about their centres to it. Example: 400
    // by 200 pixel steps with X and Y both 0..10 give 0.025 and 0.05, so unit 0.05 and X becomes
    // -5..15 while Y stays 0..10. The Y2 range is not adjusted.
    const double unit = std::max(across, up);
    const double cx = (view.XMin + view.XMax) / 2, cy = (view.YMin + view.YMax) / 2;
    const double halfWidth = unit * (area.width() - 1) / 2;
    const double halfHeight = unit * (area.height() - 1) / 2;
    view.XMin = cx - halfWidth;
    view.XMax = cx + halfWidth;
    view.YMin = cy - halfHeight;
    view.YMax = cy + halfHeight;
    return view;
}

// The scale ends lie on the frame lines.
TRChart::Mapping TRChart::Map() const {
    Mapping map;
    map.Area = PlotArea();
    map.View = CurrentView();
    // Dividing by width - 1 puts Min on Area.left() and Max on Area.right().
    map.Kx = (map.Area.width() - 1) / (map.View.XMax - map.View.XMin);
    map.Ky = (map.Area.height() - 1) / (map.View.YMax - map.View.YMin);
    map.Ky2 = (map.Area.height() - 1) / (map.View.Y2Max - map.View.Y2Min);
    return map;
}

QPointF TRChart::Mapping::ToPixel(double x, double y, int axis) const {
    // Axis 1 uses the right scale; every other axis value uses the left one.
    const double top = axis == 1 ? View.Y2Max : View.YMax;
    // Pixel y grows downward, hence top - y. Example: Area top 20, height 101 and Y 0..10 give Ky
    // 10, so y 2.5 maps to 95.
    return {Area.left() + (x - View.XMin) * Kx, Area.top() + (top - y) * (axis == 1 ? Ky2 : Ky)};
}

QPointF TRChart::ScaleToPixel(double x, double y, int axis) const {
    return Map().ToPixel(x, y, axis);
}

QPointF TRChart::PixelToScale(QPointF pixel, int axis) const {
    // The exact inverse of Mapping::ToPixel for the same axis.
    const Mapping map = Map();
    const double top = axis == 1 ? map.View.Y2Max : map.View.YMax;
    return {map.View.XMin + (pixel.x() - map.Area.left()) / map.Kx,
            top - (pixel.y() - map.Area.top()) / (axis == 1 ? map.Ky2 : map.Ky)};
}

QSize TRChart::sizeHint() const {
    return {335, 306};
}

QImage TRChart::Picture(bool BlkWhite, int hiddenClass) const {
    // The image has device pixels but paints in logical units, so it is as sharp as the screen.
    const qreal ratio = devicePixelRatioF();
    // RGB32 has no alpha; Paint fills the whole image before drawing.
    QImage picture(size() * ratio, QImage::Format_RGB32);
    picture.setDevicePixelRatio(ratio);
    QPainter painter(&picture);
    Paint(painter, BlkWhite, hiddenClass);
    return picture;
}

// Paints into any painter; Paint saves and restores that painter's state.
void TRChart::Render(QPainter& painter, bool BlkWhite, int hiddenClass) const {
    Paint(painter, BlkWhite, hiddenClass);
}

void TRChart::CopyToClipboard(bool BlkWhite) const {
    QGuiApplication::clipboard()->setImage(Picture(BlkWhite));
}

void TRChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    Paint(painter, false, -1);
    // The rubber band is drawn only on screen, never into Picture or Render.
    if (m_banding) {
        painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
        painter.setBrush(QColor(0, 0, 255, 24));
        // Shrinking by one pixel keeps the outline of the 1-pixel pen on the band's own pixels.
        painter.drawRect(m_band.normalized().adjusted(0, 0, -1, -1));
    }
}

void TRChart::resizeEvent(QResizeEvent* event) {
    // Drops the caches before the widget's own resize handling.
    CheckSize();
    QWidget::resizeEvent(event);
}

void TRChart::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange)
        Invalidate();
    QWidget::changeEvent(event);
}

void TRChart::mouseMoveEvent(QMouseEvent* event) {
    const QPointF position = event->position();
    // The band's moving corner is clamped into the plotting area.
    if (m_banding) {
        const QRect area = PlotArea();
        const QPoint clamped(std::clamp(static_cast<int>(position.x()), area.left(), area.right()),
                             std::clamp(static_cast<int>(position.y()), area.top(), area.bottom()));
        m_band = QRect(m_dragStart.toPoint(), clamped);
        update();
    } else if (m_panning) {
        // Panning starts from the view saved at the press and the total offset since then, so many
        // small moves do not pile up rounding.
        RequestPan(m_dragView, position - m_dragStart);
    }
    // Every move is reported, inside the area or not, in axis-0 scale values; the area's edges
    // count as inside.
    const QRect area = PlotArea();
    const bool inChart = position.x() >= area.left() && position.x() <= area.right() &&
                         position.y() >= area.top() && position.y() <= area.bottom();
    const QPointF scale = PixelToScale(position);
    emit OnMouseMoveInChart(this, inChart, event->modifiers(), scale.x(), scale.y());
}

void TRChart::mousePressEvent(QMouseEvent* event) {
    // Presses on a chart that does not zoom, or outside the plotting area, go to QWidget.
    if (!m_zoomable || !PlotArea().contains(event->position().toPoint())) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_dragStart = event->position();
    m_dragView = CurrentView();
    // The middle button, or the left one with Shift, pans. A plain left press starts a band. Other
    // buttons start nothing but are still accepted.
    const bool pan = event->button() == Qt::MiddleButton ||
                     (event->button() == Qt::LeftButton && event->modifiers() & Qt::ShiftModifier);
    if (pan) {
        m_panning = true;
        setCursor(Qt::ClosedHandCursor);
    } else if (event->button() == Qt::LeftButton) {
        m_banding = true;
        m_band = QRect(m_dragStart.toPoint(), m_dragStart.toPoint());
    }
    event->accept();
}

void TRChart::mouseReleaseEvent(QMouseEvent* event) {
    // Any button release ends panning.
    if (m_panning) {
        m_panning = false;
        unsetCursor();
    }
    if (!m_banding) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_banding = false;
    update();
    const QRect band = m_band.normalized();
    // A click, or a drag of a few pixels, is no rectangle; a flat one zooms one way only.
    constexpr int kLeast = 5;
    // Only when both sides are under 5 pixels is the band ignored; a 3 by 40 band zooms Y only.
    if (band.width() < kLeast && band.height() < kLeast)
        return;
    const Mapping map = Map();
    TrcView view = m_dragView;
    if (band.width() >= kLeast) {
        // Band edges become values through the current mapping. Example: Area left 50, Kx 10 and
        // XMin 0 turn band columns 70..170 into X 2..12.
        view.XMin = map.View.XMin + (band.left() - map.Area.left()) / map.Kx;
        view.XMax = map.View.XMin + (band.right() - map.Area.left()) / map.Kx;
    }
    if (band.height() >= kLeast) {
        // Pixel y grows downward, so the band's top gives the maximum and its bottom the minimum,
        // on both left and right scales.
        view.YMax = map.View.YMax - (band.top() - map.Area.top()) / map.Ky;
        view.YMin = map.View.YMax - (band.bottom() - map.Area.top()) / map.Ky;
        view.Y2Max = map.View.Y2Max - (band.top() - map.Area.top()) / map.Ky2;
        view.Y2Min = map.View.Y2Max - (band.bottom() - map.Area.top()) / map.Ky2;
    }
    emit ViewRequested(view);
}

void TRChart::wheelEvent(QWheelEvent* event) {
    const QPoint delta = event->angleDelta();
    // The vertical wheel is used when it moved, the horizontal one otherwise.
    const int steps = delta.y() != 0 ? delta.y() : delta.x();
    if (!m_zoomable || steps == 0 || !PlotArea().contains(event->position().toPoint())) {
        QWidget::wheelEvent(event);
        return;
    }
    // Each notch of the wheel shows 80 % of the range, or 125 % backwards.
    RequestZoom(std::pow(0.8, steps / 120.0), event->position(),
                event->modifiers() & Qt::ControlModifier, event->modifiers() & Qt::ShiftModifier);
    event->accept();
}

void TRChart::keyPressEvent(QKeyEvent* event) {
    if (!m_zoomable) {
        QWidget::keyPressEvent(event);
        return;
    }
    const QRect area = PlotArea();
    const QPointF centre = QRectF(area).center();
    // An arrow pans by a tenth of the area.
    const double stepX = area.width() / 10.0, stepY = area.height() / 10.0;
    switch (event->key()) {
    case Qt::Key_Home:
        emit ResetRequested();
        break;
    case Qt::Key_Left:
        // A positive pixel offset moves the content right, so Left brings smaller X values into
        // view.
        RequestPan(CurrentView(), {stepX, 0});
        break;
    case Qt::Key_Right:
        RequestPan(CurrentView(), {-stepX, 0});
        break;
    case Qt::Key_Up:
        RequestPan(CurrentView(), {0, stepY});
        break;
    case Qt::Key_Down:
        RequestPan(CurrentView(), {0, -stepY});
        break;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        RequestZoom(0.8, centre, false, false);
        break;
    case Qt::Key_Minus:
        RequestZoom(1.25, centre, false, false);
        break;
    case Qt::Key_Escape:
        if (m_banding || m_panning) {
            // Escape aborts a drag without emitting any view. Otherwise it falls through to
            // QWidget like any other key.
            m_banding = m_panning = false;
            unsetCursor();
            update();
            break;
        }
        [[fallthrough]];
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

// Every scale shrinks or grows by the factor about the value under the pointer.
void TRChart::RequestZoom(double factor, QPointF around, bool acrossOnly, bool upOnly) {
    const Mapping map = Map();
    // Axis 0 gives the X and left-Y values under the point; axis 1 gives the right-Y value.
    const QPointF left = PixelToScale(around, 0);
    const QPointF right = PixelToScale(around, 1);
    // Zooming starts from the effective view, equal aspect included.
    TrcView view = map.View;
    const auto scaled = [factor](double& low, double& high, double at) {
        low = at + (low - at) * factor;
        high = at + (high - at) * factor;
    };
    if (!upOnly)
        scaled(view.XMin, view.XMax, left.x());
    if (!acrossOnly) {
        scaled(view.YMin, view.YMax, left.y());
        scaled(view.Y2Min, view.Y2Max, right.y());
    }
    emit ViewRequested(view);
}

// The view `from` moved so that its content follows the pointer by `pixels`.
void TRChart::RequestPan(const TrcView& from, QPointF pixels) {
    const Mapping map = Map();
    TrcView view = from;
    // Pixels become scale units through the current resolutions. Example: Kx 10 and a 30-pixel
    // drag right shift X by -3.
    const double dx = pixels.x() / map.Kx;
    const double dy = pixels.y() / map.Ky;
    const double dy2 = pixels.y() / map.Ky2;
    view.XMin -= dx;
    view.XMax -= dx;
    // Y is added because pixel y grows downward.
    view.YMin += dy;
    view.YMax += dy;
    view.Y2Min += dy2;
    view.Y2Max += dy2;
    emit ViewRequested(view);
}

void TRChart::Paint(QPainter& painter, bool BlkWhite, int hiddenClass) const {
    painter.save();
    // Without antialiasing, 1-pixel lines and crosses fall on whole pixels.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setFont(font());
    // The widget's background follows the palette's button colour, or white for black and white
    // output.
    painter.fillRect(rect(), BlkWhite ? QColor(Qt::white) : palette().color(QPalette::Button));
    const QRect area = PlotArea();
    painter.fillRect(area, BlkWhite ? QColor(Qt::white) : m_plotColor);

    const Mapping map = Map();
    QPen grid = m_gridPen;
    if (BlkWhite)
        grid.setColor(Qt::black);
    painter.setPen(grid);
    for (const TrcTick& tick : Ticks(m_xScale)) {
        // Grid lines are drawn only for ticks inside the area.
        const int x = PixelInt(map.ToPixel(tick.Value, 0, 0).x());
        if (x >= area.left() && x <= area.right())
            painter.drawLine(x, area.top(), x, area.bottom());
    }
    for (const TrcTick& tick : Ticks(m_yScale)) {
        const int y = PixelInt(map.ToPixel(0, tick.Value, 0).y());
        if (y >= area.top() && y <= area.bottom())
            painter.drawLine(area.left(), y, area.right(), y);
    }

    // Items go over the frame, so a curve along an edge stays visible.
    painter.setPen(Qt::black);
    // A rectangle drawn with a 1-pixel pen covers one extra row and column, so shrinking by one
    // outlines exactly the area's outer pixels.
    painter.drawRect(area.adjusted(0, 0, -1, -1));
    PaintItems(painter, BlkWhite, hiddenClass);
    PaintScales(painter);
    PaintDecorations(painter, BlkWhite);
    painter.restore();
}

void TRChart::PaintScales(QPainter& painter) const {
    painter.setPen(Qt::black);
    const QRect area = PlotArea();
    const Mapping map = Map();
    const QFontMetrics metrics(painter.font());
    const int textHeight = metrics.height();

    for (const TrcTick& tick : Ticks(m_xScale)) {
        const int x = PixelInt(map.ToPixel(tick.Value, 0, 0).x());
        // Labels tolerate one pixel beyond the frame, so an end tick that rounds just past it is
        // still labelled.
        if (x < area.left() - 1 || x > area.right() + 1)
            continue;
        // X labels are centred in a 100-pixel box 4 pixels below the area.
        painter.drawText(QRect(x - 50, area.bottom() + 4, 100, textHeight), Qt::AlignHCenter,
                         tick.Label);
    }
    for (const TrcTick& tick : Ticks(m_yScale)) {
        const int y = PixelInt(map.ToPixel(0, tick.Value, 0).y());
        if (y < area.top() - 1 || y > area.bottom() + 1)
            continue;
        // Y labels are right-aligned in the room left of the area.
        painter.drawText(QRect(0, y - textHeight / 2, area.left() - 4, textHeight),
                         Qt::AlignRight | Qt::AlignVCenter, tick.Label);
    }
    if (m_hasY2Scale) {
        for (const TrcTick& tick : Ticks(m_y2Scale)) {
            const int y = PixelInt(map.ToPixel(0, tick.Value, 1).y());
            if (y < area.top() - 1 || y > area.bottom() + 1)
                continue;
            // Right labels use the room between the area and the widget's right edge,
            // left-aligned.
            painter.drawText(
                QRect(area.right() + 4, y - textHeight / 2, width() - area.right() - 4, textHeight),
                Qt::AlignLeft | Qt::AlignVCenter, tick.Label);
        }
        painter.drawText(Y2CaptionRect(), Qt::AlignLeft | Qt::AlignTop, m_y2Scale.Caption);
    }

    painter.drawText(XCaptionRect(), Qt::AlignLeft | Qt::AlignTop, m_xScale.Caption);
    painter.drawText(YCaptionRect(), Qt::AlignLeft | Qt::AlignTop, m_yScale.Caption);
}

// The title, the markers' labels and the legend, all outside the plotting area.
void TRChart::PaintDecorations(QPainter& painter, bool BlkWhite) const {
    const Layout& layout = CurrentLayout();
    const QFontMetrics metrics(painter.font());
    const int line = metrics.height();
    painter.setPen(Qt::black);
    if (!m_title.isEmpty())
        painter.drawText(QRect(0, 2, width(), line), Qt::AlignHCenter | Qt::AlignTop, m_title);

    const Mapping map = Map();
    // The loop is also bounded by MarkerRows, which is empty when no rows were laid out.
    for (std::size_t i = 0; i < m_xMarkers.size() && i < layout.MarkerRows.size(); ++i) {
        const double x = RoundPixel(map.ToPixel(m_xMarkers[i].x, 0, 0).x());
        if (x < layout.Area.left() || x > layout.Area.right())
            continue;
        const int width = metrics.horizontalAdvance(m_xMarkers[i].Text);
        // Each label is centred on its marker line in the row the layout chose.
        painter.drawText(QRect(PixelInt(x) - width / 2,
                               layout.MarkerTop + layout.MarkerRows[i] * line, width + 1, line),
                         Qt::AlignLeft | Qt::AlignTop, m_xMarkers[i].Text);
    }

    for (std::size_t i = 0; i < m_legend.size() && i < layout.LegendPlaces.size(); ++i) {
        const TrcLegendEntry& entry = m_legend[i];
        const QPoint place = layout.LegendPlaces[i];
        // An entry styled Qt::NoPen draws no sample line, and its text starts at the entry's
        // place.
        QPen pen(BlkWhite ? QColor(Qt::black) : entry.Color, 1, entry.Style);
        painter.setPen(pen);
        const int y = place.y() + line / 2;
        painter.drawLine(place.x(), y, place.x() + kLegendSample - 1, y);
        painter.setPen(Qt::black);
        painter.drawText(QRect(place.x() + SampleWidth(entry), place.y(),
                               metrics.horizontalAdvance(entry.Text) + 1, line),
                         Qt::AlignLeft | Qt::AlignTop, entry.Text);
    }
}

// The X caption hangs 22 pixels below the scale line, centred on the scale; the Y caption
// stands level above the plotting area (and its marker labels), centred 15 pixels right of its
// scale line.
QRect TRChart::XCaptionRect() const {
    const QFontMetrics metrics(font());
    const QRect area = PlotArea();
    const int width = metrics.horizontalAdvance(m_xScale.Caption);
    return {area.left() + (area.width() - width) / 2, area.bottom() + 22, width, metrics.height()};
}

QRect TRChart::YCaptionRect() const {
    const QFontMetrics metrics(font());
    const Layout& layout = CurrentLayout();
    const int width = metrics.horizontalAdvance(m_yScale.Caption);
    // The caption sits 16 pixels above whichever is higher, the area or the first marker row.
    // Example: area top 60 with no markers gives MarkerTop 58, so the caption top is 44.
    const int top = std::min(layout.Area.top(), layout.MarkerTop + 2) - 16;
    return {layout.Area.left() + 15 - width / 2, top, width, metrics.height()};
}

// The right caption mirrors the left one about the plotting area.
QRect TRChart::Y2CaptionRect() const {
    const QFontMetrics metrics(font());
    const Layout& layout = CurrentLayout();
    const int width = metrics.horizontalAdvance(m_y2Scale.Caption);
    const int top = std::min(layout.Area.top(), layout.MarkerTop + 2) - 16;
    // (width + 1) / 2 rounds up, where the left caption's width / 2 rounds down.
    return {layout.Area.right() - 15 - (width + 1) / 2, top, width, metrics.height()};
}

// A resize may reach the chart's owner before the chart's own resizeEvent, so what depends on
// the size is checked against it.
void TRChart::CheckSize() const {
    // The last laid-out size is compared rather than trusting events. The caches are mutable, so
    // const readers can drop them.
    if (m_laidOutSize == size())
        return;
    m_laidOutSize = size();
    m_layoutValid = false;
    m_linesValid = false;
    m_textPlacesValid = false;
}

const std::vector<TRChart::Polyline>& TRChart::Lines() const {
    CheckSize();
    if (m_linesValid)
        return m_lines;
    // Only tkLineTo items make segments; a move only breaks the current run.
    m_lines.clear();
    const Mapping map = Map();
    // Clipping here, in doubles, keeps far-off points of a steep curve out of the paint engine.
    const QRectF clip = QRectF(map.Area).adjusted(-2, -2, 2, 2);
    bool joined = false; // the last run ends where the next line starts
    for (const TrcChartItem& item : m_items) {
        if (item.Kind != tkLineTo) {
            if (item.Kind == tkMoveTo)
                joined = false;
            continue;
        }
        // Bounding before clipping keeps ClipSegment's differences and quotients finite.
        QPointF from = Bounded(map.ToPixel(item.StartX, item.StartY, item.Axis));
        QPointF to = Bounded(map.ToPixel(item.x, item.y, item.Axis));
        const QPointF end = to;
        if (!ClipSegment(from, to, clip)) {
            joined = false;
            continue;
        }
        // A new run starts after a break, a clipped end, or a change of colour or style, beginning
        // at the clipped start.
        if (!joined || m_lines.back().Color != item.Color || m_lines.back().Style != item.Style) {
            m_lines.push_back({item.Color, item.Style, {from}});
        }
        m_lines.back().Points.push_back(to);
        // A clipped end means the next segment re-enters elsewhere, so it must start a new run.
        joined = to == end;
    }
    for (Polyline& line : m_lines)
        line.Points = Decimated(line.Points);
    m_linesValid = true;
    return m_lines;
}

// Around the point, near first: the place whose rectangle the fewest line segments cross and no
// other text or mark of its class covers.
QRect TRChart::TextPlace(const TrcChartItem& item, const Mapping& map,
                         const std::vector<QRect>& taken) const {
    const QFontMetrics metrics(font());
    // Two extra pixels of width keep a margin beside the text.
    const QSize size(metrics.horizontalAdvance(item.Text) + 2, metrics.height());
    const QPointF p = map.ToPixel(item.x, item.y, item.Axis);
    const int px = PixelInt(p.x()), py = PixelInt(p.y());
    const int w = size.width(), h = size.height();
    constexpr int kCoveredText = 50; // as bad as fifty lines across
    QRect best;
    int fewest = std::numeric_limits<int>::max();
    // Eight directions at three distances give 24 candidates, nearest first.
    for (int distance : {6, 14, 26}) {
        const QPoint corners[] = {
            {px + distance, py - h / 2},        {px - distance - w, py - h / 2},
            {px - w / 2, py - distance - h},    {px - w / 2, py + distance},
            {px + distance, py - distance - h}, {px - distance - w, py - distance - h},
            {px + distance, py + distance},     {px - distance - w, py + distance}};
        for (const QPoint& corner : corners) {
            const QRect place(corner, size);
            if (!map.Area.contains(place))
                continue;
            int crossings = 0;
            for (const QRect& other : taken)
                crossings += place.intersects(other) ? kCoveredText : 0;
            const QRectF box(place);
            for (const Polyline& line : m_lines) {
                // Counting stops once a candidate can no longer beat the best.
                for (std::size_t k = 1; k < line.Points.size() && crossings < fewest; ++k) {
                    QPointF a = line.Points[k - 1], b = line.Points[k];
                    // Copies are clipped, so every segment that touches the box counts once.
                    crossings += ClipSegment(a, b, box) ? 1 : 0;
                }
            }
            if (crossings < fewest) {
                fewest = crossings;
                best = place;
            }
            if (fewest == 0)
                return best;
        }
    }
    // When no candidate fits inside the area, the text goes centred 2 pixels below its point.
    return best.isNull() ? QRect(QPoint(px - w / 2, py + 2), size) : best;
}

// Texts centred below their point.
QRect TRChart::PlainTextPlace(const TrcChartItem& item, const Mapping& map) const {
    const QFontMetrics metrics(font());
    const QPointF point = map.ToPixel(item.x, item.y, item.Axis);
    const int width = metrics.horizontalAdvance(item.Text);
    // Centred on the point horizontally, 2 pixels below it, one pixel wider than the text.
    return {PixelInt(point.x()) - width / 2, PixelInt(point.y()) + 2, width + 1, metrics.height()};
}

void TRChart::PaintItems(QPainter& painter, bool BlkWhite, int hiddenClass) const {
    const QRect area = PlotArea();
    const Mapping map = Map();
    painter.save();
    // Everything drawn here is cut to the plotting area.
    painter.setClipRect(area);
    // The markers' dotted lines lie under the curves.
    if (!m_xMarkers.empty()) {
        painter.setPen(QPen(QColor(120, 120, 120), 1, Qt::DotLine));
        for (const TrcXMarker& marker : m_xMarkers) {
            const int x = PixelInt(map.ToPixel(marker.x, 0, 0).x());
            if (x >= area.left() && x <= area.right())
                painter.drawLine(x, area.top(), x, area.bottom());
        }
    }
    QPen pen(Qt::SolidLine);
    pen.setWidth(1);
    for (const Polyline& line : Lines()) {
        pen.setColor(BlkWhite ? QColor(Qt::black) : QColor(line.Color));
        pen.setStyle(line.Style);
        painter.setPen(pen);
        painter.drawPolyline(line.Points.data(), static_cast<int>(line.Points.size()));
    }

    if (!m_textPlacesValid) {
        // Fixed texts are obstacles for every placed text. Each placed text then becomes an
        // obstacle for later ones, so the result depends on item order.
        m_textPlaces.clear();
        std::vector<QRect> taken;
        for (const TrcChartItem& item : m_items)
            if (item.Kind == tkTextAt && !item.ClearOfLines)
                taken.push_back(PlainTextPlace(item, map));
        for (std::size_t i = 0; i < m_items.size(); ++i) {
            const TrcChartItem& item = m_items[i];
            if (item.Kind != tkTextAt || !item.ClearOfLines)
                continue;
            std::vector<QRect> obstacles = taken;
            for (const TrcChartItem& mark : m_items)
                if (mark.Kind == tkMarkAt && mark.ClassNumber == item.ClassNumber) {
                    const QPointF at = map.ToPixel(mark.x, mark.y, mark.Axis);
                    obstacles.push_back(QRect(PixelInt(at.x()) - 4, PixelInt(at.y()) - 4, 9, 9));
                }
            const QRect place = TextPlace(item, map, obstacles);
            m_textPlaces.push_back({static_cast<int>(i), place});
            taken.push_back(place);
        }
        m_textPlacesValid = true;
    }
    // Cached places are in item order and are matched by index as the items are walked.
    auto placed = m_textPlaces.begin();

    // Crosses up to 4 pixels outside the area still draw their inner part; the clip cuts the rest.
    const QRectF markRange = QRectF(area).adjusted(-4, -4, 4, 4);
    const QFontMetrics metrics(painter.font());
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        const TrcChartItem& item = m_items[i];
        if (item.Kind == tkTextAt) {
            QRect place;
            if (item.ClearOfLines && placed != m_textPlaces.end() &&
                placed->first == static_cast<int>(i)) {
                place = (placed++)->second;
            } else {
                place = PlainTextPlace(item, map);
            }
            // A hidden text's cached place is consumed before skipping, so the walk stays in step
            // with the cache.
            if (item.ClassNumber == hiddenClass)
                continue;
            painter.setPen(BlkWhite ? QColor(Qt::black) : QColor(item.Color));
            painter.drawText(place, Qt::AlignLeft | Qt::AlignTop, item.Text);
            continue;
        }
        // Only bold crosses are drawn here; other mark types draw nothing.
        if (item.Kind != tkMarkAt || item.MarkType != kMarkBoldCross ||
            item.ClassNumber == hiddenClass)
            continue;
        const QPointF point = map.ToPixel(item.x, item.y, item.Axis);
        if (!markRange.contains(point))
            continue;
        const int cx = PixelInt(point.x());
        const int cy = PixelInt(point.y());
        const QColor color = BlkWhite ? QColor(Qt::black) : QColor(item.Color);
        // Both diagonals of the 7 x 7 box, each three pixels thick.
        for (int d = -3; d <= 3; ++d) {
            for (int k = -1; k <= 1; ++k) {
                // Skipping |d + k| > 3 keeps the thick diagonals inside the 7 by 7 box: d 3 with k
                // 1 would reach 4.
                if (std::abs(d + k) > 3)
                    continue;
                painter.fillRect(cx + d + k, cy + d, 1, 1, color);
                painter.fillRect(cx + d + k, cy - d, 1, 1, color);
            }
        }
    }
    painter.restore();
}

} // namespace quarvo
