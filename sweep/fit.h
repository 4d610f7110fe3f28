// The crystal's equivalent circuit, Rm + j w Lm + 1 / (j w Cm) shunted by C0, fitted to every
// point of one or two sweeps.
//
// The fit minimises the sum over all points of |S measured - S model|^2, each point in its own
// sweep's fixture and reference resistance (a residual in Z would explode near the parallel
// resonance). It fails, with Error saying why and no values to use, when
// - a sweep is malformed: fewer than kMinimumFitPoints points, lists of different lengths,
//   frequencies not positive and strictly increasing, a value that is not finite, a reference
//   resistance not positive;
// - there is no resonance in the sweep: its conductance peaks at an end of the sweep or nowhere,
//   the fitted series resonance lies outside the swept range, fewer than kMinimumBandPoints
//   points lie within its half-power bandwidth, or the motional branch nowhere changes S by
//   kResonanceSignificance times the noise;
// - the least-squares refinement does not converge;
// - the residual is far above the sweep's own noise: Residual > kResidualLimit * max(Noise,
//   kNoiseFloor), meaning the sweep is not one crystal resonance (two modes, a fixture that was
//   not calibrated away, not a crystal at all).
// Noise is the rms scatter of S from point to point, estimated from the median of the second
// differences of S along each sweep, so the resonance itself hardly raises it.
#pragma once

#include "sweep/sweep.h"

#include <string>
#include <vector>

namespace quarvo::sweep {

inline constexpr int kMinimumFitPoints = 8;
inline constexpr int kMinimumBandPoints = 3;
inline constexpr double kResonanceSignificance = 10;
inline constexpr double kResidualLimit = 3;
// No analyser's trace is cleaner than -140 dB; below it the estimate only sees rounding.
inline constexpr double kNoiseFloor = 1e-7;

struct CircuitFit {
    std::string Error; // empty when the fit holds
    bool Ok() const { return Error.empty(); }
    // SI units: ohm, henry, farad, hertz.
    double Rm = 0, Lm = 0, Cm = 0, C0 = 0;
    double fs = 0, fa = 0, Q = 0;
    double Residual = 0; // rms of |S measured - S model| over all points
    double Noise = 0;    // the sweep's own noise estimate the residual is judged against
    int Iterations = 0;
};

Complex CrystalImpedance(double frequency, double Rm, double Lm, double Cm, double C0);

CircuitFit FitCrystal(const std::vector<Sweep>& sweeps);

} // namespace quarvo::sweep
