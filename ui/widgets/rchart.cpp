#include "ui/widgets/rchart.h"

#include <QAccessibleWidget>
#include <QClipboard>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace quarvo {

namespace {

// Whole pixels round half up, the same way for searching and drawing.
double RoundPixel(double value) {
    return std::floor(value + 0.5);
}

QString TickLabel(const TrcScale& scale, double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                      std::chars_format::fixed, scale.Decimals);
    return scale.Inscription + QString::fromLatin1(buffer, result.ptr - buffer);
}

// The labelled tick values of a scale, from Min to Max.
std::vector<double> Ticks(const TrcScale& scale) {
    std::vector<double> ticks;
    if (!(scale.TickStep > 0) || !(scale.Max >= scale.Min))
        return ticks;
    const double count = std::floor((scale.Max - scale.Min) / scale.TickStep + 1e-9);
    for (int i = 0; i <= count; ++i)
        ticks.push_back(scale.Min + i * scale.TickStep);
    return ticks;
}

enum Outside { kLeft = 1, kRight = 2, kAbove = 4, kBelow = 8 };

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
    while ((codeA | codeB) != 0) {
        if ((codeA & codeB) != 0)
            return false;
        const bool moveA = codeA != 0;
        QPointF& moved = moveA ? a : b;
        const QPointF& other = moveA ? b : a;
        const int code = moveA ? codeA : codeB;
        const QPointF delta = moved - other;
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
    constexpr double kLimit = 1e300;
    return {std::clamp(p.x(), -kLimit, kLimit), std::clamp(p.y(), -kLimit, kLimit)};
}

// A chart to assistive technology: named by what it plots, its scales as description.
class TRChartAccessible : public QAccessibleWidget {
public:
    explicit TRChartAccessible(TRChart* chart) : QAccessibleWidget(chart, QAccessible::Chart) {}

    QString text(QAccessible::Text t) const override {
        const auto* chart = static_cast<const TRChart*>(widget());
        if (t == QAccessible::Name && chart->accessibleName().isEmpty())
            return chart->YScale().Caption + QStringLiteral(" vs ") + chart->XScale().Caption;
        if (t == QAccessible::Description && chart->accessibleDescription().isEmpty())
            return chart->ScalesDescription();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* ChartAccessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String(TRChart::staticMetaObject.className()) && object->isWidgetType())
        return new TRChartAccessible(static_cast<TRChart*>(object));
    return nullptr;
}

QString ScaleInWords(const TrcScale& scale) {
    return scale.Caption + QStringLiteral(" from ") + TickLabel(scale, scale.Min) +
           QStringLiteral(" to ") + TickLabel(scale, scale.Max);
}

} // namespace

TRChart::TRChart(QWidget* parent) : QWidget(parent) {
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(ChartAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setMouseTracking(true);
}

QString TRChart::ScalesDescription() const {
    return ScaleInWords(m_yScale) + QStringLiteral(" against ") + ScaleInWords(m_xScale);
}

void TRChart::SetXScale(const TrcScale& scale) {
    m_xScale = scale;
    m_linesValid = false;
    update();
}

void TRChart::SetYScale(const TrcScale& scale) {
    m_yScale = scale;
    m_linesValid = false;
    update();
}

void TRChart::SetY2Scale(const TrcScale& scale) {
    m_y2Scale = scale;
    m_hasY2Scale = true;
    m_linesValid = false;
    update();
}

void TRChart::SetMargins(const QMargins& margins) {
    m_margins = margins;
    m_linesValid = false;
    update();
}

void TRChart::SetPlotColor(const QColor& color) {
    m_plotColor = color;
    update();
}

void TRChart::SetGridPen(const QPen& pen) {
    m_gridPen = pen;
    update();
}

void TRChart::ClearGraf() {
    m_items.clear();
    m_penX = 0;
    m_penY = 0;
    m_linesValid = false;
}

void TRChart::AddItem(const TrcChartItem& item) {
    m_items.push_back(item);
    m_items.back().Color = m_dataColor.rgb();
    m_items.back().ClassNumber = m_classDefault;
    m_items.back().Axis = m_dataAxis;
    m_items.back().Style = m_dataStyle;
}

void TRChart::MoveTo(double x, double y) {
    AddItem({.Kind = tkMoveTo, .x = x, .y = y});
    m_penX = x;
    m_penY = y;
    m_linesValid = false;
}

void TRChart::DrawTo(double x, double y) {
    AddItem({.Kind = tkLineTo, .x = x, .y = y, .StartX = m_penX, .StartY = m_penY});
    m_penX = x;
    m_penY = y;
    m_linesValid = false;
}

void TRChart::MarkAt(double x, double y, int markType) {
    AddItem({.Kind = tkMarkAt, .x = x, .y = y, .MarkType = markType});
}

void TRChart::TextAt(double x, double y, const QString& text) {
    AddItem({.Kind = tkTextAt, .x = x, .y = y});
    m_items.back().Text = text;
}

void TRChart::RemoveLastItem() {
    if (m_items.empty())
        return;
    if (m_items.back().Kind == tkMoveTo || m_items.back().Kind == tkLineTo)
        m_linesValid = false;
    m_items.pop_back();
}

void TRChart::ShowGraf() {
    update();
}

TrcChartItem TRChart::GetItemParams(int index) const {
    return m_items.at(index);
}

int TRChart::FindNearestItemScreen(double mx, double my, TrcItemKind ItemID, int ClassNumber,
                                   double& Dist) const {
    const QPointF mouse = ScaleToPixel(mx, my);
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
        const QPointF point = ScaleToPixel(item.x, item.y, item.Axis);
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

QRect TRChart::PlotArea() const {
    return QRect(QPoint(m_margins.left(), m_margins.top()),
                 QPoint(width() - m_margins.right(), height() - m_margins.bottom()));
}

QPointF TRChart::ScaleToPixel(double x, double y, int axis) const {
    // The scale ends lie on the frame lines.
    const QRect area = PlotArea();
    const TrcScale& yScale = axis == 1 ? m_y2Scale : m_yScale;
    const double kx = (area.width() - 1) / (m_xScale.Max - m_xScale.Min);
    const double ky = (area.height() - 1) / (yScale.Max - yScale.Min);
    return {area.left() + (x - m_xScale.Min) * kx, area.top() + (yScale.Max - y) * ky};
}

QPointF TRChart::PixelToScale(QPointF pixel) const {
    const QRect area = PlotArea();
    const double kx = (m_xScale.Max - m_xScale.Min) / (area.width() - 1);
    const double ky = (m_yScale.Max - m_yScale.Min) / (area.height() - 1);
    return {m_xScale.Min + (pixel.x() - area.left()) * kx,
            m_yScale.Max - (pixel.y() - area.top()) * ky};
}

QSize TRChart::sizeHint() const {
    return {335, 306};
}

QImage TRChart::Picture(bool BlkWhite) const {
    const qreal ratio = devicePixelRatioF();
    QImage picture(size() * ratio, QImage::Format_RGB32);
    picture.setDevicePixelRatio(ratio);
    QPainter painter(&picture);
    Paint(painter, BlkWhite);
    return picture;
}

void TRChart::CopyToClipboard(bool BlkWhite) const {
    QGuiApplication::clipboard()->setImage(Picture(BlkWhite));
}

void TRChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    Paint(painter, false);
}

void TRChart::mouseMoveEvent(QMouseEvent* event) {
    const QPointF position = event->position();
    const QRect area = PlotArea();
    const bool inChart = position.x() >= area.left() && position.x() <= area.right() &&
                         position.y() >= area.top() && position.y() <= area.bottom();
    const QPointF scale = PixelToScale(position);
    emit OnMouseMoveInChart(this, inChart, event->modifiers(), scale.x(), scale.y());
}

void TRChart::Paint(QPainter& painter, bool BlkWhite) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setFont(font());
    painter.fillRect(rect(), BlkWhite ? QColor(Qt::white) : palette().color(QPalette::Button));
    const QRect area = PlotArea();
    painter.fillRect(area, BlkWhite ? QColor(Qt::white) : m_plotColor);

    QPen grid = m_gridPen;
    if (BlkWhite)
        grid.setColor(Qt::black);
    painter.setPen(grid);
    for (double tick : Ticks(m_xScale)) {
        const int x = static_cast<int>(RoundPixel(ScaleToPixel(tick, m_yScale.Min).x()));
        painter.drawLine(x, area.top(), x, area.bottom());
    }
    for (double tick : Ticks(m_yScale)) {
        const int y = static_cast<int>(RoundPixel(ScaleToPixel(m_xScale.Min, tick).y()));
        painter.drawLine(area.left(), y, area.right(), y);
    }

    // Items go over the frame, so a curve along an edge stays visible.
    painter.setPen(Qt::black);
    painter.drawRect(area.adjusted(0, 0, -1, -1));
    PaintItems(painter, BlkWhite);
    PaintScales(painter);
    painter.restore();
}

void TRChart::PaintScales(QPainter& painter) const {
    painter.setPen(Qt::black);
    const QRect area = PlotArea();
    const QFontMetrics metrics(painter.font());
    const int textHeight = metrics.height();

    for (double tick : Ticks(m_xScale)) {
        const int x = static_cast<int>(RoundPixel(ScaleToPixel(tick, m_yScale.Min).x()));
        painter.drawText(QRect(x - 40, area.bottom() + 4, 80, textHeight), Qt::AlignHCenter,
                         TickLabel(m_xScale, tick));
    }
    for (double tick : Ticks(m_yScale)) {
        const int y = static_cast<int>(RoundPixel(ScaleToPixel(m_xScale.Min, tick).y()));
        painter.drawText(QRect(0, y - textHeight / 2, area.left() - 4, textHeight),
                         Qt::AlignRight | Qt::AlignVCenter, TickLabel(m_yScale, tick));
    }
    if (m_hasY2Scale) {
        for (double tick : Ticks(m_y2Scale)) {
            const int y = static_cast<int>(RoundPixel(ScaleToPixel(m_xScale.Min, tick, 1).y()));
            painter.drawText(
                QRect(area.right() + 4, y - textHeight / 2, width() - area.right() - 4, textHeight),
                Qt::AlignLeft | Qt::AlignVCenter, TickLabel(m_y2Scale, tick));
        }
        painter.drawText(Y2CaptionRect(), Qt::AlignLeft | Qt::AlignTop, m_y2Scale.Caption);
    }

    painter.drawText(XCaptionRect(), Qt::AlignLeft | Qt::AlignTop, m_xScale.Caption);
    painter.drawText(YCaptionRect(), Qt::AlignLeft | Qt::AlignTop, m_yScale.Caption);
}

// The X caption hangs 22 pixels below the scale line, centred on the scale; the Y caption
// stands level above the plotting area, centred 15 pixels right of its scale line.
QRect TRChart::XCaptionRect() const {
    const QFontMetrics metrics(font());
    const QRect area = PlotArea();
    const int width = metrics.horizontalAdvance(m_xScale.Caption);
    return {area.left() + (area.width() - width) / 2, area.bottom() + 22, width, metrics.height()};
}

QRect TRChart::YCaptionRect() const {
    const QFontMetrics metrics(font());
    const QRect area = PlotArea();
    const int width = metrics.horizontalAdvance(m_yScale.Caption);
    return {area.left() + 15 - width / 2, area.top() - 16, width, metrics.height()};
}

// The right caption mirrors the left one about the plotting area.
QRect TRChart::Y2CaptionRect() const {
    const QFontMetrics metrics(font());
    const QRect area = PlotArea();
    const int width = metrics.horizontalAdvance(m_y2Scale.Caption);
    return {area.right() - 15 - (width + 1) / 2, area.top() - 16, width, metrics.height()};
}

const std::vector<TRChart::Polyline>& TRChart::Lines() const {
    if (m_linesValid)
        return m_lines;
    m_lines.clear();
    // Clipping here, in doubles, keeps far-off points of a steep curve out of the paint engine.
    const QRectF clip = QRectF(PlotArea()).adjusted(-2, -2, 2, 2);
    bool joined = false; // the last run ends where the next line starts
    for (const TrcChartItem& item : m_items) {
        if (item.Kind != tkLineTo) {
            if (item.Kind == tkMoveTo)
                joined = false;
            continue;
        }
        QPointF from = Bounded(ScaleToPixel(item.StartX, item.StartY, item.Axis));
        QPointF to = Bounded(ScaleToPixel(item.x, item.y, item.Axis));
        const QPointF end = to;
        if (!ClipSegment(from, to, clip)) {
            joined = false;
            continue;
        }
        if (!joined || m_lines.back().Color != item.Color || m_lines.back().Style != item.Style) {
            m_lines.push_back({item.Color, item.Style, {from}});
        }
        m_lines.back().Points.push_back(to);
        joined = to == end;
    }
    m_linesValid = true;
    return m_lines;
}

void TRChart::PaintItems(QPainter& painter, bool BlkWhite) const {
    const QRect area = PlotArea();
    painter.save();
    painter.setClipRect(area);
    QPen pen(Qt::SolidLine);
    pen.setWidth(1);
    for (const Polyline& line : Lines()) {
        pen.setColor(BlkWhite ? QColor(Qt::black) : QColor(line.Color));
        pen.setStyle(line.Style);
        painter.setPen(pen);
        painter.drawPolyline(line.Points.data(), static_cast<int>(line.Points.size()));
    }

    const QRectF markRange = QRectF(area).adjusted(-4, -4, 4, 4);
    const QFontMetrics metrics(painter.font());
    for (const TrcChartItem& item : m_items) {
        if (item.Kind == tkTextAt) {
            const QPointF point = ScaleToPixel(item.x, item.y, item.Axis);
            const int width = metrics.horizontalAdvance(item.Text);
            painter.setPen(BlkWhite ? QColor(Qt::black) : QColor(item.Color));
            painter.drawText(QRect(static_cast<int>(RoundPixel(point.x())) - width / 2,
                                   static_cast<int>(RoundPixel(point.y())) + 2, width + 1,
                                   metrics.height()),
                             Qt::AlignLeft | Qt::AlignTop, item.Text);
            continue;
        }
        if (item.Kind != tkMarkAt || item.MarkType != kMarkBoldCross)
            continue;
        const QPointF point = ScaleToPixel(item.x, item.y, item.Axis);
        if (!markRange.contains(point))
            continue;
        const int cx = static_cast<int>(RoundPixel(point.x()));
        const int cy = static_cast<int>(RoundPixel(point.y()));
        const QColor color = BlkWhite ? QColor(Qt::black) : QColor(item.Color);
        // Both diagonals of the 7 x 7 box, each three pixels thick.
        for (int d = -3; d <= 3; ++d) {
            for (int k = -1; k <= 1; ++k) {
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
