/*
 * Turns a sweep analysis into TRChart items for one view. Show, Zoom, Reset and Refresh only set
 * state, and each ends in Draw, which clears the chart and rebuilds the title, legend, frequency
 * markers, scales, measured curves, model curve and measuring-point crosses from m_analysis,
 * m_view and m_zoom. The analysis is held by pointer and read on every Draw and Readout, so it
 * must outlive its showing. Items are told apart by class: 1 plus the sweep index for measured
 * curves, and the class constants for the model, marks, readout and grid. Draw records in m_drawn
 * where each measured curve's items start, and Readout uses that to map the nearest chart item
 * back to a sweep point.
 */
#include "ui/sweep_chart.h"

#include "ui/analyser_colours.h"
#include "ui/widgets/rchart.h"

#include <algorithm>

namespace quarvo {

namespace {

// Grey is used for the dotted model curve and its legend entry; the blue readout cross stands
// apart from every trace colour.
const QColor kModelColor(90, 90, 90);
const QColor kReadoutColor(0, 0, 255);
const QColor kGridColor(185, 185, 150);

// X has a colour of its own and the three phase traces share one; every other trace falls to the
// default, the R colour.
QColor TraceColor(sweep::Trace trace) {
    switch (trace) {
    case sweep::Trace::X:
        return analyser::kX;
    case sweep::Trace::GammaPhase:
    case sweep::Trace::ZPhase:
    case sweep::Trace::SPhase:
        return analyser::kPhase;
    default:
        return analyser::kR;
    }
}

QString Text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

// Only the bounds, caption and labelled ticks come from the library's axis; TickStep and Decimals
// stay zero and Inscription stays empty.
TrcScale ChartScale(const sweep::Axis& axis) {
    TrcScale scale{.Min = axis.Min,
                   .Max = axis.Max,
                   .TickStep = 0,
                   .Decimals = 0,
                   .Caption = Text(axis.Caption),
                   .Inscription = {},
                   .Ticks = {}};
    for (const sweep::Tick& tick : axis.Ticks)
        scale.Ticks.push_back({tick.Value, Text(tick.Label)});
    return scale;
}

// The second sweep in the same hues, dashed.
Qt::PenStyle SweepStyle(std::size_t sweep) {
    return sweep == 0 ? Qt::SolidLine : Qt::DashLine;
}

} // namespace

// These settings hold for every view and are set once; Draw sets everything that depends on the
// view or the analysis.
TSweepChart::TSweepChart(TRChart& chart) : m_chart(chart) {
    m_chart.SetPlotColor(analyser::kPlot);
    m_chart.SetGridPen(QPen(kGridColor, 1, Qt::DashLine));
    m_chart.SetZoomable(true);
}

void TSweepChart::Show(const sweep::SweepAnalysis* analysis, sweep::ChartView view) {
    // An analysis without sweeps counts as none, so Draw, SetLegend and Readout can take
    // Sweeps.front() without checking again.
    m_analysis = analysis != nullptr && !analysis->Sweeps.empty() ? analysis : nullptr;
    m_view = view;
    // A new analysis or view always opens at its default rectangle, whatever was zoomed before.
    m_zoom.reset();
    Draw();
}

void TSweepChart::Zoom(const sweep::ViewRect& rect) {
    // The negated comparisons also reject a NaN bound, not only a zero or negative width or
    // height; a rejected rectangle leaves the current zoom and drawing as they are.
    if (m_analysis == nullptr || !(rect.XMax > rect.XMin) || !(rect.YMax > rect.YMin))
        return;
    m_zoom = rect;
    Draw();
}

void TSweepChart::Reset() {
    m_zoom.reset();
    Draw();
}

void TSweepChart::Refresh() {
    Draw();
}

void TSweepChart::Draw() {
    // Clearing removes every item, so the item numbers kept in m_drawn and the placed readout mark
    // are stale and are reset with it.
    m_chart.ClearGraf();
    m_drawn.clear();
    m_markPlaced = false;
    if (m_analysis == nullptr) {
        m_chart.SetTitle({});
        m_chart.SetLegend({});
        m_chart.SetXMarkers({});
        m_chart.ShowGraf();
        return;
    }
    const sweep::Sweep& first = m_analysis->Sweeps.front();
    const bool smith = m_view == sweep::ChartView::Smith;

    QStringList names;
    for (const sweep::Sweep& s : m_analysis->Sweeps)
        names.append(Text(s.Name));
    m_chart.SetTitle(names.join(QStringLiteral(", ")));
    SetLegend();
    std::vector<TrcXMarker> markers;
    // Numbered frequency markers exist only in the frequency views; in the Smith chart DrawMarks
    // writes the numbers beside the points instead.
    if (!smith)
        for (const sweep::PointMark& mark :
             sweep::MeasuringPointMarks(m_analysis->Points, first, m_view))
            markers.push_back({mark.FrequencyHz, QStringLiteral("(%1)").arg(mark.Number)});
    m_chart.SetXMarkers(markers);
    m_chart.SetEqualAspect(smith);
    // The Smith chart has no tick labels beside it.
    m_chart.SetMargins(smith ? QMargins(16, 24, 16, 40) : QMargins(64, 24, 48, 40));

    // About one labelled step every 110 pixels across and 40 up.
    const QRect area = m_chart.PlotArea();
    // Example: a plot area 550 by 300 pixels gives 550 / 110 = 5 steps across and 300 / 40 = 7 up;
    // a 200-pixel width gives 1, which the clamp raises to 3.
    const sweep::AxisDensity density{.XSteps = std::clamp(area.width() / 110, 3, 10),
                                     .YSteps = std::clamp(area.height() / 40, 3, 10)};
    const sweep::ViewRect asked = m_zoom ? *m_zoom : sweep::DefaultRect(*m_analysis, m_view);
    // The last argument is true only while no zoom is set, so AxesFor can tell the default
    // rectangle from the user's.
    const sweep::ChartAxes axes =
        sweep::AxesFor(m_view, first.fixture, asked, density, !m_zoom.has_value());
    m_chart.SetXScale(ChartScale(axes.X));
    m_chart.SetYScale(ChartScale(axes.Y));
    if (axes.Y2)
        m_chart.SetY2Scale(ChartScale(*axes.Y2));
    else
        m_chart.RemoveY2Scale();
    // m_rect is taken from the axes AxesFor returned, not from the asked rectangle, so Rect() and
    // the visible range below follow the scales; with no right scale its bounds are 0 and 1.
    m_rect = {.XMin = axes.X.Min,
              .XMax = axes.X.Max,
              .YMin = axes.Y.Min,
              .YMax = axes.Y.Max,
              .Y2Min = axes.Y2 ? axes.Y2->Min : 0,
              .Y2Max = axes.Y2 ? axes.Y2->Max : 1};

    // Drawn before any curve, so the grid's items come first in the item list.
    if (smith)
        DrawSmithGrid();
    // Only the points in sight (and one beyond each edge) become items; the Smith chart has no
    // frequency scale and draws every point.
    const sweep::PlotRange sight{m_rect.XMin, m_rect.XMax};
    for (std::size_t s = 0; s < m_analysis->Sweeps.size(); ++s) {
        const sweep::Sweep& measured = m_analysis->Sweeps[s];
        const sweep::IndexSpan span = smith ? sweep::IndexSpan{0, measured.Frequency.size()}
                                            : sweep::PointsToDraw(measured, sight);
        DrawCurves(sweep::MeasuredCurves(measured, m_view, span), s, false);
    }
    // The model over the swept frequencies in sight, about a step per pixel.
    sweep::PlotRange swept{first.Frequency.front(), first.Frequency.back()};
    // Each sweep's first and last frequency are taken as its lowest and highest, so swept spans
    // all sweeps together.
    for (const sweep::Sweep& s : m_analysis->Sweeps) {
        swept.FromHz = std::min(swept.FromHz, s.Frequency.front());
        swept.ToHz = std::max(swept.ToHz, s.Frequency.back());
    }
    // In the frequency views the model covers only the overlap of the visible and the swept range:
    // visible 12.99 to 13.00 MHz and swept 12.995 to 13.015 MHz give 12.995 to 13.00 MHz.
    const sweep::PlotRange model = smith ? swept
                                         : sweep::PlotRange{std::max(sight.FromHz, swept.FromHz),
                                                            std::min(sight.ToHz, swept.ToHz)};
    // The model asks for one point per pixel of plot width but never fewer than 200; the sweep
    // index 0 here is not used, since model is true.
    DrawCurves(
        sweep::ModelCurves(m_analysis->Fit, first, m_view, model, std::max(200, area.width())), 0,
        true);
    // The crosses are placed on the first sweep only and added after the curves.
    DrawMarks(first);
    m_chart.ShowGraf();
}

// Called only from Draw after its null check, so m_analysis holds at least one sweep here.
void TSweepChart::SetLegend() {
    std::vector<TrcLegendEntry> legend;
    const sweep::Sweep& first = m_analysis->Sweeps.front();
    // The empty span {0, 0} asks only which traces the view has, one legend entry per trace in its
    // colour.
    for (const sweep::Curve& curve : sweep::MeasuredCurves(first, m_view, {0, 0}))
        legend.push_back({TraceColor(curve.trace), Qt::SolidLine,
                          Text(sweep::TraceName(curve.trace, first.fixture))});
    // With two sweeps, which line is which file.
    if (m_analysis->Sweeps.size() > 1)
        for (std::size_t s = 0; s < m_analysis->Sweeps.size(); ++s)
            legend.push_back({Qt::black, SweepStyle(s), Text(m_analysis->Sweeps[s].Name)});
    if (m_analysis->Fit.Ok())
        legend.push_back({kModelColor, Qt::DotLine, QStringLiteral("fitted circuit")});
    if (m_analysis->Points.Points[0].Found || m_analysis->Points.Points[1].Found)
        legend.push_back({Qt::black, Qt::NoPen, QStringLiteral("(1) to (4) measuring points")});
    m_chart.SetLegend(legend);
}

// The model dotted over the measured curves, so both show where they agree. One pixel wide:
// a wider pen paints some fifteen times slower, and every readout repaints.
void TSweepChart::DrawCurves(const std::vector<sweep::Curve>& curves, std::size_t sweep,
                             bool model) {
    // Measured curves get class 1 plus the sweep index, the classes Readout searches; the model's
    // own class keeps the readout off the dotted curve.
    m_chart.SetClassDefault(model ? kModelClass : 1 + static_cast<int>(sweep));
    m_chart.SetDataStyle(model ? Qt::DotLine : SweepStyle(sweep));
    for (const sweep::Curve& curve : curves) {
        m_chart.SetDataColor(model ? kModelColor : TraceColor(curve.trace));
        m_chart.SetDataAxis(curve.Axis);
        // NumItems() before any point of this curve is drawn is the number its first point will
        // get; Readout maps item numbers back by counting one item per point.
        if (!model)
            m_drawn.push_back({m_chart.NumItems(), sweep, curve.Points});
        for (const sweep::PlotPoint& point : curve.Points) {
            // A point with NewLine starts a new segment, so gaps in a curve are not bridged.
            if (point.NewLine)
                m_chart.MoveTo(point.x, point.y);
            else
                m_chart.DrawTo(point.x, point.y);
        }
    }
    // Reset to axis 0 and a solid line for whatever is drawn next.
    m_chart.SetDataAxis(0);
    m_chart.SetDataStyle(Qt::SolidLine);
}

// A cross on each curve at each point found. Their numbers stand above the plotting area in the
// frequency views; in the Smith chart beside the point, where no line runs.
void TSweepChart::DrawMarks(const sweep::Sweep& like) {
    // The crosses get their own class, so Readout's search of the sweep classes never lands on
    // them.
    m_chart.SetClassDefault(kPointClass);
    m_chart.SetDataColor(Qt::black);
    for (const sweep::PointMark& mark :
         sweep::MeasuringPointMarks(m_analysis->Points, like, m_view)) {
        for (const sweep::PointMark::OnCurve& on : mark.On) {
            m_chart.SetDataAxis(on.Axis);
            m_chart.MarkAt(on.x, on.y, TRChart::kMarkBoldCross);
        }
        // Only the Smith chart writes the number, at the point on the first curve the mark lies
        // on.
        if (m_view == sweep::ChartView::Smith)
            m_chart.TextAt(mark.On.front().x, mark.On.front().y,
                           QStringLiteral("(%1)").arg(mark.Number), true);
    }
    m_chart.SetDataAxis(0);
}

void TSweepChart::DrawSmithGrid() {
    // The grid's lines and labels are drawn in solid pen and their own class, with the labels in a
    // darker shade than the lines.
    const sweep::SmithGrid grid = sweep::MakeSmithGrid();
    m_chart.SetClassDefault(kGridClass);
    m_chart.SetDataColor(kGridColor);
    m_chart.SetDataStyle(Qt::SolidLine);
    for (const std::vector<sweep::PlotPoint>& line : grid.Lines)
        for (const sweep::PlotPoint& point : line) {
            if (point.NewLine)
                m_chart.MoveTo(point.x, point.y);
            else
                m_chart.DrawTo(point.x, point.y);
        }
    m_chart.SetDataColor(QColor(120, 120, 90));
    for (const sweep::GridLabel& label : grid.Labels)
        m_chart.TextAt(label.x, label.y, Text(label.Text));
}

// Each sweep's class is searched on its own, and the hit nearest on screen wins; on equal distance
// the earlier sweep keeps it, since only a strictly smaller distance replaces it.
std::optional<std::array<QString, 2>> TSweepChart::Readout(double x, double y) {
    if (m_analysis == nullptr)
        return std::nullopt;
    int nearest = -1;
    double best = 0;
    for (std::size_t s = 0; s < m_analysis->Sweeps.size(); ++s) {
        double distance = 0;
        const int found =
            m_chart.FindNearestItemScreen(x, y, tkEverything, 1 + static_cast<int>(s), distance);
        if (found >= 0 && (nearest < 0 || distance < best)) {
            nearest = found;
            best = distance;
        }
    }
    if (nearest < 0)
        return std::nullopt;
    // Finds the drawn curve whose item range holds the nearest item: a curve starting at item 40
    // with 100 points owns items 40 to 139, so item 57 is its point 17.
    const auto curve = std::find_if(m_drawn.begin(), m_drawn.end(), [nearest](const DrawnCurve& c) {
        return nearest >= c.FirstItem && nearest < c.FirstItem + static_cast<int>(c.Points.size());
    });
    if (curve == m_drawn.end())
        return std::nullopt;
    const sweep::PlotPoint& point =
        curve->Points[static_cast<std::size_t>(nearest - curve->FirstItem)];
    // The found item's coordinates and axis are read before the old cross goes; that cross is
    // always the last item and so numbered above any curve point.
    const TrcChartItem item = m_chart.GetItemParams(nearest);
    // The mark is always the item added last.
    if (m_markPlaced)
        m_chart.RemoveLastItem();
    m_chart.SetClassDefault(kReadoutClass);
    m_chart.SetDataColor(kReadoutColor);
    m_chart.SetDataAxis(item.Axis);
    m_chart.MarkAt(item.x, item.y, TRChart::kMarkBoldCross);
    m_chart.SetDataAxis(0);
    m_markPlaced = true;
    // Repaints at once so the cross moves with the pointer; the readout text is built after it.
    m_chart.ShowGraf();
    // The last argument is true with two sweeps, so the readout can tell which sweep the point
    // came from.
    const auto texts = sweep::PointReadout(m_analysis->Sweeps[curve->Sweep], point.Index, m_view,
                                           m_analysis->Sweeps.size() > 1);
    return std::array<QString, 2>{Text(texts[0]), Text(texts[1])};
}

} // namespace quarvo
