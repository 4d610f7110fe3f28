#include "sweep/fit.h"

#include "sweep/portable_math.h"
#include "sweep/text.h"

#include <Eigen/Dense>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>

namespace quarvo::sweep {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr Complex kJ{0, 1};

// 1 / z without the library's general complex division, which guards against overflow the
// values here never come near and costs more than the rest of a point's arithmetic.
Complex Reciprocal(Complex z) {
    const double inverseNorm = 1 / (z.real() * z.real() + z.imag() * z.imag());
    return {z.real() * inverseNorm, -z.imag() * inverseNorm};
}

// One measured point, with its sweep's fixture and reference.
struct FitPoint {
    double frequency = 0;
    Complex s;
    bool series = false;
    double referenceOhm = 50;
};

// S of the crystal's admittance y in a point's fixture. Written in y so that the parallel
// resonance, where Z grows without bound, stays finite:
//   reflection  S = (1 - R0 y) / (1 + R0 y)
//   series      S = 2 R0 y / (1 + 2 R0 y)
Complex SFromAdmittance(Complex y, const FitPoint& point) {
    if (point.series)
        return 2.0 * point.referenceOhm * y * Reciprocal(1.0 + 2.0 * point.referenceOhm * y);
    return (1.0 - point.referenceOhm * y) * Reciprocal(1.0 + point.referenceOhm * y);
}

Complex AdmittanceFromS(const FitPoint& point) {
    if (point.series)
        return point.s * Reciprocal(2.0 * point.referenceOhm * (1.0 - point.s));
    return (1.0 - point.s) * Reciprocal(point.referenceOhm * (1.0 + point.s));
}

// The circuit in the quantities the solver moves; Cm = 1 / (ws^2 Lm) follows. fs, Lm and Rm act
// almost independently on the sweep: the place of the resonance, its width and the diameter of
// its admittance circle. C0 shifts the circle along the susceptance axis.
struct Circuit {
    double fs = 0, Rm = 0, Lm = 0, C0 = 0;
};

// X = w Lm - 1 / (w Cm) = 2 pi Lm (f - fs)(f + fs) / f, formed from f - fs so that it keeps its
// digits at resonance, where w Lm is Q times Rm.
double MotionalReactance(double frequency, double fs, double Lm) {
    return kTwoPi * Lm * (frequency - fs) * (frequency + fs) / frequency;
}

Complex MotionalAdmittance(double frequency, const Circuit& c) {
    return Reciprocal(Complex(c.Rm, MotionalReactance(frequency, c.fs, c.Lm)));
}

Complex ShuntAdmittance(double frequency, const Circuit& c) {
    return kJ * (kTwoPi * frequency * c.C0);
}

// The unknowns of the solver are scaled to be 1 at the starting estimate (primed), so that one
// relative step tolerance means the same for each: x0 = fs / fs', x1 = 1 + ln(Rm / Rm'),
// x2 = 1 + ln(Lm / Lm'), x3 = 1 + ln(C0 / C0'). The logarithms keep Rm, Lm and C0 positive.
using Unknowns = Eigen::Vector4d;

Circuit CircuitAt(const Circuit& start, const Unknowns& x) {
    // Exp gives the same bits on every system, so the fit does.
    return {start.fs * x[0], start.Rm * portable::Exp(x[1] - 1), start.Lm * portable::Exp(x[2] - 1),
            start.C0 * portable::Exp(x[3] - 1)};
}

// The residual S model - S measured of one point, and optionally its derivatives by the unknowns.
Complex PointResidual(const FitPoint& p, const Circuit& c, double fsScale,
                      std::array<Complex, 4>* derivatives) {
    const double X = MotionalReactance(p.frequency, c.fs, c.Lm);
    const Complex ym = Reciprocal(Complex(c.Rm, X));
    const Complex yc0 = ShuntAdmittance(p.frequency, c);
    const double r0 = p.series ? 2 * p.referenceOhm : p.referenceOhm;
    const Complex d = Reciprocal(1.0 + r0 * (ym + yc0));
    // Reflection: S = (1 - R0 y) / (1 + R0 y) = 2 d - 1; series: S = 2 R0 y / (1 + 2 R0 y) = 1 - d.
    const Complex s = p.series ? 1.0 - d : 2.0 * d - 1.0; // SFromAdmittance, shortened
    if (derivatives != nullptr) {
        const Complex slope = (p.series ? r0 : -2 * r0) * d * d; // dS/dy
        const Complex byZm = -slope * ym * ym;                   // dS/dZm
        (*derivatives)[0] = byZm * kJ * (-2 * kTwoPi * c.Lm * c.fs / p.frequency) * fsScale;
        (*derivatives)[1] = byZm * c.Rm;
        (*derivatives)[2] = byZm * kJ * X; // Lm dX/dLm = X
        (*derivatives)[3] = slope * yc0;
    }
    return s - p.s;
}

double Cost(const std::vector<FitPoint>& points, const Circuit& start, const Unknowns& x) {
    const Circuit c = CircuitAt(start, x);
    double sum = 0;
    for (const FitPoint& p : points)
        sum += std::norm(PointResidual(p, c, start.fs, nullptr));
    return sum;
}

struct Refinement {
    Circuit circuit;
    double cost = 0;
    bool converged = false;
    int iterations = 0;
};

// Levenberg-Marquardt on the sum of |S model - S measured|^2, with Marquardt's scaling by the
// diagonal of J^T J. With four unknowns the step is solved on the 4 x 4 normal equations,
// accumulated in one pass over the points: Eigen's LevenbergMarquardt module copies the whole
// 8,000 x 4 Jacobian of a 4,001-point sweep several times per step, and with it such a fit took
// 7 ms of the 5 it may. The unknowns are nearly independent (place, width, height of the resonance
// and the offset of C0), so squaring the condition number costs nothing that the next step does not
// recover; the minimum itself is where the gradient, summed exactly, vanishes.
Refinement Refine(const std::vector<FitPoint>& points, const Circuit& start) {
    constexpr int kMaxIterations = 100;
    constexpr double kStepTolerance = 1e-11; // on the scaled unknowns, all near 1
    Unknowns x = Unknowns::Ones();
    double cost = Cost(points, start, x);
    double lambda = 1e-3;
    Refinement result;
    for (; result.iterations < kMaxIterations; ++result.iterations) {
        Eigen::Matrix4d jtj = Eigen::Matrix4d::Zero();
        Eigen::Vector4d jtr = Eigen::Vector4d::Zero();
        const Circuit c = CircuitAt(start, x);
        std::array<Complex, 4> d;
        for (const FitPoint& p : points) {
            const Complex r = PointResidual(p, c, start.fs, &d);
            for (int k = 0; k < 4; ++k) {
                jtr[k] += d[k].real() * r.real() + d[k].imag() * r.imag();
                for (int l = 0; l <= k; ++l)
                    jtj(k, l) += d[k].real() * d[l].real() + d[k].imag() * d[l].imag();
            }
        }
        jtj = jtj.selfadjointView<Eigen::Lower>();
        for (;;) {
            Eigen::Matrix4d damped = jtj;
            damped.diagonal() *= 1 + lambda;
            const Unknowns step = damped.ldlt().solve(-jtr);
            const Unknowns next = x + step;
            const double nextCost = step.allFinite() ? Cost(points, start, next) : cost * 2;
            if (nextCost <= cost) {
                const bool small = step.cwiseAbs().maxCoeff() <= kStepTolerance;
                x = next;
                cost = nextCost;
                lambda = std::max(lambda / 10, 1e-12);
                if (small) {
                    result.converged = true;
                    result.circuit = CircuitAt(start, x);
                    result.cost = cost;
                    return result;
                }
                break;
            }
            lambda *= 10;
            // Not even a short step downhill lowers the cost: a minimum to rounding.
            if (lambda > 1e10 || !std::isfinite(nextCost)) {
                result.converged = lambda > 1e10;
                result.circuit = CircuitAt(start, x);
                result.cost = cost;
                return result;
            }
        }
    }
    result.circuit = CircuitAt(start, x);
    result.cost = cost;
    return result;
}

std::string CheckSweep(const Sweep& sweep) {
    const std::string name = sweep.Name.empty() ? "the sweep" : sweep.Name;
    const std::size_t n = sweep.Frequency.size();
    if (sweep.S.size() != n)
        return name + ": its frequency and S-parameter lists differ in length";
    if (n < static_cast<std::size_t>(kMinimumFitPoints))
        return name + ": " + std::to_string(n) + " points are too few for a fit (at least " +
               std::to_string(kMinimumFitPoints) + ")";
    if (!(sweep.ReferenceOhm > 0) || !std::isfinite(sweep.ReferenceOhm))
        return name + ": the reference resistance is not a positive number";
    for (std::size_t i = 0; i < n; ++i) {
        const double f = sweep.Frequency[i];
        if (!std::isfinite(f) || !std::isfinite(sweep.S[i].real()) ||
            !std::isfinite(sweep.S[i].imag()))
            return name + ": point " + std::to_string(i + 1) + " is not a finite number";
        if (!(f > 0))
            return name + ": point " + std::to_string(i + 1) +
                   " has a frequency that is not positive";
        if (i > 0 && !(f > sweep.Frequency[i - 1]))
            return name + ": the frequencies do not increase at point " + std::to_string(i + 1);
    }
    return {};
}

// The rms noise of S along one sweep. Each second difference, weighted for uneven steps,
// cancels whatever is straight between three neighbours and is normalised so that white
// complex noise of rms sigma gives differences of rms sigma. The magnitude of such a difference
// is then Rayleigh distributed with median sigma sqrt(ln 2); the median ignores the few points
// where the resonance bends S sharply.
double SweepNoise(const Sweep& sweep) {
    std::vector<double> d; // squared magnitudes: the median is the same
    d.reserve(sweep.Frequency.size());
    for (std::size_t i = 1; i + 1 < sweep.Frequency.size(); ++i) {
        const double h1 = sweep.Frequency[i] - sweep.Frequency[i - 1];
        const double h2 = sweep.Frequency[i + 1] - sweep.Frequency[i];
        const double norm = h1 * h1 + h2 * h2 + (h1 + h2) * (h1 + h2);
        d.push_back(std::norm(h2 * sweep.S[i - 1] - (h1 + h2) * sweep.S[i] + h1 * sweep.S[i + 1]) /
                    norm);
    }
    auto middle = d.begin() + static_cast<std::ptrdiff_t>(d.size() / 2);
    std::nth_element(d.begin(), middle, d.end());
    return std::sqrt(*middle / std::numbers::ln2);
}

// The largest change of S that the circuit's motional branch makes at any point: how far its
// resonance stands out of the noise.
double StrongestResonance(const std::vector<FitPoint>& points, const Circuit& c) {
    double strongest = 0; // squared, until the end
    for (const FitPoint& p : points) {
        const Complex shunt = ShuntAdmittance(p.frequency, c);
        strongest = std::max(
            strongest, std::norm(SFromAdmittance(shunt + MotionalAdmittance(p.frequency, c), p) -
                                 SFromAdmittance(shunt, p)));
    }
    return std::sqrt(strongest);
}

std::string NoResonanceAboveNoise(double strongest, double noise) {
    return "no resonance in the sweep: the strongest one found changes S by at most " +
           GeneralText(strongest, 3) + ", less than " + GeneralText(kResonanceSignificance, 3) +
           " times the sweep's noise of " + GeneralText(noise, 3);
}

struct StartEstimate {
    Circuit circuit;
    std::string Error;
};

// The starting estimate, from the admittance Y = G + jB of the points in frequency order. G is
// the motional branch's alone (C0 adds only susceptance): G = Rm / (Rm^2 + X^2) with
// X ~ 4 pi Lm (f - fs) near the resonance. So 1/G is a parabola in f, Rm + X^2 / Rm, whose vertex
// gives fs and Rm and whose curvature gives Lm; it is fitted to the points above half the peak
// conductance, which a sweep fine enough for the fit has plenty of. C0 then follows from the
// susceptance left over by the motional branch, B - Bm = w C0, as the median over the points
// away from the resonance. This lands within a fraction of a bandwidth of fs, also for the
// tuning fork's Q of some 10^5, which the refinement alone would not find from afar.
StartEstimate EstimateStart(const std::vector<FitPoint>& sorted) {
    const std::size_t n = sorted.size();
    std::vector<Complex> y(n);
    std::vector<double> g(n); // -inf where S sits at the pole of the conversion
    std::size_t peak = 0;
    for (std::size_t i = 0; i < n; ++i) {
        y[i] = AdmittanceFromS(sorted[i]);
        const bool finite = std::isfinite(y[i].real()) && std::isfinite(y[i].imag());
        g[i] = finite ? y[i].real() : -std::numeric_limits<double>::infinity();
        if (g[i] > g[peak])
            peak = i;
    }
    const double peakG = g[peak];
    if (!(peakG > 0))
        return {{}, "no resonance in the sweep: the crystal's conductance shows no peak"};
    if (peak == 0 || peak + 1 == n)
        return {{},
                "no resonance in the sweep: the crystal's conductance is largest at its end, at " +
                    MHzText(sorted[peak].frequency) + "; the sweep must hold the series resonance"};

    std::size_t first = peak, last = peak;
    while (first > 0 && g[first - 1] > peakG / 2)
        --first;
    while (last + 1 < n && g[last + 1] > peakG / 2)
        ++last;
    if (last - first < 2) {
        first = peak - 1;
        last = peak + 1;
    }
    const double fPeak = sorted[peak].frequency;
    const double width =
        std::max(fPeak - sorted[first].frequency, sorted[last].frequency - fPeak); // > 0
    const auto m = static_cast<Eigen::Index>(last - first + 1);
    Eigen::MatrixXd a(m, 3);
    Eigen::VectorXd b(m);
    for (Eigen::Index k = 0; k < m; ++k) {
        const std::size_t i = first + static_cast<std::size_t>(k);
        const double t = (sorted[i].frequency - fPeak) / width;
        a.row(k) << 1, t, t * t;
        b[k] = 1 / g[i];
    }
    const Eigen::Vector3d c = a.householderQr().solve(b);
    Circuit start;
    const double vertex = -c[1] / (2 * c[2]);
    const double vertexValue = c[0] - c[1] * c[1] / (4 * c[2]);
    if (c[2] > 0 && vertexValue > 0 && std::abs(vertex) <= 1) {
        start.fs = fPeak + vertex * width;
        start.Rm = vertexValue;
        start.Lm = std::sqrt(c[2] * start.Rm) / (2 * kTwoPi * width);
    } else {
        // Too few or too noisy points for the parabola: the peak and the band's edges.
        start.fs = fPeak;
        start.Rm = 1 / peakG;
        start.Lm = start.Rm / (kTwoPi * (sorted[last].frequency - sorted[first].frequency));
    }

    std::vector<double> c0;
    for (std::size_t i = 0; i < n; ++i) {
        const double X = MotionalReactance(sorted[i].frequency, start.fs, start.Lm);
        if (std::abs(X) >= 3 * start.Rm && std::isfinite(g[i]))
            c0.push_back((y[i].imag() + X / (start.Rm * start.Rm + X * X)) /
                         (kTwoPi * sorted[i].frequency));
    }
    const double omegaS = kTwoPi * start.fs;
    const double Cm = 1 / (omegaS * omegaS * start.Lm);
    start.C0 = 0;
    if (c0.size() >= 3) {
        auto middle = c0.begin() + static_cast<std::ptrdiff_t>(c0.size() / 2);
        std::nth_element(c0.begin(), middle, c0.end());
        start.C0 = *middle;
    }
    if (!(start.C0 > 0))
        start.C0 = 250 * Cm; // a typical capacitance ratio, when the sweep shows little of C0
    if (!std::isfinite(start.Rm) || !std::isfinite(start.Lm) || !(start.Lm > 0) ||
        !std::isfinite(start.C0))
        return {{}, "no resonance in the sweep: the crystal's conductance shows no peak"};
    return {start, {}};
}

} // namespace

Complex CrystalImpedance(double frequency, double Rm, double Lm, double Cm, double C0) {
    const double omega = kTwoPi * frequency;
    const Complex motional(Rm, omega * Lm - 1 / (omega * Cm));
    return 1.0 / (1.0 / motional + kJ * (omega * C0));
}

std::string CircuitFit::Verdict() const {
    if (Findings.empty())
        return "ok";
    std::string verdict;
    for (const Note& finding : Findings)
        verdict += (verdict.empty() ? "" : ",") + finding.Keyword;
    return verdict;
}

CircuitFit FitCrystal(const std::vector<Sweep>& sweeps, const FitOptions& /*options*/) {
    CircuitFit fit;
    if (sweeps.empty()) {
        fit.Error = "no sweep to fit";
        return fit;
    }
    std::vector<FitPoint> points;
    std::size_t total = 0;
    for (const Sweep& sweep : sweeps)
        total += sweep.Frequency.size();
    points.reserve(total);
    double noisePower = 0;
    for (const Sweep& sweep : sweeps) {
        fit.Error = CheckSweep(sweep);
        if (!fit.Error.empty())
            return fit;
        const double noise = SweepNoise(sweep);
        noisePower += noise * noise * static_cast<double>(sweep.Frequency.size());
        for (std::size_t i = 0; i < sweep.Frequency.size(); ++i)
            points.push_back({sweep.Frequency[i], sweep.S[i], sweep.fixture == Fixture::Series,
                              sweep.ReferenceOhm});
    }
    fit.Noise = std::sqrt(noisePower / static_cast<double>(points.size()));

    if (sweeps.size() > 1)
        std::stable_sort(points.begin(), points.end(), [](const FitPoint& a, const FitPoint& b) {
            return a.frequency < b.frequency;
        });
    const StartEstimate start = EstimateStart(points);
    if (!start.Error.empty()) {
        fit.Error = start.Error;
        return fit;
    }

    // Noise shaped by chance into a peak is no resonance, and the solver would wander on it.
    const double noise = std::max(fit.Noise, kNoiseFloor);
    const double startStrength = StrongestResonance(points, start.circuit);
    if (!(startStrength >= kResonanceSignificance * noise)) {
        fit.Error = NoResonanceAboveNoise(startStrength, noise);
        return fit;
    }

    const Refinement refined = Refine(points, start.circuit);
    const Circuit& c = refined.circuit;
    fit.Iterations = refined.iterations;
    fit.Residual = std::sqrt(refined.cost / static_cast<double>(points.size()));
    if (!refined.converged || !std::isfinite(fit.Residual) || !std::isfinite(c.fs) ||
        !std::isfinite(c.Rm) || !std::isfinite(c.Lm) || !std::isfinite(c.C0)) {
        fit.Error = "the fit did not converge";
        fit.Status = FitStatus::NotConverged;
        return fit;
    }

    const double bandwidth = c.Rm / (kTwoPi * c.Lm);
    int bandPoints = 0;
    for (const FitPoint& p : points)
        if (std::abs(p.frequency - c.fs) <= bandwidth / 2)
            ++bandPoints;
    const double strongest = StrongestResonance(points, c);
    if (c.fs < points.front().frequency || c.fs > points.back().frequency)
        fit.Error = "no resonance in the sweep: the fitted series resonance, " + MHzText(c.fs) +
                    ", lies outside the swept range";
    else if (strongest < kResonanceSignificance * noise)
        fit.Error = NoResonanceAboveNoise(strongest, noise);
    else if (bandPoints < kMinimumBandPoints)
        fit.Error = "the sweep is too coarse for a fit: " + std::to_string(bandPoints) +
                    " of its points within the resonance's bandwidth of " +
                    GeneralText(bandwidth, 4) + " Hz, at least " +
                    std::to_string(kMinimumBandPoints) + " needed: add points or narrow the sweep";
    else if (fit.Residual > kResidualLimit * noise)
        fit.Error = "the sweep is not one crystal resonance: the fitted circuit leaves an rms "
                    "residual in S of " +
                    GeneralText(fit.Residual, 3) + ", " + GeneralText(fit.Residual / noise, 3) +
                    " times the sweep's noise of " + GeneralText(noise, 3) + " (at most " +
                    GeneralText(kResidualLimit, 3) + " times)";
    if (!fit.Error.empty()) {
        fit.Status = FitStatus::NoResonance;
        return fit;
    }

    fit.Status = FitStatus::Ok;
    fit.Rm = c.Rm;
    fit.Lm = c.Lm;
    fit.C0 = c.C0;
    fit.fs = c.fs;
    const double omegaS = kTwoPi * c.fs;
    fit.Cm = 1 / (omegaS * omegaS * c.Lm);
    fit.fa = c.fs * std::sqrt(1 + fit.Cm / c.C0);
    fit.Q = omegaS * c.Lm / c.Rm;
    return fit;
}

} // namespace quarvo::sweep
