// What the sweep window draws, worked out without a window: the views, the curves of the
// measured sweeps and of the fitted circuit in each, the ranges and labelled scales, the marks of
// the measuring points, the Smith chart's grid and the readout of one sweep point. The window
// only hands these to its chart.
#pragma once

#include "sweep/analysis.h"
#include "sweep/units.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace quarvo::sweep {

enum class ChartView {
    Analyser,     // R, X and the phase of the reflection against 50 ohm, around the resonance
    Impedance,    // |Z| on a log scale and the phase of Z, around the resonance
    Transmission, // |S| in dB and its phase, of the fixture in use (S11 or S21)
    Smith,        // the reflection against 50 ohm in the Smith chart, every point of the sweep
    WholeSweep,   // |Z| on a log scale and the phase of Z, from the first to the last point
};

// In the order the window offers them.
inline constexpr std::array<ChartView, 5> kChartViews{ChartView::Analyser, ChartView::Impedance,
                                                      ChartView::Transmission, ChartView::Smith,
                                                      ChartView::WholeSweep};

// The view a sweep opens in: the analyser's for reflection; |S21| in dB for series-through,
// where R and X away from the resonance are mostly noise (a weak S21 turned into ohm).
ChartView DefaultView(Fixture fixture);

// "R, X and phase of Γ (analyser)", "|S21| in dB and phase" ...
std::string ViewName(ChartView view, Fixture fixture);

// "S11" or "S21".
std::string SName(Fixture fixture);

enum class Trace { R, X, GammaPhase, ZMagnitude, ZPhase, SMagnitude, SPhase, Gamma };

// "R", "phase of Γ", "|S21|" ...
std::string TraceName(Trace trace, Fixture fixture);

// x is the frequency in Hz, or Re Γ in the Smith chart; y is in the plotted units of its scale
// (ohm, log10 of ohm, dB, degrees, Im Γ). NewLine starts a new line here instead of joining the
// point before. Index is the sweep point's index; model points carry kModelPoint.
struct PlotPoint {
    double x = 0;
    double y = 0;
    bool NewLine = false;
    std::size_t Index = 0;
};
inline constexpr std::size_t kModelPoint = static_cast<std::size_t>(-1);

struct Curve {
    Trace trace = Trace::R;
    int Axis = 0; // 0 left scale, 1 right scale
    std::vector<PlotPoint> Points;
};

struct IndexSpan {
    std::size_t First = 0;
    std::size_t Count = 0;
};

// The sweep points of the span in the view. Phases break where they wrap from +180 to -180
// degrees, and every curve breaks around points of no finite value.
std::vector<Curve> MeasuredCurves(const Sweep& sweep, ChartView view, IndexSpan span);

struct PlotRange {
    double FromHz = 0;
    double ToHz = 0;
};

// The fitted circuit in the view, in the fixture and reference resistance of `like`: `steps` even
// steps over the range and finer ones across each resonance inside it, so that the peaks and the
// Smith chart's circle are drawn. None when the fit failed.
std::vector<Curve> ModelCurves(const CircuitFit& fit, const Sweep& like, ChartView view,
                               PlotRange range, int steps);

// Frequencies of a view: around the series resonance the band of points 1 and 3 in the middle
// half, or four times the fitted bandwidth around the fitted fs when those points are missing or
// lie away from it, within the sweep that holds the resonance; the whole sweep in the Smith chart
// and the whole-sweep view.
PlotRange ViewRange(const SweepAnalysis& analysis, ChartView view);

// The sweep points to draw for a range: those inside and one neighbour on each side, so that the
// lines reach the edges.
IndexSpan PointsToDraw(const Sweep& sweep, PlotRange range);

// What a chart shows of its scales: x, the left and the right y, in plotted units.
struct ViewRect {
    double XMin = 0, XMax = 1;
    double YMin = 0, YMax = 1;
    double Y2Min = 0, Y2Max = 1;
};

// The ranges a view opens with (before its scales round them out): the frequencies of
// ViewRange, and values that take in the resonance. R, X and |Z| follow the fitted circuit where
// there is one, so that noise far from the resonance does not set the scale; |S| in dB takes in
// the measured points too, whose noise floor stays in sight.
ViewRect DefaultRect(const SweepAnalysis& analysis, ChartView view);

struct ChartAxes {
    Axis X;
    Axis Y;
    std::optional<Axis> Y2;
    bool EqualAspect = false; // the Smith chart: one unit is as long on both scales
};

// About how many labelled steps the scales carry, from the chart's size.
struct AxisDensity {
    int XSteps = 6;
    int YSteps = 8;
};

// The scales of a view over a rectangle. `widen` rounds the ends out to whole steps, as for a
// view just opened; the analyser's R and X scale is then symmetric about 0 in eight steps, so its
// grid meets the phase's steps of 45 degrees.
ChartAxes AxesFor(ChartView view, Fixture fixture, const ViewRect& rect, AxisDensity density,
                  bool widen);

// A measuring point found, where the view draws it: its frequency (x in frequency views) and a
// point on each curve.
struct PointMark {
    int Number = 0; // 1 to 4
    double FrequencyHz = 0;
    struct OnCurve {
        int Axis = 0;
        double x = 0;
        double y = 0;
    };
    std::vector<OnCurve> On;
};
std::vector<PointMark> MeasuringPointMarks(const Extraction& points, const Sweep& like,
                                           ChartView view);

// The Smith chart's grid: circles of constant resistance and arcs of constant reactance at 0.2,
// 0.5, 1, 2 and 5 times 50 ohm, and the real axis, with the resistances and reactances in ohm.
struct GridLabel {
    double x = 0;
    double y = 0;
    std::string Text;
};
struct SmithGrid {
    std::vector<std::vector<PlotPoint>> Lines;
    std::vector<GridLabel> Labels;
};
SmithGrid MakeSmithGrid();

// The readout of one sweep point: [0] its frequency, to the sweep's resolution; [1] what the view
// shows there, and the sweep's name when two sweeps are shown.
std::array<std::string, 2> PointReadout(const Sweep& sweep, std::size_t index, ChartView view,
                                        bool withName);

// Phases in degrees: of the reflection against 50 ohm (the analyser's), of Z, of S.
double GammaPhaseDegrees(Complex z);
double PhaseDegrees(Complex value);

} // namespace quarvo::sweep
