// The models the fit adjusts to a sweep, and the least-squares solver that adjusts them. Internal
// to sweep/: FitCrystal (fit.h) is the interface.
//
// The crystal model: the admittance jwC0 + sum over branches of 1 / (Rk + jXk), branch 0 the
// crystal's main mode and the others unwanted modes, each in its point's fixture. The resonance
// model, for data that do not fit the fixture: a complex gain and a linear background around one
// Lorentzian, S = b0 + b1 t + g / (1 + j 2 QL (f - fs) / fs), whose fs and loaded Q are still the
// resonance's whatever the fixture did to the rest.
#pragma once

#include "sweep/sweep.h"

#include <Eigen/Dense>

#include <array>
#include <vector>

namespace quarvo::sweep::detail {

// One measured point, with its sweep's fixture and reference.
struct FitPoint {
    double frequency = 0;
    Complex s;
    bool series = false;
    double referenceOhm = 50;
};

inline constexpr int kMaxBranches = 4; // the main mode and up to 3 others

struct Branch {
    double fs = 0, Rm = 0, Lm = 0; // hertz, ohm, henry
};

struct Circuit {
    std::array<Branch, kMaxBranches> Branches{};
    int Count = 1;
    double C0 = 0;
    const Branch& Main() const { return Branches[0]; }
};

constexpr int kMaxUnknowns = 3 * kMaxBranches + 1;
using Vector = Eigen::Matrix<double, Eigen::Dynamic, 1, 0, kMaxUnknowns, 1>;
using Matrix = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, 0, kMaxUnknowns, kMaxUnknowns>;

// X = w Lm - 1 / (w Cm) = 2 pi Lm (f - fs)(f + fs) / f, formed from f - fs so that it keeps its
// digits at resonance, where w Lm is Q times Rm.
double MotionalReactance(double frequency, double fs, double Lm);

// S of an admittance in a point's fixture, and the admittance a point's S gives.
Complex SFromAdmittance(Complex y, const FitPoint& point);
Complex AdmittanceFromS(const FitPoint& point);

// The circuit's admittance at a frequency: all branches, or only its shunt C0.
Complex CircuitAdmittance(const Circuit& circuit, double frequency);

// A model the solver can adjust: its cost (the sum of |S model - S measured|^2) at the unknowns
// x, and with `normal` also J^T J and J^T r of the residuals' Jacobian.
struct NormalEquations {
    Matrix JtJ;
    Vector Jtr;
};

// The crystal model's unknowns are scaled to be 1 at the starting circuit, so that one relative
// step tolerance means the same for each: per branch fs / fs', 1 + ln(Rm / Rm'),
// 1 + ln(Lm / Lm'), then 1 + ln(C0 / C0'). The logarithms keep the values positive.
class CrystalModel {
public:
    CrystalModel(const std::vector<FitPoint>& points, const Circuit& start)
        : m_points(points), m_start(start) {}
    int Unknowns() const { return 3 * m_start.Count + 1; }
    Circuit At(const Vector& x) const;
    // With `residuals`, also each point's S model - S measured.
    double Evaluate(const Vector& x, NormalEquations* normal,
                    std::vector<Complex>* residuals = nullptr) const;
    // The residual S model - S measured at each point.
    std::vector<Complex> Residuals(const Vector& x) const;
    const Circuit& Start() const { return m_start; }

private:
    const std::vector<FitPoint>& m_points;
    Circuit m_start;
};

struct Resonance {
    double fs = 0, QL = 0;
    Complex Gain, Background, Slope; // Slope per hertz
};

class ResonanceModel {
public:
    // Unknowns: fs / fs', 1 + ln(QL / QL'), then gain, background and slope as real and
    // imaginary parts, scaled by the start's gain.
    ResonanceModel(const std::vector<FitPoint>& points, const Resonance& start);
    int Unknowns() const { return 8; }
    Resonance At(const Vector& x) const;
    double Evaluate(const Vector& x, NormalEquations* normal) const;
    std::vector<Complex> Residuals(const Vector& x) const;

private:
    const std::vector<FitPoint>& m_points;
    Resonance m_start;
    double m_scale = 1; // |gain| at the start: the size of the complex unknowns
    double m_centre = 0;
};

enum class SolveOutcome { Converged, NotConverged, NotFinite };

struct Solution {
    Vector x;
    double Cost = 0;
    SolveOutcome Outcome = SolveOutcome::NotConverged;
    int Iterations = 0;
    NormalEquations Normal; // at x
};

// Levenberg-Marquardt from x = 1, with Marquardt's scaling by the diagonal of J^T J. The step is
// solved on the small normal equations, accumulated in one pass over the points. A trial whose
// cost is not finite shortens the step like one that does not lower the cost.
template <class Model> Solution Solve(const Model& model, int maxIterations = 100);

extern template Solution Solve<CrystalModel>(const CrystalModel&, int);
extern template Solution Solve<ResonanceModel>(const ResonanceModel&, int);

} // namespace quarvo::sweep::detail
