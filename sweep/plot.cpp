/*
 * Turns a sweep analysis into what a chart draws for each view: its list of traces, the measured
 * and fitted curves, the opening ranges, the labelled scales, the marks of the measuring points,
 * the Smith grid and a one-point readout. Each view maps to a fixed list of traces, and
 * CurveBuilder evaluates every trace at one frequency at a time, so the curves stay in step and
 * break together. ViewRange picks the frequencies, and DefaultRect builds on it and on
 * TraceExtent, which itself builds model and measured curves. AxesFor then turns the rectangle
 * into scales. Marks and curves both go through TracePoint, so the marks land on the curves.
 */
#include "sweep/plot.h"

#include "sweep/text.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quarvo::sweep {

namespace {

// Applied to std::arg's radians in PhaseDegrees, so phases run from -180 to 180 degrees.
constexpr double kDegreesPerRadian = 180 / std::numbers::pi;

// The traces of a view in curve order; that order fixes each curve's slot in CurveBuilder and each
// mark's On entry. No view has more than three traces, and Smith falls through to the single Γ
// trace.
std::vector<Trace> TracesOf(ChartView view) {
    switch (view) {
    case ChartView::Analyser:
        return {Trace::R, Trace::X, Trace::GammaPhase};
    case ChartView::Impedance:
    case ChartView::WholeSweep:
        return {Trace::ZMagnitude, Trace::ZPhase};
    case ChartView::Transmission:
        return {Trace::SMagnitude, Trace::SPhase};
    case ChartView::Smith:
        break;
    }
    return {Trace::Gamma};
}

// Phase traces go on the right scale (Axis 1), and only they are tested for wrap-around.
bool IsPhase(Trace trace) {
    return trace == Trace::GammaPhase || trace == Trace::ZPhase || trace == Trace::SPhase;
}

// The plotted point of a trace: x the frequency, or Re Γ in the Smith chart.
PlotPoint TracePoint(Trace trace, double frequency, Complex z, Complex s) {
    switch (trace) {
    case Trace::R:
        return {frequency, z.real()};
    case Trace::X:
        return {frequency, z.imag()};
    case Trace::GammaPhase:
        return {frequency, GammaPhaseDegrees(z)};
    case Trace::ZMagnitude:
        // |Z| is plotted as its log10, so that scale runs in decades: 1 kΩ plots at 3.
        return {frequency, std::log10(std::abs(z))};
    case Trace::ZPhase:
        return {frequency, PhaseDegrees(z)};
    case Trace::SMagnitude:
        // 20 log10 |S|: |S| = 0.1 gives -20 dB, and |S| = 0 gives -infinity, which CurveBuilder
        // then drops.
        return {frequency, 20 * std::log10(std::abs(s))};
    case Trace::SPhase:
        return {frequency, PhaseDegrees(s)};
    case Trace::Gamma:
        break;
    }
    // Smith: x = Re Γ and y = Im Γ against the procedure's reference, so the frequency does not
    // appear in the point.
    const Complex gamma = ProcedureGamma(z);
    return {gamma.real(), gamma.imag()};
}

// Appends one frequency to every curve of the view; a point with a value that is not finite is
// left out and breaks every curve, a phase that wraps breaks its own.
class CurveBuilder {
public:
    explicit CurveBuilder(ChartView view) {
        for (Trace trace : TracesOf(view))
            m_curves.push_back({trace, IsPhase(trace) ? 1 : 0, {}});
    }

    // Evaluates every trace before appending any, so a frequency goes into all curves or none and
    // their point counts stay equal.
    void Add(double frequency, Complex z, Complex s, std::size_t index) {
        PlotPoint points[3];
        for (std::size_t c = 0; c < m_curves.size(); ++c) {
            points[c] = TracePoint(m_curves[c].trace, frequency, z, s);
            // One non-finite value in any trace drops the whole frequency and sets m_broken, so
            // the next finite point starts a new line on every curve.
            if (!std::isfinite(points[c].x) || !std::isfinite(points[c].y)) {
                m_broken = true;
                return;
            }
        }
        for (std::size_t c = 0; c < m_curves.size(); ++c) {
            std::vector<PlotPoint>& curve = m_curves[c].Points;
            // A step of more than 180 degrees between neighbours is taken as a wrap through ±180:
            // 170 then -175 differs by 345, so the line restarts instead of crossing the chart.
            const bool wraps = IsPhase(m_curves[c].trace) && !curve.empty() &&
                               std::abs(points[c].y - curve.back().y) > 180;
            points[c].NewLine = m_broken || wraps;
            points[c].Index = index;
            curve.push_back(points[c]);
        }
        // Cleared only after a complete point, so a run of dropped points still gives a single
        // break.
        m_broken = false;
    }

    // Moves the curves out, so call it once, after the last Add.
    std::vector<Curve> Take() { return std::move(m_curves); }

private:
    std::vector<Curve> m_curves;
    // Starts true, so the first point of each curve begins a line.
    bool m_broken = true;
};

// Relies on ascending frequencies, with front the lowest and back the highest; an empty sweep
// holds nothing.
bool Inside(const Sweep& sweep, double frequency) {
    return !sweep.Frequency.empty() && frequency >= sweep.Frequency.front() &&
           frequency <= sweep.Frequency.back();
}

// The union of the sweeps' spans, skipping empty sweeps; sweeps over 1–2 MHz and 1.5–3 MHz give
// 1–3 MHz, and {0, 0} results when no sweep has a point.
PlotRange WholeRange(const std::vector<Sweep>& sweeps) {
    PlotRange range{0, 0};
    bool first = true;
    for (const Sweep& sweep : sweeps) {
        if (sweep.Frequency.empty())
            continue;
        range.FromHz =
            first ? sweep.Frequency.front() : std::min(range.FromHz, sweep.Frequency.front());
        range.ToHz = first ? sweep.Frequency.back() : std::max(range.ToHz, sweep.Frequency.back());
        first = false;
    }
    return range;
}

// Even steps over the range, finer ones across each resonance inside it, and the resonances.
std::vector<double> ModelFrequencies(const CircuitFit& fit, PlotRange range, int steps) {
    std::vector<double> frequencies;
    // steps + 1 points, so both ends are included: 400 steps over 1–2 MHz are 2.5 kHz apart.
    for (int i = 0; i <= steps; ++i)
        frequencies.push_back(range.FromHz + (range.ToHz - range.FromHz) * i / steps);
    // fs / Q; 0 when Q is not positive, which turns off the fine steps below.
    const double bandwidth = fit.Q > 0 ? fit.fs / fit.Q : 0;
    for (double resonance : {fit.fs, fit.fa}) {
        // Only resonances strictly inside the range; the negated test also skips a NaN resonance.
        if (!(resonance > range.FromHz && resonance < range.ToHz))
            continue;
        frequencies.push_back(resonance);
        constexpr int kFine = 200;
        for (int i = -kFine; i <= kFine && bandwidth > 0; ++i) {
            // 401 points across ±6 bandwidths: fs = 32768 Hz with Q = 32768 gives a bandwidth of 1
            // Hz, so steps of 0.03 Hz from 32762 to 32774 Hz.
            const double f = resonance + 6 * bandwidth * i / kFine;
            if (f > range.FromHz && f < range.ToHz)
                frequencies.push_back(f);
        }
    }
    // Sorted so the curves run in frequency order.
    std::sort(frequencies.begin(), frequencies.end());
    // Removes exact duplicates, such as the fine step at i = 0, which equals the resonance itself.
    frequencies.erase(std::unique(frequencies.begin(), frequencies.end()), frequencies.end());
    return frequencies;
}

// The lowest and highest finite y of one trace over a range: of the fitted circuit when there is
// one, else of the measured points.
struct Extent {
    double Low = 0;
    double High = 0;
    bool Found = false;
    // Ignores NaN and infinities, such as the -infinity dB of |S| = 0; the first finite value sets
    // both ends.
    void Take(double value) {
        if (!std::isfinite(value))
            return;
        Low = Found ? std::min(Low, value) : value;
        High = Found ? std::max(High, value) : value;
        Found = true;
    }
};

// `measuredToo`: the measured points count even with a fit (|S| in dB, whose noise floor is part
// of the picture; R, X and |Z| from a weak S21 swing over megohms).
Extent TraceExtent(const SweepAnalysis& analysis, ChartView view, Trace trace, PlotRange range,
                   bool measuredToo) {
    Extent extent;
    // Collects y of the wanted trace within the range; asking for R also takes X, since both share
    // the analyser's left scale.
    const auto take = [&](const std::vector<Curve>& curves) {
        for (const Curve& curve : curves)
            if (curve.trace == trace || (trace == Trace::R && curve.trace == Trace::X))
                for (const PlotPoint& p : curve.Points)
                    if (p.x >= range.FromHz && p.x <= range.ToHz)
                        extent.Take(p.y);
    };
    // The fitted circuit first, at 400 steps over the range, in the fixture of the first sweep.
    if (analysis.Fit.Ok() && !analysis.Sweeps.empty())
        take(ModelCurves(analysis.Fit, analysis.Sweeps.front(), view, range, 400));
    // Measured points only when the fit gave nothing finite or the caller asks for them; the x
    // test drops the neighbours that PointsToDraw adds outside the range.
    if (!extent.Found || measuredToo)
        for (const Sweep& sweep : analysis.Sweeps)
            take(MeasuredCurves(sweep, view, PointsToDraw(sweep, range)));
    return extent;
}

// No widening, so the rectangle's ends pass to PlainAxis unrounded; EqualAspect keeps the unit
// circle round.
ChartAxes SmithAxes(const ViewRect& rect, AxisDensity density) {
    ChartAxes axes;
    axes.X = PlainAxis(rect.XMin, rect.XMax, "", {.Steps = density.XSteps, .Widen = false});
    axes.Y = PlainAxis(rect.YMin, rect.YMax, "", {.Steps = density.YSteps, .Widen = false});
    // The grid's circles take the place of ticks.
    axes.X.Ticks.clear();
    axes.Y.Ticks.clear();
    axes.X.Caption = "Reflection \u0393 against 50 \u03A9, grid in \u03A9";
    axes.EqualAspect = true;
    return axes;
}

// Ticks every step from -limit to +limit inclusive: limit 180 with step 45 gives nine ticks.
Axis FixedPhaseAxis(double limit, double step, const std::string& caption) {
    Axis axis{.Min = -limit, .Max = limit, .Ticks = {}, .Caption = caption};
    for (double t = -limit; t <= limit; t += step)
        axis.Ticks.push_back({t, SignedFixedText(t, 0, false)});
    return axis;
}

// The unit prefix comes from `largest`, so the values of one readout share it; decimals shrink as
// the scaled largest value's decimal exponent grows, never below zero.
std::string OhmText(double value, double largest) {
    const Unit unit = UnitFor(largest, "\u03A9", 0, 9);
    const int decimals = std::max(0, 3 - DecimalExponent(largest / unit.Size));
    return SignedFixedText(value / unit.Size, decimals, false) + " " + unit.Symbol;
}

std::string DegreesText(double degrees) {
    return SignedFixedText(degrees, 1, false) + "\u00B0";
}

} // namespace

ChartView DefaultView(Fixture fixture) {
    return fixture == Fixture::Series ? ChartView::Transmission : ChartView::Analyser;
}

std::string SName(Fixture fixture) {
    return fixture == Fixture::Series ? "S21" : "S11";
}

std::string ViewName(ChartView view, Fixture fixture) {
    switch (view) {
    case ChartView::Analyser:
        return "R, X and phase of \u0393 (analyser)";
    case ChartView::Impedance:
        return "|Z| and phase of Z";
    case ChartView::Transmission:
        return "|" + SName(fixture) + "| in dB and phase";
    case ChartView::Smith:
        return "Smith chart of \u0393";
    case ChartView::WholeSweep:
        break;
    }
    return "Whole sweep: |Z| and phase of Z";
}

std::string TraceName(Trace trace, Fixture fixture) {
    switch (trace) {
    case Trace::R:
        return "R";
    case Trace::X:
        return "X";
    case Trace::GammaPhase:
        return "phase of \u0393";
    case Trace::ZMagnitude:
        return "|Z|";
    case Trace::ZPhase:
        return "phase of Z";
    case Trace::SMagnitude:
        return "|" + SName(fixture) + "|";
    case Trace::SPhase:
        return "phase of " + SName(fixture);
    case Trace::Gamma:
        break;
    }
    return "\u0393";
}

double GammaPhaseDegrees(Complex z) {
    return PhaseDegrees(ProcedureGamma(z));
}

double PhaseDegrees(Complex value) {
    // std::arg gives -π to π, hence -180 to 180 degrees.
    return std::arg(value) * kDegreesPerRadian;
}

std::vector<Curve> MeasuredCurves(const Sweep& sweep, ChartView view, IndexSpan span) {
    CurveBuilder builder(view);
    // Clamped to the sweep's length, so a span running past the end stops at the last point.
    const std::size_t end = std::min(sweep.Frequency.size(), span.First + span.Count);
    // Stored S is used only when it has one value per frequency; otherwise S is rebuilt from Z in
    // the sweep's fixture and reference.
    const bool hasS = sweep.S.size() == sweep.Frequency.size();
    for (std::size_t i = span.First; i < end; ++i) {
        const Complex z = sweep.Z[i];
        builder.Add(sweep.Frequency[i], z,
                    hasS ? sweep.S[i] : SFromImpedance(z, sweep.fixture, sweep.ReferenceOhm), i);
    }
    return builder.Take();
}

std::vector<Curve> ModelCurves(const CircuitFit& fit, const Sweep& like, ChartView view,
                               PlotRange range, int steps) {
    // No curves for a failed fit, fewer than one step, or an empty or reversed range; the negated
    // test also rejects NaN ends.
    if (!fit.Ok() || steps < 1 || !(range.ToHz > range.FromHz))
        return {};
    CurveBuilder builder(view);
    for (double f : ModelFrequencies(fit, range, steps)) {
        const Complex z = CrystalImpedance(f, fit.Rm, fit.Lm, fit.Cm, fit.C0);
        // Model points carry kModelPoint instead of a sweep index.
        builder.Add(f, z, SFromImpedance(z, like.fixture, like.ReferenceOhm), kModelPoint);
    }
    return builder.Take();
}

PlotRange ViewRange(const SweepAnalysis& analysis, ChartView view) {
    const PlotRange whole = WholeRange(analysis.Sweeps);
    // These two views show every point.
    if (view == ChartView::WholeSweep || view == ChartView::Smith)
        return whole;
    // The fitted resonance where there is one: a series-through sweep of a tuning fork may show
    // X passing from - to + only in the noise far from it. Points 1 and 3 give the band when
    // they lie around it.
    const CircuitFit& fit = analysis.Fit;
    const double bandwidth = fit.Ok() && fit.Q > 0 ? fit.fs / fit.Q : 0;
    const auto& points = analysis.Points.Points;
    // Entries 0, 1 and 2 are measuring points 1 to 3; mid is the centre of the band of points 1
    // and 3.
    const double mid = (points[0].Frequency + points[2].Frequency) / 2;
    // The band counts when points 1 and 3 were found and, with a fit, their midpoint lies within
    // 10 bandwidths of fs: fs = 1 MHz with a bandwidth of 100 Hz accepts midpoints within 1 kHz.
    const bool band = points[0].Found && points[2].Found &&
                      (bandwidth == 0 || std::abs(mid - fit.fs) < 10 * bandwidth);
    // Centre in order of preference: the band's midpoint, the fitted fs, point 2, else 0, which
    // lies only in a sweep starting at or below 0 Hz.
    const double centre = band              ? mid
                          : bandwidth > 0   ? fit.fs
                          : points[1].Found ? points[1].Frequency
                                            : 0;
    // The narrowest sweep that holds the resonance, as the analyser's first screenshot.
    const Sweep* holder = nullptr;
    // Ties keep the earlier sweep, since the comparison is strict.
    for (const Sweep& sweep : analysis.Sweeps)
        if (Inside(sweep, centre) &&
            (holder == nullptr || sweep.Frequency.back() - sweep.Frequency.front() <
                                      holder->Frequency.back() - holder->Frequency.front()))
            holder = &sweep;
    if (holder == nullptr)
        return whole;
    // The band's full width on each side, so the band fills the middle half: points 1 and 3 at 999
    // and 1001 kHz give 998–1002 kHz; without a band, 2 bandwidths each side.
    const double halfWidth = band ? points[2].Frequency - points[0].Frequency : 2 * bandwidth;
    // A zero or NaN half width falls back to the whole holding sweep.
    if (!(halfWidth > 0))
        return {holder->Frequency.front(), holder->Frequency.back()};
    return {std::max(centre - halfWidth, holder->Frequency.front()),
            std::min(centre + halfWidth, holder->Frequency.back())};
}

IndexSpan PointsToDraw(const Sweep& sweep, PlotRange range) {
    const auto& f = sweep.Frequency;
    // Needs ascending frequencies: begin is the first point ≥ FromHz, end is just past the last ≤
    // ToHz.
    auto begin = std::lower_bound(f.begin(), f.end(), range.FromHz);
    auto end = std::upper_bound(f.begin(), f.end(), range.ToHz);
    // One neighbour on each side: range 1.5–2.5 over points at 1, 2 and 3 gives indices 0 to 2,
    // and a range between two points still yields both.
    if (begin != f.begin())
        --begin;
    if (end != f.end())
        ++end;
    // An empty sweep gives the empty span.
    if (begin >= end)
        return {};
    return {static_cast<std::size_t>(begin - f.begin()), static_cast<std::size_t>(end - begin)};
}

ViewRect DefaultRect(const SweepAnalysis& analysis, ChartView view) {
    // Γ of a passive load lies within the unit circle; ±1.12 leaves room for the grid labels
    // placed at 1.07 times the rim.
    if (view == ChartView::Smith)
        return {.XMin = -1.12, .XMax = 1.12, .YMin = -1.12, .YMax = 1.12, .Y2Min = 0, .Y2Max = 1};
    const PlotRange range = ViewRange(analysis, view);
    // Defaults of ±1 on the left and ±180 degrees on the right, which each view below overrides as
    // it needs.
    ViewRect rect{.XMin = range.FromHz,
                  .XMax = range.ToHz,
                  .YMin = -1,
                  .YMax = 1,
                  .Y2Min = -180,
                  .Y2Max = 180};
    switch (view) {
    case ChartView::Analyser: {
        const Extent ohm = TraceExtent(analysis, view, Trace::R, range, false);
        // Symmetric about 0 from the largest |R| or |X|, at least 1 mΩ so the scale never
        // collapses; ±1 Ω without data.
        const double largest =
            ohm.Found ? std::max({std::abs(ohm.Low), std::abs(ohm.High), 1e-3}) : 1.0;
        rect.YMin = -largest;
        rect.YMax = largest;
        break;
    }
    case ChartView::Impedance:
    case ChartView::WholeSweep: {
        const Extent magnitude = TraceExtent(analysis, view, Trace::ZMagnitude, range, false);
        // log10 |Z| padded by 0.1 decade at each end; 0 to 6 decades without data.
        rect.YMin = magnitude.Found ? magnitude.Low - 0.1 : 0;
        rect.YMax = magnitude.Found ? magnitude.High + 0.1 : 6;
        rect.Y2Min = -90;
        rect.Y2Max = 90;
        break;
    }
    case ChartView::Transmission: {
        const Extent db = TraceExtent(analysis, view, Trace::SMagnitude, range, true);
        // A 3 dB margin below; -60 to 0 dB without data.
        rect.YMin = db.Found ? db.Low - 3 : -60;
        // A passive fixture's |S| stays below 0 dB; above it lies only noise.
        rect.YMax = db.Found ? (db.High <= 0 ? std::min(db.High + 3, 0.0) : db.High + 3) : 0;
        break;
    }
    case ChartView::Smith:
        break;
    }
    return rect;
}

ChartAxes AxesFor(ChartView view, Fixture fixture, const ViewRect& rect, AxisDensity density,
                  bool widen) {
    if (view == ChartView::Smith)
        return SmithAxes(rect, density);
    const AxisOptions x{.Steps = density.XSteps, .Widen = widen};
    const AxisOptions y{.Steps = density.YSteps, .Widen = widen};
    ChartAxes axes;
    axes.X = FrequencyAxis(rect.XMin, rect.XMax, x);
    switch (view) {
    case ChartView::Analyser:
        // Four nice steps each side of 0 give eight intervals, matching the phase scale's eight
        // steps of 45 degrees.
        if (widen) {
            const double largest = std::max(std::abs(rect.YMin), std::abs(rect.YMax));
            const double step = NiceStep(largest / 4, true);
            axes.Y =
                PrefixedAxis(-4 * step, 4 * step, "R, X", "\u03A9", {.Steps = 8, .Widen = false});
            axes.Y2 = FixedPhaseAxis(180, 45, "Phase of \u0393, \u00B0");
        } else {
            axes.Y = PrefixedAxis(rect.YMin, rect.YMax, "R, X", "\u03A9", y);
            axes.Y2 = PlainAxis(rect.Y2Min, rect.Y2Max, "Phase of \u0393, \u00B0", y);
        }
        break;
    case ChartView::Impedance:
    case ChartView::WholeSweep:
        // The left scale is in log10 of ohm, as TracePoint plots |Z|.
        axes.Y = LogAxis(rect.YMin, rect.YMax, "|Z|", "\u03A9", y);
        axes.Y2 = widen ? FixedPhaseAxis(90, 30, "Phase of Z, \u00B0")
                        : PlainAxis(rect.Y2Min, rect.Y2Max, "Phase of Z, \u00B0", y);
        break;
    case ChartView::Transmission: {
        const std::string s = SName(fixture);
        axes.Y = PlainAxis(rect.YMin, rect.YMax, "|" + s + "|, dB", y);
        axes.Y2 = widen ? FixedPhaseAxis(180, 45, "Phase of " + s + ", \u00B0")
                        : PlainAxis(rect.Y2Min, rect.Y2Max, "Phase of " + s + ", \u00B0", y);
        break;
    }
    case ChartView::Smith:
        break;
    }
    return axes;
}

std::vector<PointMark> MeasuringPointMarks(const Extraction& points, const Sweep& like,
                                           ChartView view) {
    std::vector<PointMark> marks;
    for (std::size_t k = 0; k < points.Points.size(); ++k) {
        const MeasuringPoint& point = points.Points[k];
        // Missing points are skipped, but Number keeps each point's place: point 3 is numbered 3
        // even when point 2 is missing.
        if (!point.Found)
            continue;
        // Z from the point's R and X, and S from Z in the fixture of `like`, then placed by
        // TracePoint, the same path as the curves.
        const Complex z(point.R, point.X);
        const Complex s = SFromImpedance(z, like.fixture, like.ReferenceOhm);
        PointMark mark{.Number = static_cast<int>(k) + 1, .FrequencyHz = point.Frequency, .On = {}};
        for (Trace trace : TracesOf(view)) {
            const PlotPoint p = TracePoint(trace, point.Frequency, z, s);
            mark.On.push_back({IsPhase(trace) ? 1 : 0, p.x, p.y});
        }
        marks.push_back(mark);
    }
    return marks;
}

SmithGrid MakeSmithGrid() {
    SmithGrid grid;
    constexpr int kSteps = 120;
    // Γ of an impedance normalised to the reference: (z - 1) / (z + 1).
    const auto gamma = [](Complex normalised) { return (normalised - 1.0) / (normalised + 1.0); };
    const auto line = [&](auto at) {
        std::vector<PlotPoint> points;
        for (int i = 0; i <= kSteps; ++i) {
            const Complex g = at(static_cast<double>(i) / kSteps);
            // Only the first point of each line has NewLine set, so separate grid lines are never
            // joined.
            points.push_back({g.real(), g.imag(), i == 0, kModelPoint});
        }
        grid.Lines.push_back(std::move(points));
    };
    // The rim (r = 0) and the circles of constant resistance, drawn round in angle.
    for (double r : {0.0, 0.2, 0.5, 1.0, 2.0, 5.0}) {
        // Circle of constant resistance: r = 1 gives centre 0.5 and radius 0.5, passing through Γ
        // = 0 and Γ = 1.
        const double centre = r / (1 + r), radius = 1 / (1 + r);
        line([&](double t) { return std::polar(radius, 2 * std::numbers::pi * t) + centre; });
        // The rim gets no label; the others sit where the circle crosses the real axis on the
        // left, so r = 1 is labelled at 0.
        if (r > 0)
            grid.Labels.push_back(
                {(r - 1) / (r + 1), 0, SignedFixedText(r * kProcedureReferenceOhm, 0, false)});
    }
    // Arcs of constant reactance, from the rim (r = 0) towards r = infinity.
    for (double x : {0.2, 0.5, 1.0, 2.0, 5.0})
        for (double sign : {1.0, -1.0}) {
            line([&](double t) {
                // The resistance runs from 0 to tan(0.999 π/2), a large finite value, so the arc
                // ends near Γ = 1 without reaching the infinite tangent.
                return gamma({std::tan(t * std::numbers::pi / 2 * 0.999), sign * x});
            });
            // The label sits just outside the rim, at 1.07 times the arc's point on it.
            const Complex rim = gamma({0, sign * x}) * 1.07;
            grid.Labels.push_back({rim.real(), rim.imag(),
                                   (sign > 0 ? "+j" : "\u2212j") +
                                       SignedFixedText(x * kProcedureReferenceOhm, 0, false)});
        }
    // The real axis from Γ = -1 to +1, the line of zero reactance.
    line([](double t) { return Complex(2 * t - 1, 0); });
    return grid;
}

std::array<std::string, 2> PointReadout(const Sweep& sweep, std::size_t index, ChartView view,
                                        bool withName) {
    const Complex z = sweep.Z.at(index);
    const std::size_t n = sweep.Frequency.size();
    // The mean spacing of the points, which sets the frequency's digits: 1–2 MHz over 1001 points
    // gives 1 kHz; 1 for a one-point sweep.
    const double resolution =
        n > 1 ? (sweep.Frequency.back() - sweep.Frequency.front()) / static_cast<double>(n - 1) : 1;
    std::string values;
    // |Z| picks the ohm prefix for every ohm value in the line.
    const double magnitude = std::abs(z);
    switch (view) {
    case ChartView::Analyser:
        values = "R " + OhmText(z.real(), magnitude) + "   X " + OhmText(z.imag(), magnitude) +
                 "   phase of \u0393 " + DegreesText(GammaPhaseDegrees(z));
        break;
    case ChartView::Impedance:
    case ChartView::WholeSweep:
        values = "|Z| " + OhmText(magnitude, magnitude) + "   phase of Z " +
                 DegreesText(PhaseDegrees(z)) + "   R " + OhmText(z.real(), magnitude) + "   X " +
                 OhmText(z.imag(), magnitude);
        break;
    case ChartView::Transmission: {
        // Stored S when there is one per point, else rebuilt from Z, as in MeasuredCurves.
        const Complex s = sweep.S.size() == n
                              ? sweep.S[index]
                              : SFromImpedance(z, sweep.fixture, sweep.ReferenceOhm);
        const std::string name = SName(sweep.fixture);
        values = "|" + name + "| " + SignedFixedText(20 * std::log10(std::abs(s)), 2, false) +
                 " dB   phase of " + name + " " + DegreesText(PhaseDegrees(s));
        break;
    }
    case ChartView::Smith: {
        const Complex gamma = ProcedureGamma(z);
        values = "|\u0393| " + SignedFixedText(std::abs(gamma), 4, false) + " at " +
                 DegreesText(PhaseDegrees(gamma)) + "   R " + OhmText(z.real(), magnitude) +
                 "   X " + OhmText(z.imag(), magnitude);
        break;
    }
    }
    if (withName)
        values += "   (" + sweep.Name + ")";
    return {FrequencyText(sweep.Frequency.at(index), resolution), values};
}

} // namespace quarvo::sweep
