#include "sweep/fit_model.h"

#include "sweep/portable_math.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quarvo::sweep::detail {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr Complex kJ{0, 1};

// 1 / z without the library's general complex division, which guards against overflow the
// values here never come near and costs more than the rest of a point's arithmetic.
Complex Reciprocal(Complex z) {
    const double inverseNorm = 1 / (z.real() * z.real() + z.imag() * z.imag());
    return {z.real() * inverseNorm, -z.imag() * inverseNorm};
}

// Adds one residual's derivatives to the normal equations: only the lower triangle, which
// Finish mirrors.
void Accumulate(NormalEquations& normal, const Complex* d, int n, Complex r) {
    for (int k = 0; k < n; ++k) {
        normal.Jtr[k] += d[k].real() * r.real() + d[k].imag() * r.imag();
        for (int l = 0; l <= k; ++l)
            normal.JtJ(k, l) += d[k].real() * d[l].real() + d[k].imag() * d[l].imag();
    }
}

void Clear(NormalEquations& normal, int n) {
    normal.JtJ.setZero(n, n);
    normal.Jtr.setZero(n);
}

void Finish(NormalEquations& normal) {
    normal.JtJ = normal.JtJ.selfadjointView<Eigen::Lower>();
}

} // namespace

double MotionalReactance(double frequency, double fs, double Lm) {
    return kTwoPi * Lm * (frequency - fs) * (frequency + fs) / frequency;
}

// Written in y so that the parallel resonance, where Z grows without bound, stays finite:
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

Complex CircuitAdmittance(const Circuit& circuit, double frequency) {
    Complex y = kJ * (kTwoPi * frequency * circuit.C0);
    for (int k = 0; k < circuit.Count; ++k) {
        const Branch& b = circuit.Branches[k];
        y += Reciprocal(Complex(b.Rm, MotionalReactance(frequency, b.fs, b.Lm)));
    }
    return y;
}

Circuit CrystalModel::At(const Vector& x) const {
    // Exp gives the same bits on every system, so the fit does.
    Circuit c = m_start;
    for (int k = 0; k < c.Count; ++k) {
        const Branch& s = m_start.Branches[k];
        c.Branches[k] = {s.fs * x[3 * k], s.Rm * portable::Exp(x[3 * k + 1] - 1),
                         s.Lm * portable::Exp(x[3 * k + 2] - 1)};
    }
    c.C0 = m_start.C0 * portable::Exp(x[3 * c.Count] - 1);
    return c;
}

namespace {

// The crystal model's cost and normal equations with the number of branches known to the
// compiler, which unrolls the accumulation of the small normal equations.
// Written out in real arithmetic: this loop is most of a fit's time, and std::complex's
// products carry checks for infinities that the values here never reach.
template <int Branches>
double EvaluateCrystal(const std::vector<FitPoint>& points, const Circuit& c, const Circuit& start,
                       NormalEquations* normal, std::vector<Complex>* residuals) {
    constexpr int n = 3 * Branches + 1;
    double jtj[n][n] = {};
    double jtr[n] = {};
    double cost = 0;
    double ymRe[Branches], ymIm[Branches], X[Branches];
    double dRe[n], dIm[n];
    for (const FitPoint& p : points) {
        const double f = p.frequency;
        const double bC0 = kTwoPi * f * c.C0; // the susceptance of C0
        double yRe = 0, yIm = bC0;
        for (int k = 0; k < Branches; ++k) {
            const Branch& b = c.Branches[k];
            X[k] = MotionalReactance(f, b.fs, b.Lm);
            const double inverse = 1 / (b.Rm * b.Rm + X[k] * X[k]);
            ymRe[k] = b.Rm * inverse;
            ymIm[k] = -X[k] * inverse;
            yRe += ymRe[k];
            yIm += ymIm[k];
        }
        const double r0 = p.series ? 2 * p.referenceOhm : p.referenceOhm;
        // d = 1 / (1 + r0 y); reflection: S = 2 d - 1, series: S = 1 - d.
        const double aRe = 1 + r0 * yRe, aIm = r0 * yIm;
        const double aInverse = 1 / (aRe * aRe + aIm * aIm);
        const double ddRe = aRe * aInverse, ddIm = -aIm * aInverse;
        const double sRe = p.series ? 1 - ddRe : 2 * ddRe - 1;
        const double sIm = p.series ? -ddIm : 2 * ddIm;
        const double rRe = sRe - p.s.real(), rIm = sIm - p.s.imag();
        cost += rRe * rRe + rIm * rIm;
        if (residuals != nullptr)
            residuals->emplace_back(rRe, rIm);
        if (normal == nullptr)
            continue;
        // dS/dy = (series ? r0 : -2 r0) d^2
        const double scale = p.series ? r0 : -2 * r0;
        const double slopeRe = scale * (ddRe * ddRe - ddIm * ddIm);
        const double slopeIm = scale * 2 * ddRe * ddIm;
        for (int k = 0; k < Branches; ++k) {
            const Branch& b = c.Branches[k];
            // dS/dZm = -slope ym^2
            const double y2Re = ymRe[k] * ymRe[k] - ymIm[k] * ymIm[k];
            const double y2Im = 2 * ymRe[k] * ymIm[k];
            const double zRe = -(slopeRe * y2Re - slopeIm * y2Im);
            const double zIm = -(slopeRe * y2Im + slopeIm * y2Re);
            // By fs: j dX/dfs, dX/dfs = -4 pi Lm fs / f, times the scale of the unknown.
            const double byFs = -2 * kTwoPi * b.Lm * b.fs / f * start.Branches[k].fs;
            dRe[3 * k] = -byFs * zIm;
            dIm[3 * k] = byFs * zRe;
            dRe[3 * k + 1] = zRe * b.Rm;
            dIm[3 * k + 1] = zIm * b.Rm;
            dRe[3 * k + 2] = -X[k] * zIm; // Lm dX/dLm = X, times j
            dIm[3 * k + 2] = X[k] * zRe;
        }
        dRe[n - 1] = -bC0 * slopeIm; // slope j w C0
        dIm[n - 1] = bC0 * slopeRe;
        for (int k = 0; k < n; ++k) {
            jtr[k] += dRe[k] * rRe + dIm[k] * rIm;
            for (int l = 0; l <= k; ++l)
                jtj[k][l] += dRe[k] * dRe[l] + dIm[k] * dIm[l];
        }
    }
    if (normal != nullptr) {
        normal->JtJ.resize(n, n);
        normal->Jtr.resize(n);
        for (int k = 0; k < n; ++k) {
            normal->Jtr[k] = jtr[k];
            for (int l = 0; l <= k; ++l)
                normal->JtJ(k, l) = normal->JtJ(l, k) = jtj[k][l];
        }
    }
    return cost;
}

} // namespace

double CrystalModel::Evaluate(const Vector& x, NormalEquations* normal,
                              std::vector<Complex>* residuals) const {
    const Circuit c = At(x);
    if (residuals != nullptr) {
        residuals->clear();
        residuals->reserve(m_points.size());
    }
    switch (c.Count) {
    case 1:
        return EvaluateCrystal<1>(m_points, c, m_start, normal, residuals);
    case 2:
        return EvaluateCrystal<2>(m_points, c, m_start, normal, residuals);
    case 3:
        return EvaluateCrystal<3>(m_points, c, m_start, normal, residuals);
    default:
        return EvaluateCrystal<4>(m_points, c, m_start, normal, residuals);
    }
}

std::vector<Complex> CrystalModel::Residuals(const Vector& x) const {
    std::vector<Complex> residuals;
    Evaluate(x, nullptr, &residuals);
    return residuals;
}

ResonanceModel::ResonanceModel(const std::vector<FitPoint>& points, const Resonance& start)
    : m_points(points), m_start(start), m_scale(std::max(std::abs(start.Gain), 1e-300)),
      m_centre(start.fs) {}

Resonance ResonanceModel::At(const Vector& x) const {
    Resonance r;
    r.fs = m_start.fs * x[0];
    r.QL = m_start.QL * portable::Exp(x[1] - 1);
    r.Gain = m_start.Gain + m_scale * Complex(x[2] - 1, x[3] - 1);
    r.Background = m_start.Background + m_scale * Complex(x[4] - 1, x[5] - 1);
    // The slope's unknowns are per loaded bandwidth, so that they are of the gain's size.
    const double width = m_start.fs / m_start.QL;
    r.Slope = m_start.Slope + m_scale / width * Complex(x[6] - 1, x[7] - 1);
    return r;
}

double ResonanceModel::Evaluate(const Vector& x, NormalEquations* normal) const {
    const Resonance m = At(x);
    if (normal != nullptr)
        Clear(*normal, 8);
    const double width = m_start.fs / m_start.QL;
    double cost = 0;
    std::array<Complex, 8> d;
    for (const FitPoint& p : m_points) {
        const double q = 2 * m.QL * (p.frequency - m.fs) / m.fs;
        const Complex lorentz = Reciprocal(Complex(1, q));
        const double offset = p.frequency - m_centre;
        const Complex r = m.Background + m.Slope * offset + m.Gain * lorentz - p.s;
        cost += std::norm(r);
        if (normal == nullptr)
            continue;
        const Complex byQ = -kJ * m.Gain * lorentz * lorentz;
        d[0] = byQ * (-2 * m.QL * p.frequency / (m.fs * m.fs)) * m_start.fs;
        d[1] = byQ * q;
        d[2] = m_scale * lorentz;
        d[3] = m_scale * kJ * lorentz;
        d[4] = m_scale;
        d[5] = m_scale * kJ;
        d[6] = m_scale * offset / width;
        d[7] = m_scale * kJ * offset / width;
        Accumulate(*normal, d.data(), 8, r);
    }
    if (normal != nullptr)
        Finish(*normal);
    return cost;
}

std::vector<Complex> ResonanceModel::Residuals(const Vector& x) const {
    const Resonance m = At(x);
    std::vector<Complex> residuals;
    residuals.reserve(m_points.size());
    for (const FitPoint& p : m_points) {
        const double q = 2 * m.QL * (p.frequency - m.fs) / m.fs;
        residuals.push_back(m.Background + m.Slope * (p.frequency - m_centre) +
                            m.Gain * Reciprocal(Complex(1, q)) - p.s);
    }
    return residuals;
}

template <class Model> Solution Solve(const Model& model, int maxIterations) {
    constexpr double kStepTolerance = 1e-11; // on the scaled unknowns, all near 1
    const int n = model.Unknowns();
    Solution s;
    s.x = Vector::Ones(n);
    s.Cost = model.Evaluate(s.x, &s.Normal);
    if (!std::isfinite(s.Cost)) {
        s.Outcome = SolveOutcome::NotFinite;
        return s;
    }
    double lambda = 1e-3;
    NormalEquations trial;
    for (; s.Iterations < maxIterations; ++s.Iterations) {
        for (;;) {
            Matrix damped = s.Normal.JtJ;
            damped.diagonal() *= 1 + lambda;
            const Vector step = damped.ldlt().solve(-s.Normal.Jtr);
            const Vector next = s.x + step;
            const double nextCost = step.allFinite() ? model.Evaluate(next, &trial) : std::nan("");
            if (std::isfinite(nextCost) && nextCost <= s.Cost) {
                const bool small = step.cwiseAbs().maxCoeff() <= kStepTolerance;
                s.x = next;
                s.Cost = nextCost;
                s.Normal = trial;
                lambda = std::max(lambda / 10, 1e-12);
                // With noise the minimum is reached when the next Gauss-Newton step would
                // lower the cost by no more than rounding: stop without trying it.
                const Vector ahead = s.Normal.JtJ.ldlt().solve(-s.Normal.Jtr);
                const double gain =
                    -s.Normal.Jtr.dot(ahead) - 0.5 * ahead.dot(s.Normal.JtJ * ahead);
                const bool flat = ahead.allFinite() && gain <= 1e-12 * s.Cost;
                if (small || flat) {
                    s.Outcome = SolveOutcome::Converged;
                    return s;
                }
                break;
            }
            lambda *= 10;
            // Not even a short step downhill lowers the cost: a minimum to rounding.
            if (lambda > 1e10) {
                s.Outcome = SolveOutcome::Converged;
                return s;
            }
        }
    }
    return s;
}

template Solution Solve<CrystalModel>(const CrystalModel&, int);
template Solution Solve<ResonanceModel>(const ResonanceModel&, int);

} // namespace quarvo::sweep::detail
