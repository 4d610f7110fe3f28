#include "sweep/plot.h"

#include "sweep/text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

namespace quarvo::sweep {

namespace {

constexpr double kMHz = 1e6;

void AddPoint(SweepCurves& curves, double frequency, Complex z, bool& broken) {
    const double phase = GammaPhaseDegrees(z);
    if (!std::isfinite(z.real()) || !std::isfinite(z.imag()) || !std::isfinite(phase)) {
        broken = true;
        return;
    }
    const double x = frequency / kMHz;
    const bool wraps = !curves.Phase.empty() && std::abs(phase - curves.Phase.back().y) > 180;
    curves.R.push_back({x, z.real(), broken});
    curves.X.push_back({x, z.imag(), broken});
    curves.Phase.push_back({x, phase, broken || wraps});
    broken = false;
}

// 1, 2 or 5 times a power of ten, at least `raw`.
double NiceStep(double raw, bool allowTwoAndHalf) {
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double mantissa : {1.0, 2.0, 2.5, 5.0, 10.0}) {
        if (mantissa == 2.5 && !allowTwoAndHalf)
            continue;
        if (mantissa * power >= raw * (1 - 1e-12))
            return mantissa * power;
    }
    return 10 * power;
}

int DecimalsOf(double step) {
    int decimals = 0;
    while (decimals < 12 && std::abs(step - std::round(step)) > 1e-9 * std::max(1.0, step)) {
        step *= 10;
        ++decimals;
    }
    return decimals;
}

bool Inside(const Sweep& sweep, double frequency) {
    return !sweep.Frequency.empty() && frequency >= sweep.Frequency.front() &&
           frequency <= sweep.Frequency.back();
}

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

} // namespace

double GammaPhaseDegrees(Complex z) {
    return std::arg(ProcedureGamma(z)) * 180 / std::numbers::pi;
}

SweepCurves MeasuredCurves(const Sweep& sweep, std::size_t first, std::size_t count) {
    SweepCurves curves;
    const std::size_t end = std::min(sweep.Frequency.size(), first + count);
    bool broken = true;
    for (std::size_t i = first; i < end; ++i)
        AddPoint(curves, sweep.Frequency[i], sweep.Z[i], broken);
    return curves;
}

SweepCurves ModelCurves(const CircuitFit& fit, PlotRange range, int steps) {
    SweepCurves curves;
    if (!fit.Ok() || steps < 1 || !(range.ToHz > range.FromHz))
        return curves;
    std::vector<double> frequencies;
    for (int i = 0; i <= steps; ++i)
        frequencies.push_back(range.FromHz + (range.ToHz - range.FromHz) * i / steps);
    for (double resonance : {fit.fs, fit.fa})
        if (resonance > range.FromHz && resonance < range.ToHz)
            frequencies.push_back(resonance);
    std::sort(frequencies.begin(), frequencies.end());
    bool broken = true;
    for (double f : frequencies)
        AddPoint(curves, f, CrystalImpedance(f, fit.Rm, fit.Lm, fit.Cm, fit.C0), broken);
    return curves;
}

PlotRange ViewRange(const SweepAnalysis& analysis, PlotView view) {
    const PlotRange whole = WholeRange(analysis.Sweeps);
    if (view == PlotView::WholeSweep)
        return whole;
    const MeasuringPoint& series = analysis.Points.Points[1];
    const double centre = series.Found ? series.Frequency : analysis.Fit.Ok() ? analysis.Fit.fs : 0;
    // The narrowest sweep that holds the resonance, as the analyser's first screenshot.
    const Sweep* holder = nullptr;
    for (const Sweep& sweep : analysis.Sweeps)
        if (Inside(sweep, centre) &&
            (holder == nullptr || sweep.Frequency.back() - sweep.Frequency.front() <
                                      holder->Frequency.back() - holder->Frequency.front()))
            holder = &sweep;
    if (holder == nullptr)
        return whole;

    const auto& points = analysis.Points.Points;
    double halfWidth = 0;
    if (points[0].Found && points[2].Found)
        halfWidth = points[2].Frequency - points[0].Frequency;
    else if (analysis.Fit.Ok() && analysis.Fit.Q > 0)
        halfWidth = 2 * analysis.Fit.fs / analysis.Fit.Q;
    const double mid = points[0].Found && points[2].Found
                           ? (points[0].Frequency + points[2].Frequency) / 2
                           : centre;
    if (!(halfWidth > 0))
        return {holder->Frequency.front(), holder->Frequency.back()};
    return {std::max(mid - halfWidth, holder->Frequency.front()),
            std::min(mid + halfWidth, holder->Frequency.back())};
}

IndexSpan PointsToDraw(const Sweep& sweep, PlotRange range) {
    const auto& f = sweep.Frequency;
    auto begin = std::lower_bound(f.begin(), f.end(), range.FromHz);
    auto end = std::upper_bound(f.begin(), f.end(), range.ToHz);
    if (begin != f.begin())
        --begin;
    if (end != f.end())
        ++end;
    if (begin >= end)
        return {};
    return {static_cast<std::size_t>(begin - f.begin()), static_cast<std::size_t>(end - begin)};
}

double LargestOhm(const std::vector<Sweep>& sweeps, PlotRange range) {
    double largest = 0;
    for (const Sweep& sweep : sweeps)
        for (std::size_t i = 0; i < sweep.Frequency.size(); ++i) {
            if (sweep.Frequency[i] < range.FromHz || sweep.Frequency[i] > range.ToHz)
                continue;
            for (double value : {sweep.Z[i].real(), sweep.Z[i].imag()})
                if (std::isfinite(value))
                    largest = std::max(largest, std::abs(value));
        }
    return largest > 0 ? largest : 1;
}

PlotScale FrequencyScale(PlotRange range) {
    const double from = range.FromHz / kMHz;
    double to = range.ToHz / kMHz;
    if (!(to > from))
        to = from + std::max(std::abs(from) * 1e-6, 1e-6);
    const double step = NiceStep((to - from) / 6, false);
    PlotScale scale;
    scale.TickStep = step;
    scale.Min = std::floor(from / step + 1e-9) * step;
    scale.Max = std::ceil(to / step - 1e-9) * step;
    scale.Decimals = DecimalsOf(step);
    return scale;
}

PlotScale OhmScale(double largest) {
    const double step = NiceStep(std::max(largest, 1e-9) / 4, true);
    return {.Min = -4 * step, .Max = 4 * step, .TickStep = step, .Decimals = DecimalsOf(step)};
}

PlotScale PhaseScale() {
    return {.Min = -180, .Max = 180, .TickStep = 45, .Decimals = 0};
}

std::size_t NearestIndex(const Sweep& sweep, double frequencyHz) {
    const auto& f = sweep.Frequency;
    const auto above = std::lower_bound(f.begin(), f.end(), frequencyHz);
    if (above == f.begin())
        return 0;
    if (above == f.end())
        return f.size() - 1;
    const auto below = above - 1;
    return static_cast<std::size_t>((frequencyHz - *below <= *above - frequencyHz ? below : above) -
                                    f.begin());
}

std::array<std::string, 2> PointReadout(const Sweep& sweep, std::size_t index, bool withName) {
    const Complex z = sweep.Z.at(index);
    std::string values = "R " + FixedText(z.real(), 1) + " ohm   X " + FixedText(z.imag(), 1) +
                         " ohm   phase " + FixedText(GammaPhaseDegrees(z), 1) + " deg";
    if (withName)
        values += "   (" + sweep.Name + ")";
    return {FixedText(sweep.Frequency.at(index) / kMHz, 6) + " MHz", values};
}

} // namespace quarvo::sweep
