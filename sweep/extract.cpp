#include "sweep/extract.h"

#include "sweep/checks.h"
#include "sweep/text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace quarvo::sweep {
namespace {

// Gamma against 50 ohm has the phase -45 deg where |Z + j50|^2 = 5000 with X < 0, and +45 deg
// where |Z - j50|^2 = 5000 with X > 0: circles of radius 50 sqrt(2) about -j50 and +j50.
constexpr double kBoundarySquared = 2 * kProcedureReferenceOhm * kProcedureReferenceOhm;
const double kLargestResistance = std::sqrt(kBoundarySquared);
constexpr int kBandPointsForFullAccuracy = 20;
// How far point 4 may lie from the fitted fa, as a share of fa - fs: the crossing of X with Rm
// lies a little off the lossless fa, another mode's lies far off.
constexpr double kParallelTolerance = 0.05;

// A cubic through the four sweep points around the interval [i, i+1] (fewer near a short sweep's
// ends), in t = (f - f[i]) / (f[i+1] - f[i]). R and X, or G and B, vary smoothly enough between
// neighbouring points for this; the phase does not.
class LocalCubic {
public:
    LocalCubic(const std::vector<double>& frequency, std::size_t i,
               const std::function<Complex(std::size_t)>& value)
        : m_f0(frequency[i]), m_step(frequency[i + 1] - frequency[i]) {
        const std::size_t n = frequency.size();
        m_count = static_cast<int>(std::min<std::size_t>(4, n));
        std::size_t first = i > 0 ? i - 1 : 0;
        first = std::min(first, n - static_cast<std::size_t>(m_count));
        for (int k = 0; k < m_count; ++k) {
            m_t[k] = (frequency[first + k] - m_f0) / m_step;
            m_v[k] = value(first + k);
        }
    }

    Complex At(double t) const {
        Complex sum = 0;
        for (int k = 0; k < m_count; ++k) {
            double weight = 1;
            for (int m = 0; m < m_count; ++m)
                if (m != k)
                    weight *= (t - m_t[m]) / (m_t[k] - m_t[m]);
            sum += weight * m_v[k];
        }
        return sum;
    }
    double Frequency(double t) const { return m_f0 + t * m_step; }
    double Step() const { return m_step; }

private:
    double m_f0, m_step;
    int m_count = 0;
    double m_t[4] = {};
    Complex m_v[4] = {};
};

// A root of g on [0, 1], where g(0) and g(1) differ in sign (or one is 0), by bisection: the
// interpolant is exact at both ends, so a root lies between them.
double Root(const std::function<double(double)>& g) {
    double lo = 0, hi = 1;
    const double gLo = g(lo);
    if (gLo == 0)
        return lo;
    const bool loNegative = gLo < 0;
    for (int iteration = 0; iteration < 80 && hi - lo > 1e-16; ++iteration) {
        const double mid = 0.5 * (lo + hi);
        const double gMid = g(mid);
        if (gMid == 0)
            return mid;
        ((gMid < 0) == loNegative ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

struct Crossing {
    std::size_t Sweep = 0;
    std::size_t Index = 0; // the crossing lies between points Index and Index + 1
    double Frequency = 0;
    Complex Z;
    double Step = 0; // the sweep's step there: how finely this sweep sees the crossing
};

// X passes from - to +: the interpolated Z's imaginary part is 0, near the series resonance where
// Z is small and smooth.
Crossing SeriesCrossing(const std::vector<Sweep>& sweeps, std::size_t s, std::size_t i) {
    const Sweep& sweep = sweeps[s];
    const LocalCubic z(sweep.Frequency, i, [&sweep](std::size_t k) { return sweep.Z[k]; });
    const double t = Root([&z](double u) { return z.At(u).imag(); });
    return {s, i, z.Frequency(t), z.At(t), z.Step()};
}

// X passes from + to -: interpolated in the admittance, which is smooth near a parallel
// resonance where the impedance peaks.
Crossing ParallelCrossing(const std::vector<Sweep>& sweeps, std::size_t s, std::size_t i) {
    const Sweep& sweep = sweeps[s];
    const LocalCubic y(sweep.Frequency, i, [&sweep](std::size_t k) { return 1.0 / sweep.Z[k]; });
    const double t = Root([&y](double u) { return y.At(u).imag(); });
    return {s, i, y.Frequency(t), 1.0 / y.At(t), y.Step()};
}

// The best crossing by `better`; when another sweep sees the same resonance more finely, that
// one's.
std::optional<Crossing>
Choose(const std::vector<Crossing>& crossings,
       const std::function<bool(const Crossing&, const Crossing&)>& better) {
    if (crossings.empty())
        return std::nullopt;
    Crossing best = *std::min_element(crossings.begin(), crossings.end(), better);
    const Crossing found = best;
    for (const Crossing& c : crossings)
        if (c.Sweep != found.Sweep &&
            std::abs(c.Frequency - found.Frequency) <= std::max(c.Step, found.Step) &&
            c.Step < best.Step)
            best = c;
    return best;
}

double Boundary(Complex z, int side) {
    const double x = z.imag() - side * kProcedureReferenceOhm;
    return z.real() * z.real() + x * x - kBoundarySquared;
}

// Point 1 (side -1, below the resonance) or point 3 (side +1, above it): where Gamma's phase is
// side * 45 deg. With R between 50 and 70.7 ohm the phase passes that value twice on each side;
// the outer crossing, where side * X > 50 ohm, is the one that continues the case R < 50 ohm.
// Walks outwards from the series resonance between points `i` and `i + 1` to the first point
// beyond the circle on the outer side.
std::string FindPhasePoint(const Sweep& sweep, std::size_t i, int side, MeasuringPoint& point) {
    const std::size_t n = sweep.Frequency.size();
    const auto outer = [&sweep, side](std::size_t k) {
        return side * sweep.Z[k].imag() > kProcedureReferenceOhm && Boundary(sweep.Z[k], side) > 0;
    };
    std::optional<std::size_t> found;
    if (side < 0) {
        for (std::size_t k = i + 1; k-- > 0;)
            if (outer(k)) {
                found = k;
                break;
            }
    } else {
        for (std::size_t k = i + 1; k < n; ++k)
            if (outer(k)) {
                found = k;
                break;
            }
    }
    const char* phase = side < 0 ? "-45\u00B0" : "+45\u00B0";
    if (!found) {
        if (side < 0)
            return "the sweep starts at " + FrequencyText(sweep.Frequency.front()) +
                   " after the phase has passed " + phase + ": lower the lower frequency";
        return "the sweep ends at " + FrequencyText(sweep.Frequency.back()) +
               " before the phase reaches " + phase + ": raise the upper frequency";
    }
    const std::size_t k = *found;
    const std::size_t inner = side < 0 ? k + 1 : k - 1;
    const std::size_t left = std::min(k, inner);
    const LocalCubic z(sweep.Frequency, left, [&sweep](std::size_t m) { return sweep.Z[m]; });
    const double t = Root([&z, side](double u) { return Boundary(z.At(u), side); });
    const Complex at = z.At(t);
    if (Boundary(sweep.Z[inner], side) > 0 || side * at.imag() <= kProcedureReferenceOhm) {
        // The phase may not reach the value at all here (R above 70.7 ohm away from the
        // resonance), or only between two points.
        const Complex nearer =
            std::abs(sweep.Z[k].imag() - side * kProcedureReferenceOhm) <
                    std::abs(sweep.Z[inner].imag() - side * kProcedureReferenceOhm)
                ? sweep.Z[k]
                : sweep.Z[inner];
        if (nearer.real() < 0)
            return std::string("the phase doesn't reach ") + phase + " between " +
                   FrequencyText(sweep.Frequency[left]) + " and " +
                   FrequencyText(sweep.Frequency[left + 1]) + ", where R is negative (" +
                   FixedText(nearer.real(), 2) +
                   " ohm), which no crystal is: the fixture or the calibration is off";
        return std::string("the phase doesn't reach ") + phase + " between " +
               FrequencyText(sweep.Frequency[left]) + " and " +
               FrequencyText(sweep.Frequency[left + 1]) + ", where R is " +
               FixedText(nearer.real(), 2) + " ohm (it must be below " +
               FixedText(kLargestResistance, 1) +
               " ohm), or the sweep is too coarse there: take more points near the resonance";
    }
    point = {true, z.Frequency(t), at.real(), at.imag()};
    return {};
}

// X and the noise it has at each point of a sweep, as the series resonance is judged; and
// -B and its noise, as the parallel resonance is, where the impedance and its noise grow without
// bound but the admittance stays small and smooth (-B changes sign with X). The noise is 0 where
// the sweep holds no S (made from impedances).
struct SignedNoise {
    std::vector<double> Value, Sigma;
};

SignedNoise Judged(const Sweep& sweep, bool parallel) {
    const std::size_t n = sweep.Frequency.size();
    SignedNoise judged{std::vector<double>(n), std::vector<double>(n, 0.0)};
    for (std::size_t i = 0; i < n; ++i)
        judged.Value[i] = parallel ? -(1.0 / sweep.Z[i]).imag() : sweep.Z[i].imag();
    if (sweep.S.size() != n || n < 4)
        return judged;
    // The sweep's own noise, without the fit's floor: a file written without noise has its
    // crossings where the model puts them, however small the values.
    const double noise = detail::SweepNoise(sweep) / std::sqrt(2.0);
    const double r0 = sweep.ReferenceOhm;
    for (std::size_t i = 0; i < n; ++i) {
        const Complex s = sweep.S[i];
        const bool reflection = sweep.fixture == Fixture::Reflection;
        // |dZ/dS|, or |dY/dS|, of the fixture's conversion.
        const double slope =
            parallel
                ? (reflection ? 2 / (r0 * std::norm(1.0 + s)) : 1 / (2 * r0 * std::norm(1.0 - s)))
                : (reflection ? 2 * r0 / std::norm(1.0 - s) : 2 * r0 / std::norm(s));
        judged.Sigma[i] = slope * noise;
    }
    return judged;
}

// A sign change between points i and i + 1 that the noise can't have made: the value stands out
// of its noise, on the side it comes from, within a few points before, and on the other side
// within a few points after.
bool Significant(const SignedNoise& judged, std::size_t i, int before) {
    constexpr std::size_t kReach = 8;
    const std::size_t n = judged.Value.size();
    const auto beyond = [&](std::size_t k, int sign) {
        return sign * judged.Value[k] > 3 * judged.Sigma[k];
    };
    bool from = false, to = false;
    for (std::size_t k = i + 1; k-- > (i >= kReach ? i - kReach : 0) && !from;)
        from = beyond(k, before);
    for (std::size_t k = i + 1; k < std::min(n, i + 1 + kReach) && !to; ++k)
        to = beyond(k, -before);
    return from && to;
}

void AddError(Extraction& extraction, const std::string& message) {
    if (message.empty())
        return;
    if (!extraction.Error.empty())
        extraction.Error += "; ";
    extraction.Error += message;
}

} // namespace

TMeasuringPoints Extraction::MeasuringPoints() const {
    TMeasuringPoints points;
    points.fLow = Points[0].Frequency / 1e6;
    points.fHi = Points[2].Frequency / 1e6;
    points.Rs0 = Points[1].R;
    points.fs = Points[1].Frequency / 1e6;
    points.fa = Points[3].Frequency / 1e6;
    return points;
}

namespace {

// Every crossing of X in every sweep, those that stand out of the noise apart from those that
// don't; the frequencies swept.
struct Crossings {
    std::vector<Crossing> Series, Parallel, NoiseSeries, NoiseParallel;
    double Lowest = INFINITY, Highest = -INFINITY;
};

Crossings FindCrossings(const std::vector<Sweep>& sweeps) {
    Crossings all;
    for (std::size_t s = 0; s < sweeps.size(); ++s) {
        const Sweep& sweep = sweeps[s];
        const std::size_t n = sweep.Frequency.size();
        if (n == 0)
            continue;
        all.Lowest = std::min(all.Lowest, sweep.Frequency.front());
        all.Highest = std::max(all.Highest, sweep.Frequency[n - 1]);
        const SignedNoise reactance = Judged(sweep, false), susceptance = Judged(sweep, true);
        for (std::size_t i = 0; i + 1 < n; ++i) {
            const double x0 = sweep.Z[i].imag(), x1 = sweep.Z[i + 1].imag();
            if (x0 < 0 && x1 >= 0)
                (Significant(reactance, i, -1) ? all.Series : all.NoiseSeries)
                    .push_back(SeriesCrossing(sweeps, s, i));
            else if (x0 > 0 && x1 <= 0)
                // The parallel resonance turns slowly in a noisy sweep and is read, as on the
                // analyser's screen, also where its noise blurs it; a clear crossing comes first.
                (Significant(susceptance, i, +1) ? all.Parallel : all.NoiseParallel)
                    .push_back(ParallelCrossing(sweeps, s, i));
        }
    }
    return all;
}

// Why there is no series resonance to read: the fixture, the noise, a resistance too large
// against C0, or a sweep beside it.
std::string NoSeriesResonance(const Crossings& all, const ExtractionHints& hints) {
    const std::string range =
        "between " + FrequencyText(all.Lowest) + " and " + FrequencyText(all.Highest);
    if (!hints.FixtureCause.empty())
        return "the reactance X never passes from - to + " + range +
               " as a crystal's does: the data fit no crystal in this fixture (" +
               hints.FixtureCause + "), so its four points can't be read";
    if (!all.NoiseSeries.empty())
        return "the reactance X passes from - to + only within its noise (as at " +
               FrequencyText(all.NoiseSeries.front().Frequency) + ", where R is " +
               GeneralText(all.NoiseSeries.front().Z.real(), 4) +
               " ohm of noise): no series resonance stands out of the noise " + range +
               "; lower the noise (a narrower IF bandwidth, averaging) or move the sweep onto "
               "the resonance";
    if (hints.ResonanceHz >= all.Lowest && hints.ResonanceHz <= all.Highest)
        return "the reactance X stays negative through the resonance at " +
               FrequencyText(hints.ResonanceHz) +
               ": its resistance is too large against C0 for X to pass from - to + (2 w C0 Rm "
               "above 1), so points 1 to 3 don't exist for this crystal; the fitted circuit holds";
    return "the reactance X never passes from - to + " + range +
           ", so the series resonance (point 2) is not in the sweep: move the sweep onto it";
}

// Point 4 above fs: the parallel resonance has the largest R of the crossings from + to - near
// the fitted fa, clear ones first; of crossings the noise blurs, the one nearest the fitted fa,
// as the noise makes them anywhere near it. Where there is none, why: another mode's crossing,
// a reflection beyond 1 (the calibration), or the sweep's end.
void ParallelResonance(const std::vector<Sweep>& sweeps, const Crossings& all, const Crossing& fs,
                       const ExtractionHints& hints, Extraction& extraction) {
    // With the fitted fa known, a crossing far from it belongs to another mode, however clear:
    // with fa beyond the sweep's end a spur's is the only one, and its C0 would be many times
    // too large.
    const bool guided = hints.ParallelHz > 0 && hints.ResonanceHz > 0;
    const auto nearFit = [&](const Crossing& c) {
        return !guided ||
               std::abs(c.Frequency - hints.ParallelHz) <=
                   kParallelTolerance * (hints.ParallelHz - hints.ResonanceHz) + 2 * c.Step;
    };
    std::vector<Crossing> above;
    std::optional<Crossing> elsewhere; // the clear crossing of another mode, the largest R
    bool blurred = false;
    for (const std::vector<Crossing>* crossings : {&all.Parallel, &all.NoiseParallel}) {
        for (const Crossing& c : *crossings)
            if (c.Frequency > fs.Frequency && c.Z.real() > 0) {
                if (nearFit(c))
                    above.push_back(c);
                else if (!blurred && (!elsewhere || c.Z.real() > elsewhere->Z.real()))
                    elsewhere = c;
            }
        if (!above.empty())
            break;
        blurred = true;
    }
    if (const auto fa = Choose(above, [&](const Crossing& a, const Crossing& b) {
            if (blurred && guided)
                return std::abs(a.Frequency - hints.ParallelHz) <
                       std::abs(b.Frequency - hints.ParallelHz);
            return a.Z.real() > b.Z.real();
        })) {
        extraction.Points[3] = {true, fa->Frequency, fa->Z.real(), fa->Z.imag()};
        return;
    }
    std::string fitted =
        guided ? ", which the fit puts at " + FrequencyText(hints.ParallelHz) : std::string();
    if (guided && FrequencyText(hints.CrystalParallelHz) != FrequencyText(hints.ParallelHz))
        fitted += " (the other modes move it from the crystal's own fa, " +
                  FrequencyText(hints.CrystalParallelHz) + ")";
    if (guided && hints.ParallelHz > all.Highest) {
        AddError(extraction, "the sweep ends at " + FrequencyText(all.Highest) +
                                 " before the parallel resonance (point 4)" + fitted +
                                 (elsewhere ? "; X passes from + to - at " +
                                                  FrequencyText(elsewhere->Frequency) +
                                                  " for another resonance, not the crystal's"
                                            : std::string()) +
                                 ": raise the upper frequency");
        return;
    }
    if (elsewhere) {
        AddError(extraction, "X passes from + to - at " + FrequencyText(elsewhere->Frequency) +
                                 " for another resonance, not at the parallel resonance (point 4)" +
                                 fitted + ", so point 4 can't be read; the fitted circuit holds");
        return;
    }
    if (guided && !all.NoiseParallel.empty()) {
        AddError(extraction, "X passes from + to - only within its noise, and not near the "
                             "parallel resonance (point 4)" +
                                 fitted + ", so point 4 can't be read; the fitted circuit holds");
        return;
    }
    for (const Sweep& sweep : sweeps)
        if (sweep.S.size() == sweep.Frequency.size() && sweep.S.size() >= 4)
            if (auto evidence = detail::FixtureFault(sweep, detail::SweepNoise(sweep));
                evidence && !evidence->Throughout && evidence->ToHz > fs.Frequency) {
                AddError(extraction, "X doesn't pass from + to - as a crystal's does at the "
                                     "parallel resonance (point 4): " +
                                         evidence->Cause);
                return;
            }
    AddError(extraction, "the sweep ends at " + FrequencyText(all.Highest) +
                             " before X passes from + to - at the parallel resonance (point 4): "
                             "raise the upper frequency");
}

// Points 1 and 3 from the sweep that holds the resonance finest; should that one miss a point,
// from another sweep over the same resonance, and else the finest's message. Gives the sweeps
// they came from.
std::vector<std::size_t> PhasePoints(const std::vector<Sweep>& sweeps, const Crossings& all,
                                     const Crossing& fs, Extraction& extraction) {
    std::vector<std::size_t> from;
    if (fs.Z.real() >= kLargestResistance) {
        AddError(extraction,
                 "the series resistance is " + FixedText(fs.Z.real(), 2) + " ohm at " +
                     FrequencyText(fs.Frequency) +
                     "; the phase reaches -45\u00B0 and +45\u00B0 only below " +
                     FixedText(kLargestResistance, 1) +
                     " ohm (50 ohm times the square root of 2), so points 1 and 3 don't exist for "
                     "this crystal");
        return from;
    }
    std::vector<Crossing> holders{fs};
    for (const Crossing& c : all.Series)
        if (c.Sweep != fs.Sweep &&
            std::abs(c.Frequency - fs.Frequency) <= std::max(c.Step, fs.Step))
            holders.push_back(c);
    std::stable_sort(holders.begin(), holders.end(),
                     [](const Crossing& a, const Crossing& b) { return a.Step < b.Step; });
    for (const int side : {-1, +1}) {
        MeasuringPoint& point = extraction.Points[side < 0 ? 0 : 2];
        std::string first;
        for (const Crossing& holder : holders) {
            const std::string message =
                FindPhasePoint(sweeps[holder.Sweep], holder.Index, side, point);
            if (message.empty()) {
                from.push_back(holder.Sweep);
                break;
            }
            if (first.empty())
                first = message;
        }
        if (!point.Found)
            AddError(extraction, first);
    }
    return from;
}

// The coarser of the sweeps that gave points 1 and 3 sets the accuracy.
void WarnOfACoarseBand(const std::vector<Sweep>& sweeps, const std::vector<std::size_t>& from,
                       Extraction& extraction) {
    if (!extraction.Points[0].Found || !extraction.Points[2].Found)
        return;
    std::ptrdiff_t inBand = PTRDIFF_MAX;
    for (const std::size_t s : from)
        inBand = std::min(inBand, std::count_if(sweeps[s].Frequency.begin(),
                                                sweeps[s].Frequency.end(), [&](double f) {
                                                    return f >= extraction.Points[0].Frequency &&
                                                           f <= extraction.Points[2].Frequency;
                                                }));
    if (inBand < kBandPointsForFullAccuracy)
        extraction.Warnings.push_back(
            "only " + std::to_string(inBand) +
            " sweep points lie between the -45\u00B0 and +45\u00B0 points; with fewer than " +
            std::to_string(kBandPointsForFullAccuracy) +
            " the results are less accurate: narrow the sweep or take more points");
}

} // namespace

Extraction ExtractMeasuringPoints(const std::vector<Sweep>& sweeps, const ExtractionHints& hints) {
    Extraction extraction;
    for (const Sweep& sweep : sweeps)
        if (sweep.Z.size() != sweep.Frequency.size()) {
            extraction.Error = sweep.Name + " holds " + std::to_string(sweep.Frequency.size()) +
                               " frequencies but " + std::to_string(sweep.Z.size()) + " impedances";
            return extraction;
        }
    const Crossings all = FindCrossings(sweeps);
    if (!std::isfinite(all.Lowest)) {
        extraction.Error = "the sweep holds no points";
        return extraction;
    }

    // Point 2: of the series resonances in the sweep, the one the fit found, else the main one,
    // the smallest |Z|.
    const auto seriesResonance = Choose(all.Series, [&hints](const Crossing& a, const Crossing& b) {
        if (hints.ResonanceHz > 0)
            return std::abs(a.Frequency - hints.ResonanceHz) <
                   std::abs(b.Frequency - hints.ResonanceHz);
        return std::abs(a.Z) < std::abs(b.Z);
    });
    if (!seriesResonance) {
        extraction.Error = NoSeriesResonance(all, hints);
        return extraction;
    }
    const Crossing& fs = *seriesResonance;
    extraction.Points[1] = {true, fs.Frequency, fs.Z.real(), fs.Z.imag()};
    const std::vector<std::size_t> phaseSweeps = PhasePoints(sweeps, all, fs, extraction);
    ParallelResonance(sweeps, all, fs, hints, extraction);
    WarnOfACoarseBand(sweeps, phaseSweeps, extraction);
    // Data no crystal in the fixture gives miss points for that reason first.
    if (!extraction.Ok() && !hints.FixtureCause.empty())
        extraction.Error =
            "the data fit no crystal in this fixture (" + hints.FixtureCause +
            "), so its four points can't be read as a crystal's: " + extraction.Error;
    return extraction;
}

} // namespace quarvo::sweep
