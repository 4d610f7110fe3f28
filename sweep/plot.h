// What the sweep window draws, worked out without a window: the curves of the measured sweeps
// and of the fitted circuit, the frequency range of a view, the scales, and the readout of one
// sweep point. The window only hands these to its chart.
#pragma once

#include "sweep/analysis.h"
#include "sweep/text.h"

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace quarvo::sweep {

// x in MHz; NewLine starts a new line here instead of joining the point before.
struct PlotPoint {
    double x = 0;
    double y = 0;
    bool NewLine = false;
};

// R and X in ohm and the phase of the procedure's reflection coefficient in degrees.
struct SweepCurves {
    std::vector<PlotPoint> R;
    std::vector<PlotPoint> X;
    std::vector<PlotPoint> Phase;
};

struct PlotRange {
    double FromHz = 0;
    double ToHz = 0;
};

enum class PlotView {
    SeriesResonance, // points 1 to 3, as the analyser shows the narrow sweep
    WholeSweep,      // every sweep from its first to its last frequency
};

struct PlotScale {
    double Min = 0;
    double Max = 1;
    double TickStep = 1;
    int Decimals = 0;
};

// The phase the analyser shows: of (Z - 50) / (Z + 50), in degrees, -180 to 180.
double GammaPhaseDegrees(Complex z);

// The sweep points from `first`, `count` of them. The phase curve breaks where it wraps from
// +180 to -180 degrees, and every curve breaks around points of no finite value.
SweepCurves MeasuredCurves(const Sweep& sweep, std::size_t first, std::size_t count);

// The fitted circuit on `steps` even steps over the range, with its own fs and fa added where
// they fall inside so that the peaks are drawn.
SweepCurves ModelCurves(const CircuitFit& fit, PlotRange range, int steps);

// Around the series resonance: the band of points 1 and 3 in the middle half, or four times the
// fitted bandwidth when those points are missing, within the sweep that holds the resonance.
PlotRange ViewRange(const SweepAnalysis& analysis, PlotView view);

// The sweep points to draw for a range: those inside and one neighbour on each side, so that the
// lines reach the edges.
struct IndexSpan {
    std::size_t First = 0;
    std::size_t Count = 0;
};
IndexSpan PointsToDraw(const Sweep& sweep, PlotRange range);

// The largest |R| or |X| of the sweep points inside the range; 1 when there is none.
double LargestOhm(const std::vector<Sweep>& sweeps, PlotRange range);

// MHz, five to ten labelled steps of 1, 2 or 5 times a power of ten, widened to whole steps.
PlotScale FrequencyScale(PlotRange range);
// Symmetric about 0 in eight steps, reaching at least `largest`.
PlotScale OhmScale(double largest);
// -180 to 180 degrees in eight steps of 45, so that its ticks meet those of the ohm scale and the
// grid shows the +-45 degree lines of points 1 and 3.
PlotScale PhaseScale();

// The sweep point whose frequency lies nearest; the sweep must not be empty.
std::size_t NearestIndex(const Sweep& sweep, double frequencyHz);

// The readout of one sweep point: [0] its frequency, [1] R, X and phase; with the sweep's name
// when two sweeps are shown.
std::array<std::string, 2> PointReadout(const Sweep& sweep, std::size_t index, bool withName);

} // namespace quarvo::sweep
